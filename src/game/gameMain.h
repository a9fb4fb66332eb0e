// The engine's start-up, per-event work and shutdown, in the order the game
// object runs them:
//
//   initLibraries -> (game settings and localisation) -> initGame -> main loop
//   -> shutdownGame -> shutdownLibraries
//
// The game object (see platform/gameInterface.h) calls these from its main and
// its event handlers; the game adds its own steps between them.
#pragma once

#include "core/vector.h"
#include "platform/event.h"

// Sockets, assertions, the frame-temporary buffer, the string table, the
// resource manager with its file types, the console, the processor probe and
// the platform. False (after the "Network Error" box) when the network fails.
bool initLibraries();
void shutdownLibraries();

// Registers the engine's script variables, starts the simulation and the
// scenes, scans the command line and runs the main scripts.
bool initGame(S32 argc, const char** argv);
void shutdownGame();

// Publishes the command line to scripts: $Game::argc, and each argument i as
// $Game::argvI, argument 0 being the executable's full path.
void publishArguments(S32 argc, const char** argv);

// The command-line scan: publishes the arguments (publishArguments), handles
// "-m:", "-js:", "-jp:", "-jd:" and "-conntest", then execs "<dir>/main.cs"
// for each main-script folder ("common", "vexa", then those of "-m:").
bool parseCommandLine(S32 argc, const char** argv);
// The main-script folders of the last scan, in order.
const Vector<StringTableEntry>& getMainScriptFolders();
// Whether the last scan stopped at "-conntest".
bool wasConnectionTestRequested();

// The game runs its connection test through this hook (quiet = no message box).
typedef void (*ConnectionTestFn)(bool quiet);
void setConnectionTestHandler(ConnectionTestFn handler);

// --- per-event work of the standard game object -----------------------------
void processTimeEvent(const TimeEvent& event);
void processInputEvent(const InputEvent& event);
void processMouseMoveEvent(const MouseMoveEvent& event);
void processPacketReceiveEvent(const PacketReceiveEvent& event);
void processConsoleEvent(const ConsoleEvent& event);
// The TCP socket events go to the TCP script objects.
void processConnectedReceiveEvent(const ConnectedReceiveEvent& event);
void processConnectedAcceptEvent(const ConnectedAcceptEvent& event);
void processConnectedNotifyEvent(const ConnectedNotifyEvent& event);
// A window refresh request: the canvas redraws all of itself.
void processRefreshWindow();

// The simulation step a time event takes: elapsed is clamped to 1024 ms, then
// scaled by $timeScale (truncated) unless $timeAdvance is non-zero.
U32 clampElapsedTime(U32 elapsed);
U32 computeSimDelta(U32 clampedElapsed, F32 timeScale, S32 timeAdvance);

// The frame-rate counter behind $fps::real and $fps::virtual. Times in seconds.
class FpsCounter
{
public:
   void reset(F32 realNow, F32 virtualNow);
   // One frame; true when the published values were refreshed.
   bool update(F32 realNow, F32 virtualNow);
   F32 getRealFps() const { return mReal > 0.0f ? 1.0f / mReal : 0.0f; }
   F32 getVirtualFps() const { return mVirtual > 0.0f ? 1.0f / mVirtual : 0.0f; }

private:
   F32 mReal = 0.0f, mVirtual = 0.0f;
   F32 mLastReal = 0.0f, mLastVirtual = 0.0f;
   F32 mNext = 0.0f;
   U32 mCount = 0;
};

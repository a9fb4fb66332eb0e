// The process: its entry under the process guard, quit requests from the
// operating system (SIGINT, SIGTERM) that reach the game as quit events, the
// executable's own path and the restart that starts it again.
#pragma once

#include "platform/types.h"

namespace Platform
{
// The machine stack of the thread the game's main loop runs on: room for
// scripts nested through the engine (evaluated text, call(), callbacks) as
// deep as the interpreter allows them, 1,024 runs, in optimised and
// sanitized builds alike (a sanitized debug build takes about 18 KB a
// level). Only what is used is committed.
constexpr U64 MainLoopStackBytes = U64(64) << 20;

// Runs the game object's main inside the process guard, on a thread with a
// stack of MainLoopStackBytes, and ends the process with its exit code
// (returns 0 at once when there is no game object). Argument 0 is the
// executable's path.
S32 runProcess(S32 argc, char** argv);

// Installs the handlers that turn SIGINT and SIGTERM into a quit request.
void installQuitSignals();
// Posts a quit event to the game object when a quit was requested since the
// last call (the signal handler only sets a flag; posting happens here, on the
// main thread).
void postPendingQuit();
// Asks for a quit as the signals do.
void requestQuit();

// The executable's full path, and its file name without the directory; read
// once. Empty when the system does not tell.
const char* getExecutablePath();
const char* getExecutableName();
// Starts the executable again, detached, with argv[1..argc-1] as its
// arguments and its full path as argument 0. True when it started.
bool restartProcess(S32 argc, const char** argv);
} // namespace Platform

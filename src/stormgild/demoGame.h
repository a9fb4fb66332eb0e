// DemoGame: the client's game object. It runs the engine's start-up, the
// game's localisation, settings and sounds, the main loop and the shutdown,
// and routes each platform event to the subsystem that handles it.
#pragma once

#include "platform/gameInterface.h"

#include <string>

namespace Thaumarchs
{
class DemoGame : public GameInterface
{
public:
   S32 main(S32 argc, const char** argv) override;

   void handleQuitEvent(const QuitEvent& event) override;
   void handleTimeEvent(const TimeEvent& event) override;
   void handleInputEvent(const InputEvent& event) override;
   void handleMouseMoveEvent(const MouseMoveEvent& event) override;
   void handlePacketReceiveEvent(const PacketReceiveEvent& event) override;
   void handleConsoleEvent(const ConsoleEvent& event) override;

   // "language=en" or "language=de" (exact, the last one wins); "" otherwise.
   static std::string parseLanguage(S32 argc, const char** argv);

   // The start-up's localisation and settings steps, in this order, and the
   // shutdown's save; paths relative to the data root (the working directory).
   static void loadLocalisation(const std::string& language);
   static void loadSettings();
   static void saveSettings();

   // The frame-rate limit's step after each pass of the main loop: with a
   // limit set (SetFpsLimit), sleeps 1 ms when less than 1000 / limit ms
   // passed since lastPassEnd, then stores the time in it. True when it slept.
   static bool limitFrameRate(U32& lastPassEnd);

private:
   void runMainLoop();
};
} // namespace Thaumarchs

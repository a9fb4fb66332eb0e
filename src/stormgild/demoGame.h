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
   void handleConnectedAcceptEvent(const ConnectedAcceptEvent& event) override;
   void handleConnectedReceiveEvent(const ConnectedReceiveEvent& event) override;
   void handleConnectedNotifyEvent(const ConnectedNotifyEvent& event) override;
   void refreshWindow() override;

   // "language=en" or "language=de" (exact, the last one wins); "" otherwise.
   static std::string parseLanguage(S32 argc, const char** argv);

   // "preferences=PATH" (the last one wins): the player's preferences file
   // read at start-up and saved at shutdown, in place of
   // "vexa/system/preferences.xml" (what it returns without one). PATH is
   // relative to the data root, under "vexa/system/", ends in ".xml" and has
   // no "." or ".." part; any other is ignored with a warning. A launcher
   // gives each run a file of its own this way.
   static std::string parsePreferencesFile(S32 argc, const char** argv);

   // The start-up's localisation and settings steps, in this order, and the
   // shutdown's save; paths relative to the data root (the working directory).
   // The settings are read from and saved to preferencesFile.
   static void loadLocalisation(const std::string& language);
   static void loadSettings(const std::string& preferencesFile = kPreferencesFile);
   static void saveSettings(const std::string& preferencesFile = kPreferencesFile);
   static constexpr const char* kPreferencesFile = "vexa/system/preferences.xml";

   // The frame-rate limit's step after each pass of the main loop: with a
   // limit set (SetFpsLimit), sleeps 1 ms when less than 1000 / limit ms
   // passed since lastPassEnd, then stores the time in it. True when it slept.
   static bool limitFrameRate(U32& lastPassEnd);

private:
   void runMainLoop();
};
} // namespace Thaumarchs

// Shared pieces of the window layer's tests: a game object that keeps every
// event it is given, and a fixture that starts the platform under SDL's
// offscreen driver, so that no display is needed and no window is seen.
#pragma once

#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformWindow.h"
#include "platformSDL/sdlInternal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

class RecordingGame : public GameInterface
{
public:
   void handleInputEvent(const InputEvent& e) override { inputs.push_back(e); }
   void handleMouseMoveEvent(const MouseMoveEvent& e) override { moves.push_back(e); }
   void handleQuitEvent(const QuitEvent&) override { ++quits; }
   void handleConsoleEvent(const ConsoleEvent& e) override
   {
      consoleTexts.push_back(e.data);
      consoleSizes.push_back(e.size);
   }

   std::vector<InputEvent> inputs;
   std::vector<MouseMoveEvent> moves;
   std::vector<std::string> consoleTexts;
   std::vector<U16> consoleSizes;
   S32 quits = 0;
};

// Starts the platform for each test and shuts it down after, with a fresh
// recording game object as the process's game object.
class PlatformFixture : public ::testing::Test
{
protected:
   void SetUp() override
   {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      Platform::init();
   }
   void TearDown() override { Platform::shutdown(); }

   // Queues an event for the next pump, as SDL would.
   static void push(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }
   static SDL_Event windowEvent(U8 which)
   {
      SDL_Event event = {};
      event.type = SDL_WINDOWEVENT;
      event.window.event = which;
      event.window.windowID = SDL_GetWindowID(gSDLPlatform.window);
      return event;
   }
   static SDL_Event keyEvent(bool down, SDL_Scancode scan, SDL_Keycode sym, Uint16 mod = 0)
   {
      SDL_Event event = {};
      event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = scan;
      event.key.keysym.sym = sym;
      event.key.keysym.mod = mod;
      return event;
   }

   RecordingGame mGame;
};

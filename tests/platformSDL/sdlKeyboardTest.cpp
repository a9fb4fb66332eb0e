/*
 * Checks how an SDL key symbol becomes an engine key code, by building the SDL struct directly and
 * passing it to the translation, with no window or event queue involved. A table pairs scan codes
 * and key symbols with expected numeric codes, and a separate test covers the value just past the
 * scan code range.
 */
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platformSDL/sdlInternal.h"

#include <gtest/gtest.h>

namespace
{
SDL_Keysym keysym(SDL_Scancode scan, SDL_Keycode sym, Uint16 mod = 0)
{
   // Zeroing first leaves no field undefined. With mod left at 0, the keypad rows expect digit
   // codes although no NumLock flag is set.
   SDL_Keysym k = {};
   k.scancode = scan;
   k.sym = sym;
   k.mod = mod;
   return k;
}

TEST(SDLKeyCodes, KeysTranslateToTheEngineCodes)
{
   struct Case
   {
      SDL_Scancode scan;
      SDL_Keycode sym;
      U16 code;
   } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, 33},
      {SDL_SCANCODE_Y, SDLK_z, 57},           // by position: a German z key is the y key
      {SDL_SCANCODE_Q, 0x0439, 33 + 16},      // a Cyrillic layout: by position
      {SDL_SCANCODE_0, SDLK_0, 23},
      {SDL_SCANCODE_9, SDLK_9, 32},
      {SDL_SCANCODE_1, SDLK_AMPERSAND, 24},   // a French digit row: by position
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 3},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 86},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 117},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 118},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 113},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 114},
      {SDL_SCANCODE_LALT, SDLK_LALT, 115},
      {SDL_SCANCODE_RALT, SDLK_RALT, 116},
      {SDL_SCANCODE_F1, SDLK_F1, 87},
      {SDL_SCANCODE_F12, SDLK_F12, 98},
      {SDL_SCANCODE_F24, SDLK_F24, 110},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 70},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, 79},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 59},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 128},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 11},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 9},
      {SDL_SCANCODE_LGUI, SDLK_LGUI, 119},
      {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.code, SDLPlatform::keyCodeFromSDL(keysym(c.scan, c.sym))) << SDL_GetScancodeName(c.scan);
}

TEST(SDLKeyCodes, TheScanCodeCountHasNoCode)
{
   // SDL_NUM_SCANCODES is one past the largest index a table sized by it can hold, so the lookup
   // must give 0 here instead of reading beyond the end.
   EXPECT_EQ(0, SDLPlatform::keyCodeFromSDL(keysym(SDL_Scancode(SDL_NUM_SCANCODES), 0)));
}

} // namespace

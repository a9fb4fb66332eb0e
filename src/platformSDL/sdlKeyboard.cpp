// The keyboard step: SDL key events become keyboard InputEvents with the
// engine's key codes, the modifier bits and the key's character.
//
// Key codes follow the key's position (SDL's scan code), whatever the layout:
// on a German keyboard the key labelled z is the engine's y key. Left and
// right shift, control and alt have codes of their own; the number pad's
// Enter is numpadenter; the extra key of 102-key keyboards is lessthan.
//
// The window's keys: with NumLock off the number pad's digits and decimal
// key are the navigation keys printed on them and type nothing; the
// character is the window's translation (Input::getWindowAscii: control
// characters with Ctrl, the AltGr layer with Ctrl+Alt). While the input
// manager's keyboard is acquired, keys come as its events would: no
// repeats, number-pad keys by position whatever NumLock says, and the
// device's character choice (Input::getEventAscii).
//
// Typed text: SDL's text input hands the window's characters over as UTF-8,
// after dead keys, compose sequences and input methods. The text a key
// press brings gives the key event its character; further characters of it,
// and text that comes without a key press, become character events:
// keyboard makes without a key code (KEY_NULL) whose ascii is the
// character. A character is posted whole or not at all: the edit controls
// keep UTF-16 units of the Basic Multilingual Plane, so a character beyond
// it, a malformed sequence and control characters are dropped. While Ctrl
// is held without Alt (AltGr) the window types nothing, and the acquired
// keyboard keeps its own characters.
#include "platformSDL/sdlInternal.h"

#include "core/unicode.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"

#include <array>

namespace
{
struct ScanKey
{
   SDL_Scancode scan;
   U16 key;
};

// Scan codes that are not part of a contiguous run handled below.
constexpr ScanKey kScanKeys[] = {
   {SDL_SCANCODE_RETURN, KEY_RETURN},         {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
   {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},   {SDL_SCANCODE_TAB, KEY_TAB},
   {SDL_SCANCODE_SPACE, KEY_SPACE},           {SDL_SCANCODE_MINUS, KEY_MINUS},
   {SDL_SCANCODE_EQUALS, KEY_EQUALS},         {SDL_SCANCODE_LEFTBRACKET, KEY_LBRACKET},
   {SDL_SCANCODE_RIGHTBRACKET, KEY_RBRACKET}, {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
   {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},   {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
   {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE}, {SDL_SCANCODE_GRAVE, KEY_TILDE},
   {SDL_SCANCODE_COMMA, KEY_COMMA},           {SDL_SCANCODE_PERIOD, KEY_PERIOD},
   {SDL_SCANCODE_SLASH, KEY_SLASH},           {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
   {SDL_SCANCODE_PRINTSCREEN, KEY_PRINT},     {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
   {SDL_SCANCODE_PAUSE, KEY_PAUSE},           {SDL_SCANCODE_INSERT, KEY_INSERT},
   {SDL_SCANCODE_HOME, KEY_HOME},             {SDL_SCANCODE_PAGEUP, KEY_PAGE_UP},
   {SDL_SCANCODE_DELETE, KEY_DELETE},         {SDL_SCANCODE_END, KEY_END},
   {SDL_SCANCODE_PAGEDOWN, KEY_PAGE_DOWN},    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
   {SDL_SCANCODE_LEFT, KEY_LEFT},             {SDL_SCANCODE_DOWN, KEY_DOWN},
   {SDL_SCANCODE_UP, KEY_UP},                 {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
   {SDL_SCANCODE_KP_DIVIDE, KEY_DIVIDE},      {SDL_SCANCODE_KP_MULTIPLY, KEY_MULTIPLY},
   {SDL_SCANCODE_KP_MINUS, KEY_SUBTRACT},     {SDL_SCANCODE_KP_PLUS, KEY_ADD},
   {SDL_SCANCODE_KP_ENTER, KEY_NUMPADENTER},  {SDL_SCANCODE_KP_PERIOD, KEY_DECIMAL},
   {SDL_SCANCODE_KP_COMMA, KEY_SEPARATOR},    {SDL_SCANCODE_KP_0, KEY_NUMPAD0},
   {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM_102}, {SDL_SCANCODE_APPLICATION, KEY_WIN_APPS},
   {SDL_SCANCODE_HELP, KEY_HELP},             {SDL_SCANCODE_LCTRL, KEY_LCONTROL},
   {SDL_SCANCODE_LSHIFT, KEY_LSHIFT},         {SDL_SCANCODE_LALT, KEY_LALT},
   {SDL_SCANCODE_LGUI, KEY_WIN_LWINDOW},      {SDL_SCANCODE_RCTRL, KEY_RCONTROL},
   {SDL_SCANCODE_RSHIFT, KEY_RSHIFT},         {SDL_SCANCODE_RALT, KEY_RALT},
   {SDL_SCANCODE_RGUI, KEY_WIN_RWINDOW},
};

// A contiguous run of scan codes with contiguous key codes.
struct ScanRun
{
   SDL_Scancode first;
   U16 count;
   U16 firstKey;
};

constexpr ScanRun kScanRuns[] = {
   {SDL_SCANCODE_A, 26, KEY_A},
   {SDL_SCANCODE_1, 9, KEY_0 + 1}, // the digit row runs 1..9, then 0
   {SDL_SCANCODE_0, 1, KEY_0},
   {SDL_SCANCODE_F1, 12, KEY_F1},
   {SDL_SCANCODE_F13, 12, KEY_F1 + 12},
   {SDL_SCANCODE_KP_1, 9, KEY_NUMPAD0 + 1},
};

using ScanTable = std::array<U16, SDL_NUM_SCANCODES>;

constexpr ScanTable buildScanTable()
{
   ScanTable table{};
   for (const ScanRun& run : kScanRuns)
      for (U16 i = 0; i < run.count; ++i)
         table[run.first + i] = U16(run.firstKey + i);
   for (const ScanKey& entry : kScanKeys)
      table[entry.scan] = entry.key;
   return table;
}

constexpr ScanTable kScanTable = buildScanTable();
static_assert(kScanTable[SDL_SCANCODE_RSHIFT] == KEY_RSHIFT);
static_assert(kScanTable[SDL_SCANCODE_0] == KEY_0 && kScanTable[SDL_SCANCODE_9] == KEY_0 + 9);

// The modifier bit a key sets while held; 0 for other keys.
U8 modifierBit(U16 key)
{
   switch (key)
   {
   case KEY_LSHIFT: return SI_LSHIFT;
   case KEY_RSHIFT: return SI_RSHIFT;
   case KEY_LCONTROL: return SI_LCTRL;
   case KEY_RCONTROL: return SI_RCTRL;
   case KEY_LALT: return SI_LALT;
   case KEY_RALT: return SI_RALT;
   default: return 0;
   }
}

// Keeps the held modifiers and caps lock up to date; answers the key's own
// modifier bit (0 for other keys).
U8 trackModifiers(U16 code, bool make, bool repeat)
{
   U8 bit = modifierBit(code);
   if (bit)
      gSDLPlatform.modifierKeys = make ? U8(gSDLPlatform.modifierKeys | bit)
                                       : U8(gSDLPlatform.modifierKeys & ~bit);
   if (make && !repeat && code == KEY_CAPSLOCK)
      gSDLPlatform.capsLockOn = !gSDLPlatform.capsLockOn;
   return bit;
}

// The keys the number pad's 0..9 are with NumLock off; the 5 is none.
constexpr U16 kNumPadNavigation[10] = {KEY_INSERT,    KEY_END,  KEY_DOWN,  KEY_PAGE_DOWN,
                                       KEY_LEFT,      KEY_NULL, KEY_RIGHT, KEY_HOME,
                                       KEY_UP,        KEY_PAGE_UP};

U16 numLockOffKey(U16 code)
{
   if (code >= KEY_NUMPAD0 && code <= KEY_NUMPAD0 + 9)
      return kNumPadNavigation[code - KEY_NUMPAD0];
   return code == KEY_DECIMAL ? U16(KEY_DELETE) : code;
}

bool isEnter(const SDL_Keysym& keysym)
{
   return keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
}

// The next whole character of typed UTF-8 text; 0 for one that is not
// posted (beyond the BMP, malformed, a control character). Advances text.
U16 nextTypedChar(const char*& text)
{
   const UTF8* at = reinterpret_cast<const UTF8*>(text);
   U32 used = 0;
   UTF32 c = decodeUTF8(at, used);
   bool literalReplacement = used == 3 && U8(at[0]) == 0xEF && U8(at[1]) == 0xBF && U8(at[2]) == 0xBD;
   text += used;
   if ((c == kReplacementChar && !literalReplacement) || c < 0x20 || (c >= 0x7F && c < 0xA0))
      return 0;
   return U16(c);
}

// Whether the window types now (see the file's comment).
bool windowTypes()
{
   U8 held = gSDLPlatform.modifierKeys;
   return !SDLInput::keyboardAcquired() && !((held & SI_CTRL) && !(held & SI_ALT));
}

void postTypedChars(const char* text)
{
   while (*text)
      if (U16 c = nextTypedChar(text))
      {
         InputEvent event;
         event.deviceType = KeyboardDeviceType;
         event.objType = SI_KEY;
         event.objInst = KEY_NULL;
         event.ascii = c;
         event.modifier = gSDLPlatform.modifierKeys;
         event.action = SI_MAKE;
         event.fValue = 1.0f;
         if (Game)
            Game->postEvent(event);
      }
}

} // namespace

U16 SDLPlatform::keyCodeFromSDL(const SDL_Keysym& keysym)
{
   if (U32(keysym.scancode) >= U32(SDL_NUM_SCANCODES))
      return KEY_NULL;
   return kScanTable[keysym.scancode];
}

void SDLPlatform::keyboardStep(const SDL_KeyboardEvent& key, const char* typed)
{
   const SDL_Keysym& keysym = key.keysym;
   bool make = key.type == SDL_KEYDOWN;
   bool altHeld = (keysym.mod & KMOD_ALT) != 0;
   if (altHeld && !make && isEnter(keysym))
   {
      toggleFullScreen(); // Alt+Enter: its release switches, and posts nothing
      return;
   }
   if (altHeld && make && keysym.sym == SDLK_F4)
   {
      postConsoleQuit(); // Alt+F4 closes like the close button
      return;
   }
   bool device = SDLInput::keyboardAcquired();
   if (key.repeat && device)
      return;
   U16 code = keyCodeFromSDL(keysym);
   if (!device && !(keysym.mod & KMOD_NUM))
      code = numLockOffKey(code);
   U8 bit = trackModifiers(code, make, key.repeat != 0);
   U8 held = gSDLPlatform.modifierKeys;
   bool caps = gSDLPlatform.capsLockOn;
   InputEvent event;
   event.deviceType = KeyboardDeviceType;
   event.objType = SI_KEY;
   event.objInst = code;
   event.ascii = device ? Input::getEventAscii(code, held, caps)
                        : Input::getWindowAscii(code, held, caps);
   if (typed && make && windowTypes())
      event.ascii = nextTypedChar(typed);
   event.modifier = bit ? 0 : gSDLPlatform.modifierKeys;
   event.action = !make ? SI_BREAK : key.repeat ? SI_REPEAT : SI_MAKE;
   event.fValue = make ? 1.0f : 0.0f;
   if (Game)
      Game->postEvent(event);
   if (typed && make)
      textInputStep(typed);
}

void SDLPlatform::textInputStep(const char* typed)
{
   if (windowTypes())
      postTypedChars(typed);
}

// Input start-up, activation and the per-pass step of the device manager;
// the keyboard layout table; the text clipboard.
//
// The layout table gives, for each engine key code 0..128, the character of
// the key with no modifier (lower), with shift (upper) and with AltGr
// (goofy), each with a dead-key flag. Keys are identified by position (the
// SDL scan code table in sdlKeyboard.cpp); the characters come from the
// player's XKB keyboard layout through libxkbcommon, which also knows the
// shifted and AltGr levels that SDL does not report. The player's layout is
// the X server's keymap with the layout (group) active on it; without an X
// server it is the one XKB_DEFAULT_LAYOUT / XKB_DEFAULT_VARIANT name, else
// XKB's default. The table is built again when the keymap changes.
#include "platform/platformInput.h"

#include "console/console.h"
#include "platform/platformWindow.h"
#include "platformSDL/dInputManager.h"
#include "platformSDL/sdlInternal.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <cwctype>
#include <memory>

namespace
{
struct LayoutSlot
{
   U16 character = 0;
   bool dead = false;
};
LayoutSlot gLayout[Input::LayoutKeyCount][3];
bool gHasAltGrLayer = false; // right Alt is the layout's AltGr key
// Compiling the player's keymap takes XKB tens of milliseconds: the table is
// built when a key is first translated or named, not while the game starts.
bool gLayoutBuilt = false;

DInputManager* gInputManager = nullptr;
bool gActive = false;
// Which classes were active when input was last deactivated.
bool gKeyboardWasActive = true;
bool gMouseWasActive = true;
bool gJoystickWasActive = true;

// Engine key code -> XKB key name (positions on a 105-key keyboard).
struct KeyPosition
{
   U16 key;
   const char* name;
};
constexpr KeyPosition kKeyPositions[] = {
   {KEY_ESCAPE, "ESC"},   {KEY_SPACE, "SPCE"},   {KEY_0, "AE10"},       {KEY_0 + 1, "AE01"},
   {KEY_0 + 2, "AE02"},   {KEY_0 + 3, "AE03"},   {KEY_0 + 4, "AE04"},   {KEY_0 + 5, "AE05"},
   {KEY_0 + 6, "AE06"},   {KEY_0 + 7, "AE07"},   {KEY_0 + 8, "AE08"},   {KEY_0 + 9, "AE09"},
   {KEY_A + 0, "AC01"},   {KEY_A + 1, "AB05"},   {KEY_A + 2, "AB03"},   {KEY_A + 3, "AC03"},
   {KEY_A + 4, "AD03"},   {KEY_A + 5, "AC04"},   {KEY_A + 6, "AC05"},   {KEY_A + 7, "AC06"},
   {KEY_A + 8, "AD08"},   {KEY_A + 9, "AC07"},   {KEY_A + 10, "AC08"},  {KEY_A + 11, "AC09"},
   {KEY_A + 12, "AB07"},  {KEY_A + 13, "AB06"},  {KEY_A + 14, "AD09"},  {KEY_A + 15, "AD10"},
   {KEY_A + 16, "AD01"},  {KEY_A + 17, "AD04"},  {KEY_A + 18, "AC02"},  {KEY_A + 19, "AD05"},
   {KEY_A + 20, "AD07"},  {KEY_A + 21, "AB04"},  {KEY_A + 22, "AD02"},  {KEY_A + 23, "AB02"},
   {KEY_A + 24, "AD06"},  {KEY_A + 25, "AB01"},  {KEY_TILDE, "TLDE"},   {KEY_MINUS, "AE11"},
   {KEY_EQUALS, "AE12"},  {KEY_LBRACKET, "AD11"}, {KEY_RBRACKET, "AD12"}, {KEY_BACKSLASH, "BKSL"},
   {KEY_SEMICOLON, "AC10"}, {KEY_APOSTROPHE, "AC11"}, {KEY_COMMA, "AB08"}, {KEY_PERIOD, "AB09"},
   {KEY_SLASH, "AB10"},   {KEY_NUMPAD0, "KP0"},  {KEY_NUMPAD0 + 1, "KP1"}, {KEY_NUMPAD0 + 2, "KP2"},
   {KEY_NUMPAD0 + 3, "KP3"}, {KEY_NUMPAD0 + 4, "KP4"}, {KEY_NUMPAD0 + 5, "KP5"},
   {KEY_NUMPAD0 + 6, "KP6"}, {KEY_NUMPAD0 + 7, "KP7"}, {KEY_NUMPAD0 + 8, "KP8"},
   {KEY_NUMPAD0 + 9, "KP9"}, {KEY_MULTIPLY, "KPMU"}, {KEY_ADD, "KPAD"}, {KEY_SUBTRACT, "KPSU"},
   {KEY_DECIMAL, "KPDL"}, {KEY_DIVIDE, "KPDV"}, {KEY_OEM_102, "LSGT"},
};

// The spacing character of a dead key (the accent it waits to place).
U16 deadKeyCharacter(xkb_keysym_t sym)
{
   switch (sym)
   {
   case XKB_KEY_dead_grave: return 0x60;
   case XKB_KEY_dead_acute: return 0xB4;
   case XKB_KEY_dead_circumflex: return 0x5E;
   case XKB_KEY_dead_tilde: return 0x7E;
   case XKB_KEY_dead_macron: return 0xAF;
   case XKB_KEY_dead_breve: return 0x2D8;
   case XKB_KEY_dead_abovedot: return 0x2D9;
   case XKB_KEY_dead_diaeresis: return 0xA8;
   case XKB_KEY_dead_abovering: return 0xB0;
   case XKB_KEY_dead_doubleacute: return 0x2DD;
   case XKB_KEY_dead_caron: return 0x2C7;
   case XKB_KEY_dead_cedilla: return 0xB8;
   case XKB_KEY_dead_ogonek: return 0x2DB;
   default: return 0;
   }
}

LayoutSlot slotOf(xkb_keysym_t sym)
{
   if (U16 accent = deadKeyCharacter(sym))
      return {accent, true};
   U32 c = xkb_keysym_to_utf32(sym);
   return {U16(c <= 0xFFFF ? c : 0), false};
}

struct XkbDeleter
{
   void operator()(xkb_context* p) const { xkb_context_unref(p); }
   void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
   void operator()(xkb_state* p) const { xkb_state_unref(p); }
};

struct XcbDeleter
{
   void operator()(xcb_connection_t* p) const { xcb_disconnect(p); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, XkbDeleter>;

// The keymap the X server gives its core keyboard and the layout active on
// it; null when no X server with the keyboard extension answers.
KeymapPtr serverKeymap(xkb_context* context, xkb_layout_index_t* layout)
{
   std::unique_ptr<xcb_connection_t, XcbDeleter> connection(xcb_connect(nullptr, nullptr));
   if (xcb_connection_has_error(connection.get()) ||
       !xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                    XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                    nullptr, nullptr))
      return nullptr;
   S32 device = xkb_x11_get_core_keyboard_device_id(connection.get());
   if (device < 0)
      return nullptr;
   KeymapPtr keymap(xkb_x11_keymap_new_from_device(context, connection.get(), device,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
   std::unique_ptr<xkb_state, XkbDeleter> state(
      keymap ? xkb_x11_state_new_from_device(keymap.get(), connection.get(), device) : nullptr);
   *layout = state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
   return keymap;
}

// A keymap compiled from a layout name and variant; empty names take the
// XKB_DEFAULT_* variables, else XKB's default.
KeymapPtr namedKeymap(xkb_context* context, const char* layout, const char* variant)
{
   xkb_rule_names names = {};
   if (layout && *layout)
   {
      names.layout = layout;
      names.variant = variant && *variant ? variant : nullptr;
   }
   return KeymapPtr(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// Fills the table from a keymap in one of its layouts: each key asked with
// nothing held, with shift, and with the third level (AltGr, XKB's Mod5),
// NumLock on so that the number pad types its digits and decimal sign. A
// layout whose right Alt key chooses the third level has an AltGr layer.
void fillLayout(xkb_keymap* keymap, xkb_layout_index_t layout)
{
   std::unique_ptr<xkb_state, XkbDeleter> state(xkb_state_new(keymap));
   if (!state)
      return;
   auto maskOf = [keymap](const char* name) -> xkb_mod_mask_t {
      xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
      return index == XKB_MOD_INVALID ? 0 : 1u << index;
   };
   const xkb_mod_mask_t masks[3] = {0, maskOf(XKB_MOD_NAME_SHIFT), maskOf("Mod5")};
   const xkb_mod_mask_t numLock = maskOf(XKB_MOD_NAME_NUM);
   for (const KeyPosition& position : kKeyPositions)
   {
      xkb_keycode_t code = xkb_keymap_key_by_name(keymap, position.name);
      if (code == XKB_KEYCODE_INVALID)
         continue;
      for (U32 layer = 0; layer < 3; ++layer)
      {
         if (layer == Input::GoofyLayer && masks[layer] == 0)
            continue;
         xkb_state_update_mask(state.get(), masks[layer], 0, numLock, 0, 0, layout);
         // A key without a third level gives nothing with AltGr (not its
         // plain character, which is what XKB would fall back to).
         xkb_layout_index_t keyLayout = xkb_state_key_get_layout(state.get(), code);
         if (layer == Input::GoofyLayer && xkb_state_key_get_level(state.get(), code, keyLayout) < 2)
            continue;
         gLayout[position.key][layer] = slotOf(xkb_state_key_get_one_sym(state.get(), code));
      }
   }
   xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
   xkb_keycode_t rightAlt = xkb_keymap_key_by_name(keymap, "RALT");
   gHasAltGrLayer = rightAlt != XKB_KEYCODE_INVALID &&
                    xkb_state_key_get_one_sym(state.get(), rightAlt) == XKB_KEY_ISO_Level3_Shift;
}
} // namespace

// --- the layout table ---------------------------------------------------------------

bool Input::buildLayoutTable(const char* layout, const char* variant)
{
   gLayoutBuilt = true;
   std::memset(static_cast<void*>(gLayout), 0, sizeof(gLayout));
   gHasAltGrLayer = false;
   std::unique_ptr<xkb_context, XkbDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
   if (!context)
      return false;
   xkb_layout_index_t active = 0;
   KeymapPtr keymap;
   if (!layout || !*layout)
      keymap = serverKeymap(context.get(), &active);
   if (!keymap)
      keymap = namedKeymap(context.get(), layout, variant);
   if (!keymap)
   {
      Con::warnf("Input::init - keyboard layout '%s' could not be read", layout ? layout : "");
      return false;
   }
   fillLayout(keymap.get(), active);
   return true;
}

namespace
{
void ensureLayout()
{
   if (!gLayoutBuilt)
      Input::buildLayoutTable(nullptr, nullptr);
}
} // namespace

U16 Input::getAscii(U16 keyCode, U32 layer)
{
   ensureLayout();
   if (keyCode >= LayoutKeyCount || layer > GoofyLayer)
      return 0;
   return gLayout[keyCode][layer].character;
}

bool Input::isDeadKey(U16 keyCode, U32 layer)
{
   ensureLayout();
   return keyCode < LayoutKeyCount && layer <= GoofyLayer && gLayout[keyCode][layer].dead;
}

U16 Input::getKeyCode(U16 c)
{
   ensureLayout();
   for (U32 layer = LowerLayer; layer <= GoofyLayer; ++layer)
      for (U16 key = KEY_ESCAPE; key < LayoutKeyCount; ++key)
         if (gLayout[key][layer].character == c)
            return key;
   return 0;
}

U16 Input::getEventAscii(U16 keyCode, U8 modifiers, bool capsLock)
{
   if (keyCode >= KEY_NUMPAD0 && keyCode <= KEY_NUMPAD0 + 9)
      return U16('0' + (keyCode - KEY_NUMPAD0));
   bool shift = (modifiers & SI_SHIFT) != 0;
   U16 lower = getAscii(keyCode, LowerLayer);
   bool letter = lower && std::iswlower(wint_t(lower)) &&
                 getAscii(keyCode, UpperLayer) == U16(std::towupper(wint_t(lower)));
   if (letter && capsLock)
      shift = !shift;
   if (shift)
      return getAscii(keyCode, UpperLayer);
   if (modifiers & (SI_CTRL | SI_ALT))
      return getAscii(keyCode, GoofyLayer);
   return lower;
}

namespace
{
// Ctrl with a letter or one of @ [ \ ] ^ _ gives the character's control
// code; with anything else nothing.
U16 controlCharacter(U16 c)
{
   bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
   bool symbol = c == '@' || (c >= '[' && c <= '_');
   return letter || symbol ? U16(c & 0x1F) : 0;
}
} // namespace

U16 Input::getWindowAscii(U16 keyCode, U8 modifiers, bool capsLock)
{
   ensureLayout();
   bool control = (modifiers & SI_CTRL) != 0;
   bool altGr = (control && (modifiers & SI_ALT)) || ((modifiers & SI_RALT) && gHasAltGrLayer);
   if (altGr)
      return getAscii(keyCode, GoofyLayer);
   U16 plain = getEventAscii(keyCode, modifiers & SI_SHIFT, capsLock);
   return control ? controlCharacter(plain) : plain;
}

// --- start-up and activation -----------------------------------------------------------

void Input::init()
{
   Con::printf("Input Init:");
   destroy();
   gActive = false;
   gKeyboardWasActive = gMouseWasActive = gJoystickWasActive = true;
   gInputManager = new DInputManager;
   if (gInputManager->enable())
   {
      Con::addVariable("pref::Input::KeyboardEnabled", &DInputManager::smKeyboardEnabled);
      Con::addVariable("pref::Input::MouseEnabled", &DInputManager::smMouseEnabled);
      Con::addVariable("pref::Input::JoystickEnabled", &DInputManager::smJoystickEnabled);
      Con::printf("   DirectInput enabled.");
   }
   else
   {
      Con::printf("   DirectInput not enabled.");
      delete gInputManager;
      gInputManager = nullptr;
   }
   gLayoutBuilt = false; // the player's layout, built on first use
   Con::printf(" ");
}

void Input::destroy()
{
   gActive = false;
   if (!gInputManager)
      return;
   gInputManager->disable();
   delete gInputManager;
   gInputManager = nullptr;
}

void Input::activate()
{
   gSDLPlatform.modifierKeys = 0;
   if (!Con::getBoolVariable("$enableDirectInput", false) || !gInputManager ||
       !gInputManager->isEnabled() || gActive)
      return;
   Con::printf("Activating DirectInput...");
   gActive = true;
   if (DInputManager::smKeyboardEnabled && gKeyboardWasActive)
      gInputManager->activateKeyboard();
   if (!Platform::getVideoMode().fullScreen)
      gInputManager->deactivateMouse();
   else if (DInputManager::smMouseEnabled && gMouseWasActive)
      gInputManager->activateMouse();
   if (DInputManager::smJoystickEnabled && gJoystickWasActive)
      gInputManager->activateJoystick();
}

void Input::deactivate()
{
   if (!gInputManager || !gInputManager->isEnabled() || !gActive)
      return;
   gKeyboardWasActive = gInputManager->isKeyboardActive();
   gMouseWasActive = gInputManager->isMouseActive();
   gJoystickWasActive = gInputManager->isJoystickActive();
   gInputManager->deactivateKeyboard();
   gInputManager->deactivateMouse();
   gInputManager->deactivateJoystick();
   gActive = false;
   Con::printf("DirectInput deactivated.");
}

bool Input::isActive()
{
   return gActive;
}

InputManager* Input::getManager()
{
   return gInputManager && gInputManager->isEnabled() ? gInputManager : nullptr;
}

void Input::process()
{
   if (gInputManager && gInputManager->isEnabled() && gActive)
      gInputManager->process();
}

// --- the clipboard ----------------------------------------------------------------------

U8 Input::getHeldModifierKeys()
{
   return gSDLPlatform.modifierKeys;
}

const char* Input::getClipboard()
{
   if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
      return "";
   char* text = SDL_GetClipboardText();
   if (!text)
      return "";
   U32 length = U32(std::strlen(text));
   char* out = Con::getReturnBuffer(length + 1);
   std::memcpy(out, text, length + 1);
   SDL_free(text);
   return out;
}

bool Input::setClipboard(const char* text)
{
   if (!text || !SDL_WasInit(SDL_INIT_VIDEO))
      return false;
   return SDL_SetClipboardText(text) == 0;
}

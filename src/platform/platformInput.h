// The engine's key codes: every keyboard event carries one of these in its
// objInst, whatever device or window message it came from. Codes 4, 5 and 6
// stand for either side of control, alt and shift; 113..118 name a side.
// Mouse and joystick buttons are KEY_BUTTON0 + n. The binding names of the
// codes live with the action maps.
//
// Below the codes: the object codes of the input devices' events, and the
// `Input` functions: start-up and activation of the input device manager,
// the keyboard layout's characters and the text clipboard. Main thread only.
#pragma once

#include "console/simObjects/simSet.h"
#include "platform/types.h"

enum KeyCodes : U16
{
   KEY_NULL = 0,
   KEY_BACKSPACE = 1,
   KEY_TAB = 2,
   KEY_RETURN = 3,
   KEY_CONTROL = 4,
   KEY_ALT = 5,
   KEY_SHIFT = 6,
   KEY_PAUSE = 7,
   KEY_CAPSLOCK = 8,
   KEY_ESCAPE = 9,
   KEY_SPACE = 10,
   KEY_PAGE_DOWN = 11,
   KEY_PAGE_UP = 12,
   KEY_END = 13,
   KEY_HOME = 14,
   KEY_LEFT = 15,
   KEY_UP = 16,
   KEY_RIGHT = 17,
   KEY_DOWN = 18,
   KEY_PRINT = 19,
   KEY_INSERT = 20,
   KEY_DELETE = 21,
   KEY_HELP = 22,
   KEY_0 = 23, // KEY_0 + n is the digit n
   KEY_A = 33, // KEY_A + n is the n-th letter
   KEY_TILDE = 59,
   KEY_MINUS = 60,
   KEY_EQUALS = 61,
   KEY_LBRACKET = 62,
   KEY_RBRACKET = 63,
   KEY_BACKSLASH = 64,
   KEY_SEMICOLON = 65,
   KEY_APOSTROPHE = 66,
   KEY_COMMA = 67,
   KEY_PERIOD = 68,
   KEY_SLASH = 69,
   KEY_NUMPAD0 = 70, // KEY_NUMPAD0 + n is number-pad digit n
   KEY_MULTIPLY = 80,
   KEY_ADD = 81,
   KEY_SEPARATOR = 82,
   KEY_SUBTRACT = 83,
   KEY_DECIMAL = 84,
   KEY_DIVIDE = 85,
   KEY_NUMPADENTER = 86,
   KEY_F1 = 87, // KEY_F1 + n is function key n + 1, up to F24
   KEY_NUMLOCK = 111,
   KEY_SCROLLLOCK = 112,
   KEY_LCONTROL = 113,
   KEY_RCONTROL = 114,
   KEY_LALT = 115,
   KEY_RALT = 116,
   KEY_LSHIFT = 117,
   KEY_RSHIFT = 118,
   KEY_WIN_LWINDOW = 119,
   KEY_WIN_RWINDOW = 120,
   KEY_WIN_APPS = 121,
   KEY_OEM_102 = 128, // "lessthan": the extra key of 102-key keyboards
   KEY_ANSI_OPT = 144,
   KEY_LOPT = 145,
   KEY_ROPT = 146,

   KEY_BUTTON0 = 0x100, // mouse button n is KEY_BUTTON0 + n
};

// Object codes of input events beyond those of event.h. Hats: the first hat
// uses SI_XPOV..SI_RPOV, later hats the same codes + 14 (SI_XPOV2..). Game
// pads ("xinput" devices): connection, sticks, triggers and buttons; their
// objInst equals their objType.
enum InputObjectCode : U16
{
   SI_POV = 3, // objType of a hat object itself
   SI_XPOV = 516,
   SI_YPOV = 517,
   SI_UPOV = 518,
   SI_DPOV = 519,
   SI_LPOV = 520,
   SI_RPOV = 521,
   SI_RXAXIS = 526,
   SI_RYAXIS = 527,
   SI_RZAXIS = 528,
   SI_SLIDER = 529,
   SI_XPOV2 = 530,
   SI_YPOV2 = 531,
   SI_UPOV2 = 532,
   SI_DPOV2 = 533,
   SI_LPOV2 = 534,
   SI_RPOV2 = 535,

   XI_CONNECT = 0x300,
   XI_THUMBLX = 0x301,
   XI_THUMBLY = 0x302,
   XI_THUMBRX = 0x303,
   XI_THUMBRY = 0x304,
   XI_LEFT_TRIGGER = 0x305,
   XI_RIGHT_TRIGGER = 0x306,
   XI_DPAD_UP = 0x307,
   XI_DPAD_DOWN = 0x308,
   XI_DPAD_LEFT = 0x309,
   XI_DPAD_RIGHT = 0x310,
   XI_START = 0x311,
   XI_BACK = 0x312,
   XI_LEFT_THUMB = 0x313,
   XI_RIGHT_THUMB = 0x314,
   XI_LEFT_SHOULDER = 0x315,
   XI_RIGHT_SHOULDER = 0x316,
   XI_A = 0x317,
   XI_B = 0x318,
   XI_X = 0x319,
   XI_Y = 0x320,

   KEY_ANYKEY = 0xFFFE, // "anykey" in bindings: any key 33..126
};

// The input device manager: a group of its devices that it enables and
// disables as a whole and steps once per main-loop pass.
class InputManager : public SimGroup
{
public:
   typedef SimGroup Parent;
   // Starts the device libraries and finds the devices; false when unavailable.
   virtual bool enable() = 0;
   // Releases every device and the libraries.
   virtual void disable() = 0;
   // Posts the devices' state changes as input events.
   virtual void process() = 0;
   bool isEnabled() const { return mEnabled; }

protected:
   bool mEnabled = false;
};

namespace Input
{
// The layers of the layout table: no modifier, shift held, AltGr held.
enum Layer : U32
{
   LowerLayer = 0,
   UpperLayer = 1,
   GoofyLayer = 2,
};
// The layout table covers the engine key codes 0..128.
constexpr U32 LayoutKeyCount = 129;

// Prints "Input Init:", creates and enables the device manager (binding the
// $pref::Input:: device preferences) and builds the layout table from the
// player's keyboard layout (again whenever the keymap changes).
void init();
void destroy();
// Resets the modifier state; with $enableDirectInput set, activates the
// manager's keyboard, mouse and joystick as their preferences allow.
void activate();
void deactivate();
bool isActive();
// The manager, or null when there is none or it is not enabled.
InputManager* getManager();
// One pass of the device manager (posts the devices' events).
void process();

// Builds the layout table for an XKB layout name and variant ("de",
// "nodeadkeys"); null or empty names take the player's layout: the X
// server's keymap in its active layout, or without an X server the one the
// XKB_DEFAULT_* variables name. False, with the table cleared, when the
// layout cannot be compiled.
bool buildLayoutTable(const char* layout, const char* variant);
// The character of a key in a layer; 0 for codes above 128, other layers or
// keys the layout gives nothing.
U16 getAscii(U16 keyCode, U32 layer);
// Whether the key's character in that layer is a dead key (an accent that
// waits for the next key).
bool isDeadKey(U16 keyCode, U32 layer);
// The first key 9..128 whose lower, else upper, else AltGr character is c; 0 when none.
U16 getKeyCode(U16 c);
// The character of a key event: upper with shift, else AltGr with control or
// alt, else lower; number-pad digits always give their digit. Caps lock
// inverts shift for letters.
U16 getEventAscii(U16 keyCode, U8 modifiers, bool capsLock);
// The character of a key from the window, as the system translates it:
// control with alt (or right alt alone on a layout with an AltGr layer)
// gives the AltGr character; control alone the control character of a
// letter or of @ [ \ ] ^ _ (Ctrl+A is 0x01), else nothing; left alt alone
// changes nothing. Shift, caps lock and the number pad as above.
U16 getWindowAscii(U16 keyCode, U8 modifiers, bool capsLock);

// The modifier keys held down now (SI_LSHIFT .. SI_RALT of event.h), as
// the window's key events left them; 0 once the window lost the keyboard.
U8 getHeldModifiers();

// The clipboard's plain text, as a console return buffer; "" when it holds none.
const char* getClipboard();
// Replaces the clipboard's text; false for a null text or when it cannot be set.
bool setClipboard(const char* text);
} // namespace Input

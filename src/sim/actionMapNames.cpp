// The names of binding texts: devices ("joystick1"), modifier words ("shift",
// "ctrl", "alt"/"cmd", "opt"), object names ("f1", "button3", "xaxis",
// "btn_a") and character names ("space", "comma") for keys whose character
// is awkward in a binding text. Letters and digits have no table names; they
// are written as the character the keyboard layout gives the key.
//
// Binding texts are UTF-8: a one-character key name above 0x7F is one
// encoded character (the layout's characters are code points).
#include "sim/actionMap.h"

#include "console/console.h"
#include "platform/platformInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
struct CodeName
{
   const char* name;
   U32 code;
};

// Key names first (a code with two names prints with the first), then the
// button, axis, hat and pad names.
constexpr CodeName kObjectNames[] = {
   {"backspace", 1}, {"tab", 2}, {"return", 3}, {"enter", 3}, {"ctrl", 4}, {"alt", 5},
   {"cmd", 5}, {"shift", 6}, {"pause", 7}, {"capslock", 8}, {"escape", 9}, {"space", 10},
   {"pagedown", 11}, {"pageup", 12}, {"end", 13}, {"home", 14}, {"left", 15}, {"up", 16},
   {"right", 17}, {"down", 18}, {"print", 19}, {"insert", 20}, {"delete", 21}, {"help", 22},
   {"tilde", 59}, {"minus", 60}, {"equals", 61}, {"lbracket", 62}, {"rbracket", 63},
   {"backslash", 64}, {"semicolon", 65}, {"apostrophe", 66}, {"comma", 67}, {"period", 68},
   {"slash", 69}, {"numpad0", 70}, {"numpad1", 71}, {"numpad2", 72}, {"numpad3", 73},
   {"numpad4", 74}, {"numpad5", 75}, {"numpad6", 76}, {"numpad7", 77}, {"numpad8", 78},
   {"numpad9", 79}, {"numpadmult", 80}, {"numpadadd", 81}, {"numpadsep", 82},
   {"numpadminus", 83}, {"numpaddecimal", 84}, {"numpaddivide", 85}, {"numpadenter", 86},
   {"f1", 87}, {"f2", 88}, {"f3", 89}, {"f4", 90}, {"f5", 91}, {"f6", 92}, {"f7", 93},
   {"f8", 94}, {"f9", 95}, {"f10", 96}, {"f11", 97}, {"f12", 98}, {"f13", 99}, {"f14", 100},
   {"f15", 101}, {"f16", 102}, {"f17", 103}, {"f18", 104}, {"f19", 105}, {"f20", 106},
   {"f21", 107}, {"f22", 108}, {"f23", 109}, {"f24", 110}, {"numlock", 111},
   {"scrolllock", 112}, {"lcontrol", 113}, {"rcontrol", 114}, {"lalt", 115}, {"ralt", 116},
   {"lshift", 117}, {"rshift", 118}, {"win_lwindow", 119}, {"win_rwindow", 120},
   {"win_apps", 121}, {"lessthan", 128}, {"opt", 144}, {"lopt", 145}, {"ropt", 146},
   {"xaxis", 523}, {"yaxis", 524}, {"zaxis", 525}, {"rxaxis", 526}, {"ryaxis", 527},
   {"rzaxis", 528}, {"slider", 529}, {"xpov", 516}, {"ypov", 517}, {"upov", 518},
   {"dpov", 519}, {"lpov", 520}, {"rpov", 521}, {"xpov2", 530}, {"ypov2", 531},
   {"upov2", 532}, {"dpov2", 533}, {"lpov2", 534}, {"rpov2", 535}, {"connect", 0x300},
   {"thumblx", 0x301}, {"thumbly", 0x302}, {"thumbrx", 0x303}, {"thumbry", 0x304},
   {"triggerl", 0x305}, {"triggerr", 0x306}, {"dpadu", 0x307}, {"dpadd", 0x308},
   {"dpadl", 0x309}, {"dpadr", 0x310}, {"btn_start", 0x311}, {"btn_back", 0x312},
   {"btn_lt", 0x313}, {"btn_rt", 0x314}, {"btn_l", 0x315}, {"btn_r", 0x316}, {"btn_a", 0x317},
   {"btn_b", 0x318}, {"btn_x", 0x319}, {"btn_y", 0x320}, {"anykey", KEY_ANYKEY},
};

constexpr CodeName kCharacterNames[] = {
   {"space", 0x20},  {"doublequote", 0x22}, {"apostrophe", 0x27}, {"comma", 0x2C},
   {"minus", 0x2D},  {"period", 0x2E},      {"backslash", 0x5C},  {"grave", 0x60},
   {"super2", 0xB2}, {"super3", 0xB3},      {"acute", 0xB4},
};

constexpr U32 ButtonCount = 32;

// The modifier prefixes of the normalised masks that have one.
constexpr CodeName kModifierPrefixes[] = {
   {"shift ", 3},        {"ctrl ", 12},          {"shift-ctrl ", 15},     {"alt ", 48},
   {"shift-alt ", 51},   {"ctrl-alt ", 60},      {"shift-ctrl-alt ", 63}, {"opt ", 192},
   {"shift-opt ", 195},  {"ctrl-opt ", 204},     {"shift-ctrl-opt ", 207}, {"cmd-opt ", 240},
   {"cmd-shift-opt ", 243}, {"cmd-ctrl-opt ", 252}, {"cmd-shift-ctrl-opt ", 255},
};

struct DeviceName
{
   const char* name;
   U32 type;
};
constexpr DeviceName kDeviceNames[] = {
   {"keyboard", KeyboardDeviceType},
   {"mouse", MouseDeviceType},
   {"joystick", JoystickDeviceType},
   {"xinput", GamepadDeviceType},
};

template <size_t N>
const CodeName* findByName(const CodeName (&table)[N], const char* name)
{
   for (const CodeName& entry : table)
      if (!strcasecmp(entry.name, name))
         return &entry;
   return nullptr;
}

template <size_t N>
const CodeName* findByCode(const CodeName (&table)[N], U32 code)
{
   for (const CodeName& entry : table)
      if (entry.code == code)
         return &entry;
   return nullptr;
}

// Characters a one-character key name may be.
bool isBindableChar(U32 c)
{
   return (c >= 0x21 && c <= 0x7E) || c == 0x91 || c == 0x92 || (c >= 0xA0 && c <= 0xFF);
}

// The code point of a text that is exactly one UTF-8 character below 0x800;
// 0 for anything else.
U32 singleCharacter(const char* text)
{
   const U8* s = reinterpret_cast<const U8*>(text);
   if (s[0] && s[0] < 0x80 && !s[1])
      return s[0];
   if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80 && !s[2])
      return U32(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
   return 0;
}

// Writes c as UTF-8 into buffer (at least 3 bytes).
void writeCharacter(U32 c, char* buffer)
{
   if (c < 0x80)
   {
      buffer[0] = char(c), buffer[1] = 0;
      return;
   }
   buffer[0] = char(0xC0 | (c >> 6));
   buffer[1] = char(0x80 | (c & 0x3F));
   buffer[2] = 0;
}

// The code of a one-character key name; 0 when it names no key.
U32 codeOfCharacter(U32 c)
{
   if (!isBindableChar(c))
      return 0;
   U16 key = Input::getKeyCode(U16(c));
   if (key > KEY_HELP)
      return key;
   if (c >= 'a' && c <= 'z')
      return KEY_A + (c - 'a');
   if (c >= 'A' && c <= 'Z')
      return KEY_A + (c - 'A');
   if (c >= '0' && c <= '9')
      return KEY_0 + (c - '0');
   return 0;
}

// The code of a longer name: a character name whose key has a code of 23 or
// more, else an object name; 0 when none.
U32 codeOfName(const char* name)
{
   if (const CodeName* character = findByName(kCharacterNames, name))
   {
      U16 key = Input::getKeyCode(U16(character->code));
      if (key >= KEY_0)
         return key;
   }
   const CodeName* object = findByName(kObjectNames, name);
   if (object)
      return object->code;
   if (!strncasecmp(name, "button", 6) && name[6])
   {
      char* end = nullptr;
      unsigned long n = std::strtoul(name + 6, &end, 10);
      if (!*end && n < ButtonCount)
         return KEY_BUTTON0 + U32(n);
   }
   return 0;
}

U32 modifierOfWord(const char* word)
{
   if (!strcasecmp(word, "shift"))
      return SI_SHIFT;
   if (!strcasecmp(word, "ctrl"))
      return SI_CTRL;
   if (!strcasecmp(word, "alt") || !strcasecmp(word, "cmd"))
      return SI_ALT;
   if (!strcasecmp(word, "opt"))
      return 192;
   return 0;
}

// The modifier mask of "shift-ctrl" (the words are split in place).
U32 parseModifiers(char* words)
{
   U32 mask = 0;
   for (char* word = std::strtok(words, "-"); word; word = std::strtok(nullptr, "-"))
      mask |= modifierOfWord(word);
   return mask;
}
} // namespace

U32 ActionMap::normalizeModifiers(U32 modifiers)
{
   U32 mask = modifiers;
   if (mask & SI_SHIFT)
      mask |= SI_SHIFT;
   if (mask & SI_CTRL)
      mask |= SI_CTRL;
   if (mask & SI_ALT)
      mask |= SI_ALT;
   if (mask & 192)
      mask |= 192;
   return mask;
}

const char* ActionMap::getModifierString(U32 modifiers)
{
   const CodeName* prefix = findByCode(kModifierPrefixes, modifiers);
   return prefix ? prefix->name : "";
}

// Binding text to descriptor: "[modifier words ]key name", at most 255 bytes.
bool ActionMap::createEventDescriptor(const char* text, EventDescriptor* out)
{
   char buffer[256];
   std::snprintf(buffer, sizeof(buffer), "%s", text ? text : "");
   char* name = buffer;
   U32 modifiers = 0;
   if (char* blank = std::strchr(buffer, ' '))
   {
      *blank = 0;
      modifiers = parseModifiers(buffer);
      name = blank + 1;
   }
   U32 c = singleCharacter(name);
   U32 code = c ? codeOfCharacter(c) : (name[0] && name[1] ? codeOfName(name) : 0);
   if (!code)
      return false;
   out->flags = U8(normalizeModifiers(modifiers));
   out->eventCode = U16(code);
   return true;
}

bool ActionMap::getDeviceTypeAndInstance(const char* text, U32& type, U32& inst)
{
   if (!text)
      return false;
   for (const DeviceName& device : kDeviceNames)
   {
      size_t length = std::strlen(device.name);
      if (strncasecmp(text, device.name, length))
         continue;
      long number = std::strtol(text + length, nullptr, 10);
      type = device.type;
      inst = number > 0 ? U32(number) : 0;
      return true;
   }
   return false;
}

bool ActionMap::getDeviceName(U32 type, U32 inst, char* buffer)
{
   switch (type)
   {
   case KeyboardDeviceType: std::snprintf(buffer, 16, "keyboard"); return true;
   case MouseDeviceType: std::snprintf(buffer, 16, "mouse%u", inst); return true;
   case JoystickDeviceType: std::snprintf(buffer, 16, "joystick%u", inst); return true;
   case GamepadDeviceType: std::snprintf(buffer, 16, "xinput%u", inst); return true;
   default:
      Con::errorf("ActionMap::getDeviceName: unknown device type specified, %d (inst: %d)",
                  S32(type), S32(inst));
      buffer[0] = 0;
      return false;
   }
}

bool ActionMap::getKeyString(U32 code, char* buffer)
{
   U32 c = code <= 0xFFFF ? Input::getAscii(U16(code), Input::LowerLayer) : 0;
   if (isBindableChar(c))
   {
      const CodeName* name = findByCode(kCharacterNames, c);
      if (name)
         std::snprintf(buffer, 16, "%s", name->name);
      else
         writeCharacter(c, buffer);
      return true;
   }
   if (code >= KEY_A && code < KEY_A + 26)
      return writeCharacter('a' + (code - KEY_A), buffer), true;
   if (code >= KEY_0 && code < KEY_0 + 10)
      return writeCharacter('0' + (code - KEY_0), buffer), true;
   if (code >= KEY_BUTTON0 && code < KEY_BUTTON0 + ButtonCount)
      return std::snprintf(buffer, 16, "button%u", code - KEY_BUTTON0), true;
   if (const CodeName* object = findByCode(kObjectNames, code))
      return std::snprintf(buffer, 16, "%s", object->name), true;
   Con::errorf("ActionMap::getKeyString: no string for action %d", S32(code));
   buffer[0] = 0;
   return false;
}

std::string ActionMap::getEventText(const InputEvent& event)
{
   char name[16];
   if (!getKeyString(event.objInst, name))
      return "";
   return std::string(getModifierString(normalizeModifiers(event.modifier))) + name;
}

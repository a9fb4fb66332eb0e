/*
 * Checks the static text functions of ActionMap in both directions: binding text to modifier mask
 * and key code, code to name, device name to type and instance, and mask to prefix. Tables drive
 * the larger tests, and a failed parse is checked by its return value alone. The tests need no map
 * object, but they share the keyboard layout table, which one of them switches to German and then
 * back to US.
 */
#include "actionMapTestSupport.h"

#include "../core/consoleCapture.h"
#include "platform/platformInput.h"

namespace
{
TEST(ActionMapNames, BindingTextsParseToModifiersAndCodes)
{
   // Each modifier takes two bits, left and right, and a parsed name sets both: shift is 3 and
   // ctrl 12, so "shift-ctrl" gives 15. Letter codes count from KEY_A, which makes w KEY_A + 22.
   struct Case
   {
      const char* text;
      bool ok;
      U8 modifiers;
      U16 code;
   } cases[] = {
      {"w", true, 0, KEY_A + 22},
      {"W", true, 0, KEY_A + 22},
      {"7", true, 0, KEY_0 + 7},
      {"shift-ctrl x", true, 15, KEY_A + 23},
      {"alt f4", true, 48, KEY_F1 + 3},
      {"cmd-opt enter", true, 240, KEY_RETURN},
      {"ctrl-bogus return", true, 12, KEY_RETURN}, // unknown words are ignored
      {"!", true, 0, KEY_0 + 1},                   // the key whose shift gives !
      {"space", true, 0, KEY_SPACE},
      {"comma", true, 0, KEY_COMMA},
      {"doublequote", true, 0, KEY_APOSTROPHE},
      {"apostrophe", true, 0, KEY_APOSTROPHE},
      {"button31", true, 0, KEY_BUTTON0 + 31},
      {"rzaxis", true, 0, SI_RZAXIS},
      {"RPOV2", true, 0, SI_RPOV2},
      {"btn_y", true, 0, XI_Y},
      {"dpadr", true, 0, XI_DPAD_RIGHT},
      {"anykey", true, 0, KEY_ANYKEY},
      {"button32", false, 0, 0},
      {"nosuchkey", false, 0, 0},
      {"\x01", false, 0, 0},
      {"", false, 0, 0},
      {"shift ", false, 0, 0},
   };
   for (const Case& c : cases)
   {
      ActionMap::EventDescriptor desc;
      ASSERT_EQ(c.ok, ActionMap::createEventDescriptor(c.text, &desc)) << c.text;
      // A rejected text promises nothing about desc, so its fields are not compared.
      if (!c.ok)
         continue;
      EXPECT_EQ(c.modifiers, desc.flags) << c.text;
      EXPECT_EQ(c.code, desc.eventCode) << c.text;
   }
}

TEST(ActionMapNames, AnOverlongBindingTextIsCutNotOverrun)
{
   std::string text(5000, 'x');
   ActionMap::EventDescriptor desc;
   EXPECT_FALSE(ActionMap::createEventDescriptor(text.c_str(), &desc));
   // Uncut, this text would parse: the run of a's would be skipped as an unknown word, as
   // "ctrl-bogus return" shows, and shift w would follow. The w is byte 308, so a false result
   // proves that the cut took place.
   text = std::string(300, 'a') + "-shift w"; // the key name falls beyond 255 bytes
   EXPECT_FALSE(ActionMap::createEventDescriptor(text.c_str(), &desc));
}

TEST(ActionMapNames, CodesPrintWithTheirFirstName)
{
   struct Case
   {
      U32 code;
      const char* name;
   } cases[] = {
      {KEY_RETURN, "return"}, {KEY_ALT, "alt"},          {KEY_A, "a"},
      {KEY_0 + 3, "3"},       {KEY_MINUS, "minus"},      {KEY_SPACE, "space"},
      {KEY_TILDE, "grave"},   {KEY_LBRACKET, "["},       {KEY_NUMPADENTER, "numpadenter"},
      {KEY_F1 + 23, "f24"},   {KEY_BUTTON0 + 1, "button1"}, {SI_XPOV, "xpov"},
      {XI_A, "btn_a"},        {KEY_ANYKEY, "anykey"},    {KEY_OEM_102, "<"}, // pc105 US: the extra key gives <
      {KEY_WIN_APPS, "win_apps"},
   };
   // The longest name in the table, numpadenter, needs 12 bytes with its terminator.
   char buffer[16];
   for (const Case& c : cases)
   {
      EXPECT_TRUE(ActionMap::getKeyString(c.code, buffer)) << c.code;
      EXPECT_STREQ(c.name, buffer) << c.code;
   }
   // The capture starts after the table, and the whole list is compared, so the unknown code must
   // report exactly one error.
   ConsoleCapture capture;
   EXPECT_FALSE(ActionMap::getKeyString(200, buffer));
   EXPECT_EQ(std::vector<std::string>{"ActionMap::getKeyString: no string for action 200"},
             capture.errors());
}

TEST(ActionMapNames, DeviceNamesParseAndPrint)
{
   // Names match in any case and a missing number means instance 0. In "joystick-4" the text after
   // the name is not a plain number, and the instance is again 0.
   struct Case
   {
      const char* text;
      bool ok;
      U32 type;
      U32 inst;
   } cases[] = {
      {"keyboard", true, KeyboardDeviceType, 0}, {"Keyboard0", true, KeyboardDeviceType, 0},
      {"mouse", true, MouseDeviceType, 0},       {"JOYSTICK1", true, JoystickDeviceType, 1},
      {"joystick-4", true, JoystickDeviceType, 0}, {"xinput3", true, GamepadDeviceType, 3},
      {"gamepad0", false, 0, 0},                 {"", false, 0, 0},
   };
   for (const Case& c : cases)
   {
      // 99 is no expected value, so an output left unset shows up as a mismatch.
      U32 type = 99, inst = 99;
      ASSERT_EQ(c.ok, ActionMap::getDeviceTypeAndInstance(c.text, type, inst)) << c.text;
      if (c.ok)
      {
         // Type and instance are folded into one number, which stays unambiguous while instances
         // are below 100.
         EXPECT_EQ(c.type * 100 + c.inst, type * 100 + inst) << c.text;
      }
   }
   char buffer[16];
   // The keyboard prints without a number even for instance 5, whereas the gamepad below keeps its
   // 2.
   ASSERT_TRUE(ActionMap::getDeviceName(KeyboardDeviceType, 5, buffer));
   EXPECT_STREQ("keyboard", buffer);
   ASSERT_TRUE(ActionMap::getDeviceName(GamepadDeviceType, 2, buffer));
   EXPECT_STREQ("xinput2", buffer);
   ConsoleCapture capture;
   EXPECT_FALSE(ActionMap::getDeviceName(0, 1, buffer));
   EXPECT_EQ(std::vector<std::string>{
                "ActionMap::getDeviceName: unknown device type specified, 0 (inst: 1)"},
             capture.errors());
}

TEST(ActionMapNames, ModifierPrefixesExistOnlyForNormalisedMasks)
{
   EXPECT_STREQ("shift-ctrl-alt ", ActionMap::getModifierString(63));
   EXPECT_STREQ("cmd-shift-ctrl-opt ", ActionMap::getModifierString(255));
   EXPECT_STREQ("", ActionMap::getModifierString(0));
   // A one-sided mask has no prefix; it must be widened first. normalizeModifiers fills both bits
   // of each pair that has one set, so 64 becomes 192.
   EXPECT_STREQ("", ActionMap::getModifierString(SI_LSHIFT));
   EXPECT_EQ(63u, ActionMap::normalizeModifiers(SI_LSHIFT | SI_RCTRL | SI_LALT));
   EXPECT_EQ(192u, ActionMap::normalizeModifiers(64));
   // The event carries just the right alt bit, yet its text has the prefix, so getEventText has to
   // widen the mask before it looks the prefix up.
   InputEvent event = keyEvent(KEY_A + 16, SI_MAKE, SI_RALT);
   EXPECT_EQ("alt q", ActionMap::getEventText(event));
}

TEST(ActionMapNames, AGermanLayoutBindsByItsCharacters)
{
   // The layout table outlives the test, so the US one is rebuilt at the end. Other tests here
   // count on it: under "de" the text y means KEY_A + 25 and no longer KEY_A + 24.
   ASSERT_TRUE(Input::buildLayoutTable("de", nullptr));
   ActionMap::EventDescriptor desc;
   ASSERT_TRUE(ActionMap::createEventDescriptor("y", &desc));
   EXPECT_EQ(KEY_A + 25, desc.eventCode); // the key in the z position
   ASSERT_TRUE(ActionMap::createEventDescriptor("\xc3\xb6", &desc)); // o-umlaut, UTF-8
   EXPECT_EQ(KEY_SEMICOLON, desc.eventCode);
   ASSERT_TRUE(ActionMap::createEventDescriptor("acute", &desc)); // a dead key
   EXPECT_EQ(KEY_EQUALS, desc.eventCode);
   char buffer[16];
   ASSERT_TRUE(ActionMap::getKeyString(KEY_A + 24, buffer));
   EXPECT_STREQ("z", buffer);
   ASSERT_TRUE(ActionMap::getKeyString(KEY_SEMICOLON, buffer));
   EXPECT_STREQ("\xc3\xb6", buffer);
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
}
} // namespace

#include "sdlTestSupport.h"

#include "console/console.h"
#include "platform/platformInput.h"

namespace
{
// Leaves the US layout's table behind, as the other tests expect it.
class LayoutTest : public ::testing::Test
{
protected:
   void TearDown() override { ASSERT_TRUE(Input::buildLayoutTable("us", nullptr)); }
};

TEST_F(LayoutTest, AGermanLayoutSwapsZAndYAndKeepsShiftOneForTheExclamationMark)
{
   ASSERT_TRUE(Input::buildLayoutTable("de", nullptr));
   EXPECT_EQ(U16('y'), Input::getAscii(KEY_A + 25, Input::LowerLayer)); // the z position
   EXPECT_EQ(U16('z'), Input::getAscii(KEY_A + 24, Input::LowerLayer));
   EXPECT_EQ(U16('Y'), Input::getAscii(KEY_A + 25, Input::UpperLayer));
   EXPECT_EQ(KEY_A + 25, Input::getKeyCode('y'));
   EXPECT_EQ(KEY_A + 24, Input::getKeyCode('z'));
   EXPECT_EQ(U16('!'), Input::getAscii(KEY_0 + 1, Input::UpperLayer));
   EXPECT_EQ(U16('@'), Input::getAscii(KEY_A + 16, Input::GoofyLayer)); // AltGr q
   EXPECT_EQ(U16(0xDF), Input::getAscii(KEY_MINUS, Input::LowerLayer)); // sharp s
   EXPECT_EQ(KEY_A + 16, Input::getKeyCode('@'));
   // The key left of 1 is a dead circumflex; the lower layer says so.
   EXPECT_EQ(U16('^'), Input::getAscii(KEY_TILDE, Input::LowerLayer));
   EXPECT_TRUE(Input::isDeadKey(KEY_TILDE, Input::LowerLayer));
   EXPECT_FALSE(Input::isDeadKey(KEY_A, Input::LowerLayer));
   EXPECT_EQ(U16('<'), Input::getAscii(KEY_OEM_102, Input::LowerLayer));
   EXPECT_EQ(U16('>'), Input::getAscii(KEY_OEM_102, Input::UpperLayer));
}

TEST_F(LayoutTest, EventCharactersFollowShiftCapsLockAndTheAltGrLayer)
{
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   struct Case
   {
      U16 key;
      U8 modifiers;
      bool caps;
      U16 ascii;
   } cases[] = {
      {KEY_A, 0, false, 'a'},          {KEY_A, SI_LSHIFT, false, 'A'},
      {KEY_A, 0, true, 'A'},           {KEY_A, SI_RSHIFT, true, 'a'},
      {KEY_0 + 1, SI_LSHIFT, false, '!'}, {KEY_0 + 1, 0, true, '1'},
      {KEY_SLASH, SI_LSHIFT, false, '?'}, {KEY_A, SI_LCTRL, false, 0}, // no AltGr layer in US
      {KEY_NUMPAD0 + 7, 0, false, '7'},   {KEY_NUMPAD0, SI_LSHIFT, false, '0'},
      {KEY_SPACE, 0, false, ' '},      {KEY_F1, 0, false, 0},
      {KEY_RETURN, 0, false, 0},       {KEY_BUTTON0, 0, false, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.ascii, Input::getEventAscii(c.key, c.modifiers, c.caps))
         << c.key << " " << int(c.modifiers) << " " << c.caps;
   EXPECT_EQ(0, Input::getAscii(KEY_A, 3));
   EXPECT_EQ(0, Input::getAscii(200, Input::LowerLayer));
}

TEST_F(LayoutTest, AnUnknownLayoutLeavesAnEmptyTable)
{
   EXPECT_FALSE(Input::buildLayoutTable("no-such-layout-xx", nullptr));
   EXPECT_EQ(0, Input::getAscii(KEY_A, Input::LowerLayer));
   EXPECT_EQ(0, Input::getKeyCode('a'));
}

TEST_F(PlatformFixture, ALeftShiftThenOneGivesTheExclamationMark)
{
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   push(keyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
   push(keyEvent(true, SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT));
   Platform::process();
   ASSERT_EQ(2u, mGame.inputs.size());
   EXPECT_EQ(KEY_LSHIFT, mGame.inputs[0].objInst);
   EXPECT_EQ(0, mGame.inputs[0].modifier); // a modifier key's own make has none
   EXPECT_EQ(KEY_0 + 1, mGame.inputs[1].objInst);
   EXPECT_EQ(SI_LSHIFT, mGame.inputs[1].modifier);
   EXPECT_EQ(U16('!'), mGame.inputs[1].ascii);
}

TEST_F(PlatformFixture, TheClipboardHoldsWhatWasSet)
{
   EXPECT_TRUE(Input::setClipboard("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline"));
   EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline", Input::getClipboard());
   EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline", Con::executef(1, "getClipboard"));
   EXPECT_FALSE(Input::setClipboard(nullptr));
   EXPECT_TRUE(Input::setClipboard(""));
   EXPECT_STREQ("", Input::getClipboard());
}
} // namespace

// The game's text controls: the outlined caption and its bare shadows, the
// purchase text's fade, the edit's hover and focus highlights, Tab to the
// next control, and the framed field.
#include "widgetTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "platform/iTickable.h"
#include "platform/platformInput.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"

using namespace Thaumarchs;

namespace
{
// Checks text controls through a fixture that installs a fixed font and the script profiles they
// look up. Each test makes its controls by script or in code, steps the tick clock, sends mouse or
// key events, then reads state or the log of filled shapes. The profiles must exist before a
// control is made, and a control made in code is registered before it joins the page. Expected
// fades and alphas depend on exact tick counts.
class KitTextTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      installFixedFont(16);
      // The edit profile sets canKeyFocus and tab because the highlight and Tab tests need edits
      // that take the keyboard focus.
      eval("new GuiControlProfile(FrontProfile) { fontType = \"Fixed\"; fontSize = 16; };"
           "new GuiControlProfile(ShadowProfile) { fontType = \"Fixed\"; fontSize = 16; };"
           "new GuiControlProfile(gui_profile_textedit) { fontType = \"Fixed\"; fontSize = 16;"
           "  canKeyFocus = true; tab = true; };");
   }
   // Calls advanceTime once per tick rather than once with the total, so the clock never jumps
   // over several ticks in one call.
   static void ticks(U32 count)
   {
      for (U32 i = 0; i < count; ++i)
         ITickable::advanceTime(ITickable::TickMs);
   }
};
} // namespace

TEST_F(KitTextTest, ShadowsDropTheTagsOnlyOfColouredCaptions)
{
   // One colour tag makes every tag go, so "Both" loses its just tag too, while the caption with
   // only a just tag comes back unchanged.
   const struct
   {
      const char* text;
      const char* shadow;
   } cases[] = {
       {"Plain", "Plain"},
       {"<color:ff0000>Red", "Red"},
       {"<just:center>Centred", "<just:center>Centred"}, // no colour tag: kept
       {"<just:center><color:00ff00>Both", "Both"},
       {"<color:ff0000>cut <b", "cut "}, // an open tag ends the text
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.shadow, GuiDropshadowText::shadowText(c.text)) << c.text;

   add("new GuiDropshadowText(Caption) { Extent = \"100 20\"; textprofile = FrontProfile;"
       "  shadowprofile = ShadowProfile; }");
   auto* caption = find<GuiDropshadowText>("Caption");
   caption->setText("<color:ff0000>Red");
   EXPECT_STREQ("<color:ff0000>Red", caption->getFront()->getText());
   // One pixel above, below, left and right of (1, 1), in child order.
   const Point2I places[4] = {{1, 0}, {1, 2}, {0, 1}, {2, 1}};
   for (U32 i = 0; i < 4; ++i)
   {
      GuiMLTextCtrl* shadow = caption->getShadow(i);
      EXPECT_STREQ("Red", shadow->getText());
      EXPECT_EQ(places[i], shadow->getPosition());
      EXPECT_EQ(find<GuiControlProfile>("ShadowProfile"), shadow->getControlProfile());
      EXPECT_EQ(shadow, caption->getChild(i)); // drawn before the front
   }
   // The front is the last child, so it paints over the four shadows.
   EXPECT_EQ(caption->getFront(), caption->getChild(4));
   EXPECT_EQ(find<GuiControlProfile>("FrontProfile"), caption->getFront()->getControlProfile());

   const std::string longCaption(80, 'x');
   caption->setText(longCaption);
   EXPECT_EQ(std::string(64, 'x'), caption->getText());
}

TEST_F(KitTextTest, APurchaseTextFadesOutAfterTwoSeconds)
{
   add("new GuiPurchaseText(Bought) { Extent = \"100 20\"; }");
   auto* text = find<GuiPurchaseText>("Bought");
   // Past tick 64 the values follow (500 - tick) / 436: tick 282 gives 218 / 436 = 0.5 and tick
   // 495 gives 5 / 436 = 0.011468. Tick 496 would give 0.0092 but is already expected to be 0.
   const struct
   {
      U32 tick;
      F32 fade;
   } table[] = {{64, 1.0f}, {282, 0.5f}, {495, 0.011468f}, {496, 0.0f}, {600, 0.0f}};
   U32 at = 0;
   for (const auto& row : table)
   {
      // Rows count ticks from the start, so only the difference is advanced; they must ascend, as
      // the unsigned subtraction would wrap.
      ticks(row.tick - at);
      at = row.tick;
      EXPECT_NEAR(row.fade, text->mFade, 1e-4) << "tick " << row.tick;
      render("Bought");
      EXPECT_EQ(text->mFade, text->mAlpha); // the drawing takes the fade
   }
}

TEST_F(KitTextTest, TheEditHighlightRisesOnHoverAndRestartsOnLeaving)
{
   auto* edit = new GuiExTextEditCtrl(ColorI(75, 126, 155, 194));
   edit->setStaticField("profile", "gui_profile_textedit");
   edit->setExtent(Point2I(100, 20));
   ASSERT_TRUE(edit->registerObject("Edit"));
   find("Page")->addObject(edit);
   ticks(1);
   EXPECT_EQ(0, edit->hoverAlpha()); // nothing before the mouse comes

   GuiEventInfo event;
   edit->onMouseEnter(event);
   EXPECT_EQ(0, edit->hoverAlpha());
   ticks(2);
   // The rise takes seven ticks to the colour's alpha of 194: two of them give 55.4, cut to 55.
   EXPECT_EQ(S32(2.0f / 7.0f * 194), edit->hoverAlpha());
   edit->onMouseLeave(event); // restarts from the full colour
   EXPECT_EQ(194, edit->hoverAlpha());
   ticks(2);
   // The fall takes five ticks: after two, 3/5 of 194 is 116.4, cut to 116.
   EXPECT_EQ(S32(3.0f / 5.0f * 194), edit->hoverAlpha());
   ticks(3);
   EXPECT_EQ(0, edit->hoverAlpha());

   // focused: the solid highlight under the hover one
   edit->onMouseEnter(event);
   // Seven ticks complete the rise, so the hover fill has the same alpha as the focus fill and
   // both expected strings match.
   ticks(7);
   edit->setFirstResponder();
   render("Edit");
   const std::vector<std::string> fills = shapes();
   ASSERT_GE(fills.size(), 2u);
   EXPECT_EQ("75 126 155 194: -0.5,-0.5 799.5,599.5", fills[0]);
   EXPECT_EQ("75 126 155 194: -0.5,-0.5 799.5,599.5", fills[1]);
}

TEST_F(KitTextTest, TabMovesToTheNextControlAndTheFieldForwardsFocus)
{
   auto* field = new GuiDynamicTextEdit;
   field->setExtent(Point2I(120, 24));
   ASSERT_TRUE(field->registerObject("Field"));
   find("Page")->addObject(field);
   auto* other = new GuiDynamicTextEdit;
   other->setExtent(Point2I(120, 24));
   ASSERT_TRUE(other->registerObject("Other"));
   find("Page")->addObject(other);
   ASSERT_TRUE(field->getEdit() && other->getEdit());
   EXPECT_EQ(field->getExtent(), field->getEdit()->getExtent());

   field->makeFirstResponder(true);
   EXPECT_TRUE(field->holdsFirstResponder());
   field->setNextControl(other);
   key(KEY_TAB);
   EXPECT_TRUE(other->holdsFirstResponder());
   EXPECT_FALSE(field->holdsFirstResponder());

   field->setText(std::string(300, 'y')); // the edit keeps 256 at most
   EXPECT_LE(field->getText().size(), 255u);
   field->setText("secret");
   // Set after the text, to show that getText still returns the real characters in password mode.
   field->setPassword();
   EXPECT_EQ("secret", field->getText());
}

TEST_F(KitTextTest, TheErrorOverlayLiesOverTheFrameAndUnderTheText)
{
   add("new GuiControl(Holder) { Extent = \"200 40\"; }");
   auto* field = new GuiDynamicTextEdit;
   field->setExtent(Point2I(120, 24));
   ASSERT_TRUE(field->registerObject("Field"));
   find("Holder")->addObject(field);
   field->mError = true;
   render("Field");
   // no edit-box pictures here: the overlay first, then the edit's own fill
   const std::vector<std::string> fills = shapes();
   ASSERT_GE(fills.size(), 2u);
   EXPECT_EQ("255 0 0 128: 0,0 120,24", fills[0]);
   // Compares only the red, green and blue, leaving the alpha and rectangle of the edit's fill
   // open.
   EXPECT_EQ("75 126 155", fills[1].substr(0, 10));
}

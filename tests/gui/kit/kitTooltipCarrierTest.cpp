// The tooltip carriers over a screen root frame: a hover shows the box after
// the delay, hiding or removing the carrier takes it away at once, and a new
// text replaces a shown box.
#include "kitTestSupport.h"

#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

using namespace Thaumarchs;

namespace
{
class KitTooltipCarrierTest : public KitTest
{
protected:
   void SetUp() override
   {
      KitTest::SetUp();
      eval("new GuiControl(GUI_MainMenu) { Extent = \"800 600\"; };"
           "Canvas.setContent(GUI_MainMenu);");
   }
   // Adds a carrier of the class at (100, 100), 40 x 20, and hovers it
   // until its tooltip shows.
   template <class T> T* hovered(const char* className)
   {
      eval(std::string("GUI_MainMenu.add(new ") + className +
           "(Carrier) { Position = \"100 100\"; Extent = \"40 20\"; });");
      auto* carrier = find<T>("Carrier");
      carrier->setTooltip("Explains <br>itself");
      moveTo(110, 110);
      ticks(7); // 224 ms: past the 200 ms delay
      return carrier;
   }
   static GuiTooltip* box(ScheduledTooltip* tooltip)
   {
      return tooltip ? tooltip->getTooltipCtrl() : nullptr;
   }
};
} // namespace

TEST_F(KitTooltipCarrierTest, AHoveredCarrierShowsItsBoxAndHidingTheControlTakesItAway)
{
   auto* carrier = hovered<GuiCtrlWithTooltip>("GuiCtrlWithTooltip");
   SimObjectPtr<GuiTooltip> shown = box(carrier->getTooltip());
   ASSERT_TRUE(shown);
   EXPECT_TRUE(shown->isVisible());
   EXPECT_EQ(find("GUI_MainMenu"), shown->getParent());
   carrier->setVisible(false);
   EXPECT_FALSE(shown);
   carrier->setVisible(true); // no tooltip until the mouse enters again
   ticks(10);
   EXPECT_FALSE(box(carrier->getTooltip()));
}

TEST_F(KitTooltipCarrierTest, ANewTextReplacesAShownBoxAndTheNextHoverShowsIt)
{
   auto* carrier = hovered<GuiMLTextTooltipCtrl>("GuiMLTextTooltipCtrl");
   SimObjectPtr<GuiTooltip> shown = box(carrier->getTooltip());
   ASSERT_TRUE(shown);
   carrier->setTooltip("New text");
   EXPECT_FALSE(shown);
   moveTo(500, 500);
   moveTo(110, 110);
   ticks(7);
   GuiTooltip* again = box(carrier->getTooltip());
   ASSERT_TRUE(again);
   EXPECT_STREQ("New text", again->getTextCtrl()->getText());
   EXPECT_EQ(find<GuiControlProfile>("gui_profile_small_ml_text"),
             again->getTextCtrl()->getControlProfile());
   // Leaving within the delay: the box goes and never shows.
   moveTo(500, 500);
   EXPECT_FALSE(box(carrier->getTooltip()));
   moveTo(110, 110);
   ticks(2);
   moveTo(500, 500);
   ticks(10);
   EXPECT_FALSE(box(carrier->getTooltip()));
}

TEST_F(KitTooltipCarrierTest, ARemovedBitmapCarrierTakesItsBoxWithIt)
{
   auto* carrier = hovered<GuiBitmapWithTooltip>("GuiBitmapWithTooltip");
   SimObjectPtr<GuiTooltip> shown = box(carrier->getTooltip());
   ASSERT_TRUE(shown);
   carrier->setVisible(false); // the bitmap keeps the plain setVisible
   EXPECT_TRUE(shown);
   carrier->deleteObject();
   EXPECT_FALSE(shown);
}

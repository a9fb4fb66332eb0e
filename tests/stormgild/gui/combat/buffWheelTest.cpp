// The buff display's mouse wheel on a canvas: it scrolls the icon rows
// sideways, a line at a time or a page with a Ctrl key held, and leaves
// the wheel to others while hidden.
#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/gui/combat/guiBuffCtrl.h"

using namespace Thaumarchs;

namespace
{
// Fills a registered, awake buff control with more icon columns than fit its width and sends wheel
// events straight to its handlers. The steps compare the scroll offset with an earlier one rather
// than with fixed pixel counts, so they run in sequence and build on each other. The fixture makes
// the profiles before the control and removes them after it.
class BuffWheelTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      evalScript("new GuiControlProfile(BuffWheelProfile) { modal = true; };"
                 "new GuiControlProfile(gui_profile_scroll_content);"
                 "new GuiControlProfile(gui_profile_default);");
      display = new GuiBuffCtrl;
      display->setStaticField("profile", "BuffWheelProfile");
      display->setStaticField("hScrollBar", "alwaysOn");
      display->setStaticField("vScrollBar", "alwaysOff");
      display->setExtent(Point2I(139, 66));
      ASSERT_TRUE(display->registerObject());
      Canvas->setContent(display);
      ASSERT_TRUE(display->isAwake());
   }
   void TearDown() override
   {
      if (display)
         display->deleteObject();
      for (const char* profile : {"BuffWheelProfile", "gui_profile_scroll_content", "gui_profile_default"})
         if (SimObject* object = Sim::findObject(profile))
            object->deleteObject();
   }

   screenTest::ScreenWindow window;
   SimObjectPtr<GuiBuffCtrl> display;
};
} // namespace

TEST_F(BuffWheelTest, TheWheelScrollsTheRowsSideways)
{
   for (int i = 0; i < 10; ++i)
      display->addBuff("icon", std::make_shared<GameServer::Modifier>(), false);
   display->addDebuff("icon", std::make_shared<GameServer::Modifier>());
   // Ten buffs give ten columns of 33 plus 7, so 337 pixels of content in a control 139 wide,
   // which leaves room to scroll. The debuff is the eleventh icon but adds no width.
   ASSERT_EQ(Point2I(7 + 10 * 33, 56), display->getContent()->getExtent());

   GuiEventInfo plain, ctrl;
   ctrl.modifier = SI_LCTRL;
   EXPECT_TRUE(display->onMouseWheelDown(plain));
   const Point2I line = display->getScrollOffset();
   EXPECT_GT(line.x, 0);
   EXPECT_EQ(0, line.y);
   EXPECT_EQ(display->getContentPos().x - line.x, display->getContent()->getPosition().x);
   EXPECT_TRUE(display->onMouseWheelDown(ctrl));
   // The page step is measured from the line offset, so the Ctrl step up must undo exactly this
   // much to land on it again.
   const S32 page = display->getScrollOffset().x - line.x;
   EXPECT_GT(page, line.x);
   EXPECT_TRUE(display->onMouseWheelUp(ctrl));
   EXPECT_EQ(line, display->getScrollOffset());
   EXPECT_TRUE(display->onMouseWheelUp(plain));
   EXPECT_EQ(Point2I(0, 0), display->getScrollOffset());

   display->setVisible(false);
   EXPECT_FALSE(display->onMouseWheelDown(plain));
   EXPECT_EQ(Point2I(0, 0), display->getScrollOffset());
}

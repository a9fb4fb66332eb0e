// Announcements on a fixed clock: they slide in from the right edge, grow
// about a fixed centre, fade the text in, hold it, fade it out, shrink,
// slide out and delete themselves; a click cuts them short.
#include "widgetTestSupport.h"

#include "platform/iTickable.h"
#include "stormgild/gui/kit/guiAnnouncement.h"

#include <map>

using namespace Thaumarchs;

namespace
{
class AnnouncementTest : public WidgetTest
{
protected:
   static constexpr U32 FrameMs = 50;

   void SetUp() override
   {
      WidgetTest::SetUp();
      installFixedFont(16);
      add("new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Fixed\"; fontSize = 16; }");
      add("new GuiControl(GUI_Lobby) { Extent = \"800 600\"; }");
      auto* note = new GuiAnnouncement;
      note->setStaticField("profile", "gui_profile_default_modal");
      ASSERT_TRUE(note->registerObject());
      note->attachToScreen();
      mNote = note;
   }
   // One frame: the frame's time for everything that ticks, then a drawing.
   void frame()
   {
      mElapsed += FrameMs;
      ITickable::advanceTime(FrameMs);
      if (mNote)
         mCanvas->drawFrame(false);
   }
   // Runs frames until the state differs from the given one (at most a
   // minute); the time it took.
   U32 runWhile(S32 state)
   {
      const U32 start = mElapsed;
      while (mNote && mNote->getState() == state && mElapsed - start < 60000)
      {
         frame();
         if (mNote)
            checkCentre();
      }
      return mElapsed - start;
   }
   void checkCentre()
   {
      const RectI bounds = mNote->getBounds();
      EXPECT_NEAR(150, bounds.point.y + bounds.extent.y / 2, 1);
      EXPECT_EQ(bounds.extent, mNote->getPanel()->getExtent());
   }

   SimObjectPtr<GuiAnnouncement> mNote;
   U32 mElapsed = 0;
};

// Durations match within one frame.
::testing::AssertionResult about(U32 expectedMs, U32 actualMs)
{
   if (actualMs + 50 >= expectedMs && actualMs <= expectedMs + 50)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << actualMs << " ms, not about " << expectedMs;
}
} // namespace

TEST_F(AnnouncementTest, TheSequenceRunsItsCourseAndTheAnnouncementGoes)
{
   EXPECT_EQ(find("GUI_Lobby"), mNote->getParent());
   EXPECT_EQ(RectI(800, 140, 192, 20), mNote->getBounds()); // off the right edge
   mNote->show("Announcement", "Server restarts soon");
   EXPECT_EQ(GuiAnnouncement::SlideIn, mNote->getState());
   EXPECT_FLOAT_EQ(5.0f, mNote->getDisplayTime()); // no time per word set

   EXPECT_TRUE(about(640, runWhile(GuiAnnouncement::SlideIn))); // 192 px at 300 px/s
   EXPECT_EQ(608, mNote->getPosition().x);
   const U32 grow = runWhile(GuiAnnouncement::Grow);
   const S32 height = mNote->getExtent().y;
   EXPECT_GT(height, 20);
   EXPECT_TRUE(about(U32((height - 20) * 1000 / 300), grow));
   EXPECT_TRUE(about(500, runWhile(GuiAnnouncement::FadeIn)));
   EXPECT_EQ(1.0f, mNote->getTextAlpha());
   EXPECT_TRUE(about(5000, runWhile(GuiAnnouncement::Hold)));
   EXPECT_TRUE(about(500, runWhile(GuiAnnouncement::FadeOut)));
   EXPECT_FALSE(mNote->getTextCtrl()->isVisible());
   EXPECT_TRUE(about(U32((height - 20) * 1000 / 300), runWhile(GuiAnnouncement::Shrink)));
   EXPECT_EQ(20, mNote->getExtent().y);
   EXPECT_TRUE(about(640, runWhile(GuiAnnouncement::SlideOut)));
   ASSERT_TRUE(mNote);
   EXPECT_EQ(800, mNote->getPosition().x);

   // deleted half a second later
   Sim::advanceToTime(Sim::getCurrentTime() + GuiAnnouncement::DeleteDelayMs - 1);
   EXPECT_TRUE(mNote);
   Sim::advanceToTime(Sim::getCurrentTime() + 1);
   EXPECT_FALSE(mNote);
}

TEST_F(AnnouncementTest, AClickGoesStraightToTheFadeOut)
{
   mNote->show("Announcement", "Hello");
   frame();
   ASSERT_EQ(GuiAnnouncement::SlideIn, mNote->getState());
   GuiEventInfo click;
   click.mousePoint = mNote->localToGlobalCoord(Point2I(2, 10));
   mNote->onMouseUp(click);
   EXPECT_EQ(GuiAnnouncement::FadeOut, mNote->getState());
   frame(); // the text had alpha 0: hidden at once
   EXPECT_EQ(GuiAnnouncement::Shrink, mNote->getState());
   EXPECT_FALSE(mNote->getTextCtrl()->isVisible());
   runWhile(GuiAnnouncement::Shrink);
   EXPECT_EQ(GuiAnnouncement::SlideOut, mNote->getState());
   runWhile(GuiAnnouncement::SlideOut);
   Sim::advanceToTime(Sim::getCurrentTime() + GuiAnnouncement::DeleteDelayMs);
   EXPECT_FALSE(mNote);
}

TEST_F(AnnouncementTest, WithoutAScreenItStillEndsItself)
{
   find("GUI_Lobby")->deleteObject(); // the announcement with it
   auto* loose = new GuiAnnouncement;
   ASSERT_TRUE(loose->registerObject());
   loose->attachToScreen();
   SimObjectPtr<GuiAnnouncement> held = loose;
   loose->show("Announcement", "Nobody sees this");
   for (U32 i = 0; i < 400 && held && held->getState() != GuiAnnouncement::Idle; ++i)
      ITickable::advanceTime(FrameMs);
   Sim::advanceToTime(Sim::getCurrentTime() + GuiAnnouncement::DeleteDelayMs);
   EXPECT_FALSE(held);
}

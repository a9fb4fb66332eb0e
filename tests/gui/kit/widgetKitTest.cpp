// The game's widget-kit basics: the resizable box's pieces, the callback
// timer, fading, the scheduled tooltip's placement and life on a fixed tick
// clock, the one-shot animation, double clicks and deferred deletion.
#include "../guiTestSupport.h"

#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/buttons/doubleClickable.h"
#include "stormgild/gui/kit/fadable.h"
#include "stormgild/gui/kit/guiBitmapAnimationOnce.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/objectDeleteEvent.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include "gfx/gfxVertexTypes.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
class WidgetKitTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      useFixedTicks();
      sTicks = 0;
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(OpaqueProfile) { opaque = true; fillColor = \"9 8 7 255\"; };"
           "new GuiControlProfile(CheckProfile) { bitmap = \"art/check\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
   }

   // A box whose pieces are the fixtures: corners btn_n / btn_h / btn_d /
   // btn_i (8 x 4), edges check.png.
   static std::string boxFields()
   {
      return "Corner_ll = \"art/btn_n\"; Corner_lr = \"art/btn_h\"; Corner_ur = \"art/btn_d\";"
             "Corner_ul = \"art/btn_i\"; VertLine_l = \"art/solo_n\"; VertLine_r = \"art/solo_d\";"
             "HorizLine_t = \"art/anim_1\"; HorizLine_b = \"art/anim_2\";";
   }
};
} // namespace

TEST_F(WidgetKitTest, TheBoxDrawsBackgroundCornersEdgesDividersThenChildren)
{
   addToPage(
       "new GuiResizableBox(Box) { Profile = OpaqueProfile; Position = \"10 20\";"
       "  Extent = \"100 50\"; Background = \"art/cursor\"; HorizDividerLine = \"art/anim_3\";" +
       boxFields() + " new GuiBitmapCtrl(Kid) { Extent = \"5 5\"; bitmap = \"art/anim_4\"; }; }");
   auto* box = find<GuiResizableBox>("Box");
   box->mDividerOffsets = {24, 40};
   const std::vector<std::string> want = {
       "art/cursor.png 12,22 96x46 <- 0,0", // background, 2 pixels in
       "art/btn_n.png 10,66 8x4 <- 0,0",    // lower-left
       "art/btn_h.png 102,66 8x4 <- 0,0",   // lower-right
       "art/btn_d.png 102,20 8x4 <- 0,0",   // upper-right
       "art/btn_i.png 10,20 8x4 <- 0,0",    // upper-left
       "art/anim_1.png 18,20 84x4 <- 0,0",  // top, as high as the upper-left
       "art/anim_2.png 18,66 84x4 <- 0,0",  // bottom
       "art/solo_n.png 10,24 8x42 <- 0,0",  // left, as wide as the upper-left
       "art/solo_d.png 102,24 8x42 <- 0,0", // right
       "art/anim_3.png 15,44 90x4 <- 0,0",  // dividers, 5 pixels in
       "art/anim_3.png 15,60 90x4 <- 0,0",
       "art/anim_4.png 10,20 5x5 <- 0,0", // the child last
   };
   EXPECT_EQ(want, imagesOf("Box"));
   EXPECT_EQ("9 8 7 255", drawnColors().at(0)); // the opaque fill comes first
}

TEST_F(WidgetKitTest, TheBoxColourTintsAllButTheDividers)
{
   addToPage("new GuiResizableBox(Box) { Extent = \"100 50\"; Background = \"\";"
             "  HorizDividerLine = \"art/anim_3\";" +
             boxFields() + " }");
   auto* box = find<GuiResizableBox>("Box");
   box->mDividerOffsets = {24};
   box->mBoxColor = ColorI(255, 255, 255, 128);
   imagesOf("Box");
   std::vector<U32> alphas;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      alphas.push_back(
          reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data())->color.getColor().alpha);
   // No background: eight frame pieces at 128, the divider opaque.
   EXPECT_EQ((std::vector<U32>{128, 128, 128, 128, 128, 128, 128, 128, 255}), alphas);
}

namespace
{
// A box built in code with one frame name left unset.
class BareBox : public GuiResizableBox
{
public:
   BareBox() { mFrameNames[CornerUL] = nullptr; }
};
} // namespace

TEST_F(WidgetKitTest, ABoxWithoutAFrameNameIsNotRegistered)
{
   auto* box = new BareBox;
   ConsoleCapture capture;
   EXPECT_FALSE(box->registerObject());
   EXPECT_EQ(
       std::vector<std::string>{
           "NULL pointer in \"GuiResizableBox::onAdd\". No border will be used."},
       capture.errors());
   delete box;
}

TEST_F(WidgetKitTest, FadesFollowTheirTickCount)
{
   Fadable fade;
   fade.restartFade(32, 48);
   const struct
   {
      S32 tick;
      F32 fade;
   } cases[] = {{1, 1.0f},  {32, 1.0f}, {33, 1.0f - 1.0f / 16}, {40, 0.5f}, {47, 0.0625f},
                {48, 0.0f}, {60, 0.0f}};
   S32 tick = 0;
   for (const auto& c : cases)
   {
      while (tick < c.tick)
      {
         fade.tick();
         ++tick;
      }
      EXPECT_FLOAT_EQ(c.fade, fade.mFade) << "tick " << c.tick;
   }
   fade.restartFade(0, 200);
   for (int i = 0; i < 199; ++i)
      fade.tick();
   EXPECT_EQ(0.0f, fade.mFade); // 0.005 is below the floor
}

namespace
{
class TimedCtrl : public GuiControl
{
public:
   TimedCtrl()
   {
      CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
      mTimer->setTickCallback(&TimedCtrl::onTimerTick);
      mTimer->setTicking(true);
   }
   virtual void onTimerTick() { ++mTicks; }
   std::shared_ptr<CallbackTimer> mTimer;
   int mTicks = 0;
};

class LateTimedCtrl : public TimedCtrl
{
public:
   void onTimerTick() override { mTicks += 10; }
};
} // namespace

TEST_F(WidgetKitTest, CallbackTimersCallTheOwnersMostDerivedOverride)
{
   auto* owner = new LateTimedCtrl;
   ASSERT_TRUE(owner->registerObject());
   std::shared_ptr<CallbackTimer> timer = owner->mTimer;
   timer->tick();
   EXPECT_EQ(10, owner->mTicks);
   // A deleted owner, a missing callback: ticks do nothing.
   owner->deleteObject();
   timer->tick();
   CallbackTimer idle(nullptr);
   idle.tick();
   idle.interpolate(0.5f);
   EXPECT_EQ(nullptr, timer->mOwner.getObject());
}

TEST_F(WidgetKitTest, TooltipsArePlacedBesideTheMouseOnTheScreen)
{
   // Screen 800 wide (the test device).
   addToPage("new GuiControl(GUI_Lobby) { Extent = \"800 600\"; }");
   const struct
   {
      Point2I mouse, box, want;
   } cases[] = {
       {{500, 300}, {120, 40}, {516, 244}},
       {{790, 20}, {120, 40}, {654, 36}}, // left of the mouse, below it
       {{5, 50}, {120, 60}, {21, 66}},
       {{5, 70}, {120, 60}, {21, 0}},  // -6 becomes 0
       {{10, 10}, {900, 20}, {0, 26}}, // wider than the screen: clamped at 0
   };
   for (const auto& c : cases)
   {
      ScheduledTooltip tooltip("Hello");
      tooltip.schedule(0, true, c.mouse);
      ASSERT_NE(nullptr, tooltip.getTooltipCtrl());
      tooltip.getTooltipCtrl()->setExtent(c.box);
      EXPECT_EQ(c.want, tooltip.placeTooltip()) << c.mouse.x << "," << c.mouse.y;
   }
}

TEST_F(WidgetKitTest, ATooltipShowsAfterItsDelayAndHidesAfterSixtyFourSeconds)
{
   addToPage("new GuiControl(GUI_Lobby) { Extent = \"800 600\"; }");
   ScheduledTooltip tooltip("Hello");
   tooltip.schedule(200, true, Point2I(500, 300));
   GuiTooltip* box = tooltip.getTooltipCtrl();
   ASSERT_NE(nullptr, box);
   EXPECT_EQ(find("GUI_Lobby"), box->getParent());
   EXPECT_FALSE(box->isVisible());
   for (int i = 0; i < 6; ++i) // 192 ms: not past the delay
      tooltip.tick();
   EXPECT_FALSE(box->isVisible());
   tooltip.tick(); // 224 ms
   EXPECT_TRUE(box->isVisible());
   EXPECT_FALSE(tooltip.isArmed());
   EXPECT_EQ(1.0f, box->mFade); // the fade-in starts from invisible
   box->tick();
   EXPECT_FLOAT_EQ(0.875f, box->mFade);
   // Drawing fades the text with the box.
   box->onRender(box->getPosition(), RectI(Point2I(0, 0), Point2I(800, 600)));
   EXPECT_FLOAT_EQ(0.125f, box->getTextCtrl()->mAlpha);
   EXPECT_STREQ("Hello", box->getTextCtrl()->getText());
   for (int i = 8; i * 32 <= ScheduledTooltip::ShowLimitMs; ++i) // up to 64000 ms
      tooltip.tick();
   EXPECT_TRUE(box->isVisible());
   tooltip.tick(); // past 64000 ms
   EXPECT_FALSE(box->isVisible());

   // Enter then leave within the delay: the leave deletes the box.
   SimObjectPtr<GuiTooltip> first = box;
   tooltip.schedule(200, true, Point2I(10, 10));
   SimObjectPtr<GuiTooltip> second = tooltip.getTooltipCtrl();
   ASSERT_TRUE(second);
   EXPECT_TRUE(!first); // the first box went with the new schedule
   tooltip.schedule(0, false, Point2I());
   EXPECT_TRUE(!second);
   tooltip.tick();
   EXPECT_EQ(nullptr, tooltip.getTooltipCtrl());
}

TEST_F(WidgetKitTest, ATooltipSurvivesItsRootFrameAndItsBoxBeingDeleted)
{
   ScheduledTooltip tooltip("Hello");
   tooltip.schedule(0, true, Point2I(1, 1)); // no screen yet: stays armed, no box
   EXPECT_EQ(nullptr, tooltip.getTooltipCtrl());
   tooltip.tick();
   EXPECT_FALSE(tooltip.isArmed());

   addToPage("new GuiControl(GUI_Combat) { Extent = \"800 600\"; }");
   tooltip.schedule(0, true, Point2I(1, 1));
   ASSERT_NE(nullptr, tooltip.getTooltipCtrl());
   eval("GUI_Combat.delete();"); // the screen is rebuilt by script
   EXPECT_EQ(nullptr, tooltip.getTooltipCtrl());
   tooltip.tick();
   tooltip.schedule(0, true, Point2I(1, 1)); // the stale frame is not touched
   EXPECT_EQ(nullptr, tooltip.getTooltipCtrl());
   // A frame that sleeps gets no box.
   eval("new GuiControl(GUI_MainMenu);");
   ScheduledTooltip asleep("x");
   asleep.schedule(0, true, Point2I(1, 1));
   EXPECT_EQ(nullptr, asleep.getTooltipCtrl());
}

TEST_F(WidgetKitTest, TheOneShotAnimationStopsOnFrameZeroAfterItsLoops)
{
   auto* anim = new GuiBitmapAnimationOnce;
   anim->setDataField(StringTable::insert("profile"), nullptr, "CheckProfile");
   anim->setDataField(StringTable::insert("animationFrameDelay"), nullptr, "100");
   anim->setDataField(StringTable::insert("boundsCorrect"), nullptr, "1");
   ASSERT_TRUE(anim->registerObject("Once"));
   find("Page")->addObject(anim);
   std::vector<S32> frames;
   for (U32 ms : {1000u, 1050u, 1101u, 1202u, 1303u, 1404u})
   {
      sTicks = ms;
      imagesOf("Once");
      frames.push_back(anim->currentFrame());
   }
   // Four pieces: the first drawing steps to 1, then 2; the wrap comes at
   // 3 (one before the piece count), finishing the only loop.
   EXPECT_EQ((std::vector<S32>{1, 1, 2, 0, 0, 0}), frames);
   EXPECT_TRUE(anim->mFinished);
   EXPECT_EQ(std::vector<std::string>{"art/check.png 0,0 64x64 <- 0,1"}, drawnImages());

   anim->mFinished = false;
   anim->mLoops = -1;
   for (U32 ms = 1500; ms < 4000; ms += 101)
   {
      sTicks = ms;
      imagesOf("Once");
   }
   EXPECT_FALSE(anim->mFinished);
}

namespace
{
class Clicker : public DoubleClickable
{
public:
   void onDoubleClick() override { ++mDoubles; }
   int mDoubles = 0;
};
} // namespace

TEST_F(WidgetKitTest, TwoClicksWithinTenTicksMakeADoubleClick)
{
   const struct
   {
      int ticksBetween;
      int doubles;
   } cases[] = {{0, 1}, {10, 1}, {11, 0}};
   for (const auto& c : cases)
   {
      Clicker clicker;
      clicker.click();
      for (int i = 0; i < c.ticksBetween; ++i)
         clicker.tick();
      clicker.click();
      EXPECT_EQ(c.doubles, clicker.mDoubles) << c.ticksBetween;
   }
   Clicker triple;
   triple.click();
   triple.click();
   triple.click();
   EXPECT_EQ(2, triple.mDoubles);
}

TEST_F(WidgetKitTest, ADeleteEventDeletesItsTargetLaterOrNeverRuns)
{
   eval("new ScriptObject(Doomed); new ScriptObject(Gone);");
   const SimTime now = Sim::getCurrentTime();
   Sim::postEvent(find<SimObject>("Doomed"), new ObjectDeleteEvent, now + 10);
   Sim::postEvent(find<SimObject>("Gone"), new ObjectDeleteEvent, now + 10);
   EXPECT_NE(nullptr, find<SimObject>("Doomed"));
   eval("Gone.delete(); new ScriptObject(Gone);"); // a new object of the old name
   Sim::advanceToTime(now + 10);
   EXPECT_EQ(nullptr, find<SimObject>("Doomed"));
   EXPECT_NE(nullptr, find<SimObject>("Gone"));
   eval("Gone.delete();");
}

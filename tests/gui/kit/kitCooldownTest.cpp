// The extended bitmap button (layered pictures, latching, double clicks)
// and the cooldown button (its tick sequence, the sweep, its tooltips).
#include "kitTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"

#include <utility>
#include <vector>

using namespace Thaumarchs;

namespace
{
// Records the ticks at which the cooldown reported a second or finished.
class RecordingCDButton : public GuiCDButton
{
public:
   // The base runs first, so the button behaves as it would unrecorded; each pair then tells when
   // the call came as well as its value.
   void setSecondsLeft(S32 seconds) override
   {
      GuiCDButton::setSecondsLeft(seconds);
      seconds_.emplace_back(tick, seconds);
   }
   void onCooldownFinished() override
   {
      GuiCDButton::onCooldownFinished();
      finishedAt.push_back(tick);
   }
   // Counted by runTicks, not by the button, and not reset when a cooldown restarts.
   S32 tick = 0;
   std::vector<std::pair<S32, S32>> seconds_;
   std::vector<S32> finishedAt;
};

// The override replaces the base handler instead of extending it, so here a double click does
// nothing but raise the count.
class CountingExButton : public GuiExBitmapButtonCtrl
{
public:
   void onDoubleClick() override { ++doubleClicks; }
   S32 doubleClicks = 0;
};

class KitCooldownTest : public KitTest
{
protected:
   // The count goes up before the tick runs, so a report made during the first tick is recorded as
   // 1, not 0.
   static void runTicks(RecordingCDButton* button, S32 count)
   {
      for (S32 i = 0; i < count; ++i)
      {
         ++button->tick;
         ticks(1);
      }
   }
   void click(const Point2I& at)
   {
      moveTo(at.x, at.y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }
};
} // namespace

TEST_F(KitCooldownTest, AThreeSecondCooldownReportsEachRoundedSecondAndFinishesAtTick94)
{
   auto* button = addToPage(new RecordingCDButton, Point2I(100, 100));
   button->setCooldownTime(3.0f);
   button->onAction();
   EXPECT_FALSE(button->isReady());
   runTicks(button, 100);
   // At 32 ms a tick, 3 - 0.032 * n seconds are left after n ticks, rounded to the nearest second:
   // 2.520 at tick 15 still gives 3, 2.488 at tick 16 gives 2, 1.496 at tick 47 gives 1 and 0.472
   // at tick 79 gives 0. Only a change of the rounded value is reported, hence four pairs in 100
   // ticks.
   const std::vector<std::pair<S32, S32>> expected = {{1, 3}, {16, 2}, {47, 1}, {79, 0}};
   EXPECT_EQ(expected, button->seconds_);
   // Tick 93 leaves 0.024 s and tick 94 passes zero; the six ticks after it must not report a
   // second finish.
   EXPECT_EQ(std::vector<S32>({94}), button->finishedAt);
   EXPECT_TRUE(button->isReady());
   // Every action restarts a full cooldown, also while one runs.
   button->onAction();
   // Ten ticks use up 0.32 s, so without the restart 2.68 s would be left.
   runTicks(button, 10);
   button->onAction();
   EXPECT_FLOAT_EQ(3.0f, button->getTimeLeft());
}

TEST_F(KitCooldownTest, SetTimeLeftJumpsIntoTheCycleAndTheSweepCoversWhatIsLeft)
{
   auto* button = addToPage(new RecordingCDButton, Point2I(100, 100));
   button->setCooldownTime(3.0f);
   // A negative time means ready, while zero is a running cooldown that the next tick finishes.
   // The single entry in finishedAt shows that the jump to -1 reported no finish itself.
   button->setTimeLeft(-1.0f);
   EXPECT_TRUE(button->isReady());
   EXPECT_FLOAT_EQ(0.0f, button->getTimeLeft());
   button->setTimeLeft(0.0f);
   EXPECT_FALSE(button->isReady());
   runTicks(button, 1);
   EXPECT_EQ(std::vector<S32>({button->tick}), button->finishedAt);

   button->setExtent(Point2I(40, 40));
   button->setTimeLeft(1.2f); // 0.4 of a turn: a fan of ceil(3.2) + 2 vertices
   mDevice->clearLog();
   button->onRender(Point2I(100, 100), RectI(0, 0, 800, 600));
   // Counted because the checks inside the loop would pass unseen if no fan were drawn.
   size_t fans = 0;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      if (draw.a == GFXTriangleFan)
      {
         ++fans;
         // The centre and five rim points make four triangles. This must be an assert, since a
         // shorter buffer would be read past its end below.
         ASSERT_EQ(6 * sizeof(GFXVertexPC), draw.vertices.size());
         const auto* verts = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data());
         EXPECT_EQ(Point3F(120, 120, 0), verts[0].point); // the centre of the inset rectangle
         EXPECT_EQ(GFXVertexColor(ColorI(255, 0, 0, 77)), verts[0].color);
      }
   EXPECT_EQ(1u, fans);
   button->setTimeLeft(-1.0f); // ready: no sweep
   mDevice->clearLog();
   button->onRender(Point2I(100, 100), RectI(0, 0, 800, 600));
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      EXPECT_NE(U32(GFXTriangleFan), draw.a);
}

TEST_F(KitCooldownTest, AnInactiveCooldownButtonArmsOnlyItsCooldownTooltip)
{
   auto* button = addToPage(new RecordingCDButton, Point2I(100, 100));
   button->setTooltip("ability");
   button->setCooldownTooltip("cooling down");
   // No cooldown is started: being inactive is enough to swap the tooltips.
   button->setActive(false);
   button->onMouseEnter(GuiEventInfo{});
   EXPECT_TRUE(button->getCooldownTooltip()->isArmed());
   EXPECT_FALSE(button->getTooltip()->isArmed());
   button->setActive(true);
   button->onMouseEnter(GuiEventInfo{});
   EXPECT_TRUE(button->getTooltip()->isArmed());
}

TEST_F(KitCooldownTest, ExButtonsLatchOnEveryReleaseAndKnowDoubleClicksByTheDrawClock)
{
   for (const auto& [gapMs, doubles] : {std::pair{100, 1}, std::pair{300, 0}})
   {
      auto* button = addToPage(new CountingExButton, Point2I(100, 100));
      button->setExtent(Point2I(20, 20));
      // The button takes its time from its draws, so a render comes before each click. A gap of
      // 100 ms makes a double click, 300 ms does not.
      button->onRender(Point2I(100, 100), RectI(0, 0, 800, 600));
      click(Point2I(105, 105));
      EXPECT_TRUE(button->isPressed());
      Sim::advanceTime(gapMs);
      button->onRender(Point2I(100, 100), RectI(0, 0, 800, 600));
      click(Point2I(105, 105));
      EXPECT_EQ(doubles, button->doubleClicks) << gapMs;
      // The second click undoes the latch whether or not it counted as a double click.
      EXPECT_FALSE(button->isPressed());
      // Released outside, it still toggles.
      moveTo(105, 105);
      mouseButton(KEY_BUTTON0, true);
      moveTo(500, 500);
      mouseButton(KEY_BUTTON0, false);
      EXPECT_TRUE(button->isPressed());
      button->deleteObject();
   }
}

TEST_F(KitCooldownTest, ExButtonsDrawTheNormalPictureUnderTheStatePictureFromTheirFields)
{
   add("new GuiExBitmapButtonCtrl(Ex) { Position = \"100 100\"; Extent = \"8 4\";"
       "  bitmap = \"art/btn\"; bitmap_h = \"art/kb_h\"; bitmap_p = \"art/kb_p\"; }");
   auto* button = find<GuiExBitmapButtonCtrl>("Ex");
   EXPECT_EQ(std::vector<std::string>({"art/btn_n.png"}), texturesOf(button));
   moveTo(102, 101);
   EXPECT_EQ(std::vector<std::string>({"art/btn_n.png", "art/kb_h.png"}), texturesOf(button));
   // The cursor is still over the button, so this shows the latched picture taking precedence over
   // the highlight.
   button->setPressed(true);
   EXPECT_EQ(std::vector<std::string>({"art/btn_n.png", "art/kb_p.png"}), texturesOf(button));
   button->setActive(false); // no "bitmap_i": only the normal picture
   EXPECT_EQ(std::vector<std::string>({"art/btn_n.png"}), texturesOf(button));
}

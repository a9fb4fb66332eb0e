// The precautions screen's own small controls: the round countdown sector,
// the turn timer, the event log's slide and greying, the player field's
// countdown, the identified-targets overlay's clock and the detection badge.
#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxVertexTypes.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/precautions/guiDetectProbability.h"
#include "stormgild/gui/precautions/guiIdentifyTargets.h"
#include "stormgild/gui/precautions/guiPlayerField.h"
#include "stormgild/gui/precautions/guiPrecautionsLosses.h"
#include "stormgild/gui/precautions/guiPrecautionsTimer.h"

#include <cmath>
#include <limits>

using namespace screenTest;

namespace
{
// The vertices of the fan draws recorded since the device was cleared.
std::vector<std::vector<GFXVertexPC>> fanDraws(const GFXRecordingDevice& device)
{
   // One inner vector per draw call, so that a test can check how many fans were drawn as well as
   // their points.
   std::vector<std::vector<GFXVertexPC>> fans;
   for (const GFXRecord& draw : device.recordsOf(GFXRecord::Draw))
      if (draw.a == U32(GFXTriangleFan) && draw.d == GFXVertexPC::FormatCode)
      {
         // The recorded vertices are raw bytes. The check of the format code above is what permits
         // reading them as GFXVertexPC, and the byte count divided by the vertex size gives the
         // end of the range.
         const auto* first = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data());
         fans.emplace_back(first, first + draw.vertices.size() / sizeof(GFXVertexPC));
      }
   return fans;
}

// Gives the controls a data root, a window with a recording device and a root control on the
// canvas. Time passes only through ticks(), so the tests can count exact steps.
class PrecautionsWidgetsTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>(Point2I(1024, 768));
      root = new GuiControl;
      ASSERT_TRUE(root->registerObject("PrecautionsTestRoot"));
      root->setExtent(Point2I(1024, 768));
      Canvas->setContent(root);
   }
   // Takes things down in the reverse order of SetUp: the controls go while the window and the
   // data root still exist.
   void TearDown() override
   {
      if (root)
         root->deleteObject();
      window.reset();
      data.reset();
   }
   // Sets the extent before registering, so that the control already has its size when it is set
   // up. The root then holds it, and TearDown removes it with the root.
   template <class T> T* add(T* control, const Point2I& extent)
   {
      control->setExtent(extent);
      EXPECT_TRUE(control->registerObject());
      root->addObject(control);
      return control;
   }
   // Advances one tick of 32 ms at a time instead of one large step, so a control sees the same
   // sequence of ticks as in play.
   static void ticks(U32 count)
   {
      for (U32 i = 0; i < count; ++i)
         ITickable::advanceTime(ITickable::TickMs);
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   SimObjectPtr<GuiControl> root;
};
} // namespace

// --- the round sector ----------------------------------------------------------------------------

TEST_F(PrecautionsWidgetsTest, RoundSweepCountsItsPointsAndStartsAtTheTop)
{
   // The centre is (100 + 30, 40 + 30) = (130, 70) and the top middle (130, 40), the points
   // checked below.
   const RectI rect(Point2I(100, 40), Point2I(60, 60));
   // The counts fit 32 times the fraction, cut to a whole number: 0.5 gives 16, and 0.03 gives
   // 0.96 and so nothing. Above 1, infinity included, the sector stays at the full 32 points;
   // negative values and NaN draw nothing.
   struct Case
   {
      F32 fraction;
      size_t points; // outline points; 0: nothing drawn
   } cases[] = {
       {0.5f, 16}, {1.0f, 32}, {1.5f, 32}, {0.03f, 0}, {0.0f, 0}, {-2.0f, 0},
       {std::numeric_limits<F32>::quiet_NaN(), 0}, {std::numeric_limits<F32>::infinity(), 32},
   };
   for (const Case& c : cases)
   {
      // Without this the fans of earlier cases would still be in the log and spoil the count.
      window->device->clearLog();
      drawRoundCooldownSweep(ColorI(255, 0, 0, 117), rect, c.fraction);
      const auto fans = fanDraws(*window->device);
      SCOPED_TRACE(c.fraction);
      if (c.points == 0)
      {
         EXPECT_TRUE(fans.empty());
         continue;
      }
      ASSERT_EQ(1u, fans.size());
      const std::vector<GFXVertexPC>& fan = fans[0];
      // The fan has one vertex more than the outline, the centre, which comes first.
      ASSERT_EQ(c.points + 1, fan.size());
      EXPECT_FLOAT_EQ(130.0f, fan[0].point.x); // the centre
      EXPECT_FLOAT_EQ(70.0f, fan[0].point.y);
      EXPECT_NEAR(130.0f, fan[1].point.x, 1e-3); // the top middle
      EXPECT_NEAR(40.0f, fan[1].point.y, 1e-3);
      EXPECT_LT(fan[2].point.x, 130.0f); // then on to the left
      const ColorI colour = fan[0].color.getColor();
      EXPECT_EQ(ColorI(255, 0, 0, 117), colour);
   }
}

TEST_F(PrecautionsWidgetsTest, RoundSweepOutlineLiesOnTheInscribedEllipse)
{
   const RectI rect(Point2I(0, 0), Point2I(80, 40));
   const std::vector<Point2F> outline = roundSweepOutline(rect, 1.0f);
   ASSERT_EQ(32u, outline.size());
   for (const Point2F& point : outline)
   {
      // Scales the point by the half axes 40 and 20 round the centre (40, 20), so that the ellipse
      // becomes the unit circle.
      const F32 u = (point.x - 40.0f) / 40.0f, v = (point.y - 20.0f) / 20.0f;
      EXPECT_NEAR(1.0f, u * u + v * v, 1e-4);
   }
   // 31 steps close the circle: the last point is the first again.
   EXPECT_NEAR(outline.front().x, outline.back().x, 1e-3);
   EXPECT_NEAR(outline.front().y, outline.back().y, 1e-3);
   // Near a quarter turn counter-clockwise on screen is the left edge.
   EXPECT_LT(outline[8].x, 1.0f);
   // Point 8 lies at 8 / 31 of a turn, about 93 degrees, so it is slightly past the left edge's
   // middle: y is about 21 instead of 20, which the tolerance of 3 allows.
   EXPECT_NEAR(20.0f, outline[8].y, 3.0f);
}

// --- the timer -----------------------------------------------------------------------------------

TEST_F(PrecautionsWidgetsTest, TimerExpiresOnceAndGoesOnFromTheRemainder)
{
   auto* timer = add(new GuiPrecautionsTimer(1000.0f), Point2I(1, 1));
   // A negative start delays the expiry: two ticks pass before the elapsed time reaches zero.
   timer->mElapsed = -64.0f;
   timer->setTicking(true);
   ticks(33); // -64 + 33 x 32 = 992
   EXPECT_FALSE(timer->takeExpired());
   ticks(1); // 1024: expired, 24 left
   // The duration is subtracted instead of the time being set to zero: 1024 - 1000 = 24, so the
   // overshoot counts towards the next round.
   EXPECT_FLOAT_EQ(24.0f, timer->mElapsed);
   // Asking also clears the mark, so one expiry is reported once.
   EXPECT_TRUE(timer->takeExpired());
   EXPECT_FALSE(timer->takeExpired());

   // Without a duration it never expires.
   timer->mDuration = 0.0f;
   ticks(100);
   EXPECT_FALSE(timer->takeExpired());
   EXPECT_FLOAT_EQ(24.0f + 3200.0f, timer->mElapsed);
}

// --- the event log -------------------------------------------------------------------------------

TEST_F(PrecautionsWidgetsTest, LogEntriesSlideDownAndShowAfterElevenTicks)
{
   auto* log = add(new GuiPrecautionsLosses, Point2I(206, 168));
   log->addEntry("first", "a", "b");
   // Kept across the later calls of addEntry; the second and third entries are read through this
   // same reference.
   const auto& entries = log->getEntries();
   ASSERT_EQ(1u, entries.size());
   // The entry stays hidden while it slides and appears on the eleventh tick, not before.
   ticks(10);
   EXPECT_FALSE(entries[0]->isVisible());
   ticks(1);
   EXPECT_TRUE(entries[0]->isVisible());
   EXPECT_EQ(Point2I(3, 3), entries[0]->getPosition());
   EXPECT_EQ("<color:ffffff>first", textOf(entries[0]->getTextCtrl()));

   log->addEntry("second", "a", "b");
   ticks(11);
   log->addEntry("third", "a", "b");
   // Stops in the middle of the third entry's slide; the six ticks further down complete its
   // eleven.
   ticks(5);
   EXPECT_FALSE(entries[2]->isVisible());
   EXPECT_TRUE(log->isAnimating());
   ticks(6);
   EXPECT_FALSE(log->isAnimating());
   // Newer entries take the top place at y 3 and push the older ones down by 40 each, while the
   // list itself stays in the order of adding.
   const Point2I expected[] = {{3, 83}, {3, 43}, {3, 3}}; // oldest first
   for (size_t i = 0; i < 3; ++i)
   {
      EXPECT_EQ(expected[i], entries[i]->getPosition()) << i;
      EXPECT_TRUE(entries[i]->isVisible()) << i;
   }
   EXPECT_EQ(Point2I(173, 121), log->getContent()->getExtent());
}

TEST_F(PrecautionsWidgetsTest, GreyingDropsTagsOnceAndCutsLongTexts)
{
   auto* log = add(new GuiPrecautionsLosses, Point2I(206, 168));
   // The first entry carries a colour tag inside its text, which greying has to remove; otherwise
   // the rest of the line would keep its own colour.
   log->addEntry("Squad <color:4bbd2d>lost", "a", "b");
   log->addEntry(std::string(200, 'x'), "a", "b");
   log->greyOutEntries();
   const std::string once = textOf(log->getEntries()[0]->getTextCtrl());
   EXPECT_EQ("<color:909090>Squad lost", once);
   // Greying again must change nothing: no second colour tag in front and no further loss of text.
   log->greyOutEntries();
   EXPECT_EQ(once, textOf(log->getEntries()[0]->getTextCtrl()));
   // 128 characters of "<color:ffffff>" and the x's: 114 x's remain.
   EXPECT_EQ("<color:909090>" + std::string(114, 'x'),
             textOf(log->getEntries()[1]->getTextCtrl()));
}

TEST_F(PrecautionsWidgetsTest, LogKeepsAtMostItsLimitOfEntries)
{
   auto* log = add(new GuiPrecautionsLosses, Point2I(206, 168));
   // No ticks pass in between, so the limit must hold on adding, without waiting for a slide to
   // finish. The five entries too many push out 0 to 4, which leaves entry 5 at the front.
   for (size_t i = 0; i < GuiPrecautionsLosses::MaxEntries + 5; ++i)
      log->addEntry("entry " + std::to_string(i), "a", "b");
   ASSERT_EQ(GuiPrecautionsLosses::MaxEntries, log->getEntries().size());
   EXPECT_EQ("<color:ffffff>entry 5", textOf(log->getEntries().front()->getTextCtrl()));
   // The controls of dropped entries must leave the content too, not just the list.
   EXPECT_EQ(GuiPrecautionsLosses::MaxEntries, log->getContent()->size());
}

// --- the player field ----------------------------------------------------------------------------

TEST_F(PrecautionsWidgetsTest, FieldCountdownShowsTheSecondsLeft)
{
   auto* field = add(new GuiPlayerField, Point2I(380, 184));
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   // The text is the time left in whole seconds, cut: 30000 - 16 = 29984 ms shows 29. It stops at
   // the full duration, so -6000 still shows 30, while the fraction goes on to 36000 / 30000 =
   // 1.2. At exactly 0 elapsed the text is visible but empty. A duration of 1 or an elapsed time
   // of 1 hides the countdown.
   struct Case
   {
      S32 duration, elapsed;
      const char* shown; // null: hidden
      F32 fraction;      // NaN: not checked
   } cases[] = {
       {30000, -16, "30", nan},  {30000, 16, "29", nan}, {30000, 29999, "0", nan},
       {30000, 0, "", 1.0f},     {30000, -6000, "30", 1.2f}, {30000, 15000, "15", 0.5f},
       {1, 500, nullptr, 0.0f},  {30000, 1, nullptr, 0.0f},
       // No turn length: the sector is not drawn rather than infinite.
       {0, 64, "0", 0.0f},       {0, -6000, "0", 0.0f},
   };
   // One field goes through the cases in turn, so the rows after the two hidden ones also check
   // that the text and its tooltip come back.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::to_string(c.duration) + " " + std::to_string(c.elapsed));
      field->updateCountdown(c.duration, c.elapsed);
      GuiDropshadowText* countdown = field->getCountdownText();
      if (!c.shown)
      {
         EXPECT_FALSE(countdown->isVisible());
         EXPECT_EQ(nullptr, field->getTimerFrame()->getTooltip());
      }
      else
      {
         EXPECT_TRUE(countdown->isVisible());
         EXPECT_EQ(c.shown, countdown->getText());
         EXPECT_NE(nullptr, field->getTimerFrame()->getTooltip());
      }
      // NaN marks a fraction that is not checked; it has to be tested with isnan, because NaN is
      // not equal even to itself.
      if (!std::isnan(c.fraction))
         EXPECT_FLOAT_EQ(c.fraction, field->getCountdownFraction());
   }
}

TEST_F(PrecautionsWidgetsTest, FieldDrawsItsSectorOnlyWhileCounting)
{
   auto* field = add(new GuiPlayerField, Point2I(380, 184));
   field->setPosition(Point2I(128, 488));
   field->updateCountdown(30000, 15000);
   window->device->clearLog();
   // Rendered directly and not through the canvas, so the log holds only what the field itself
   // draws.
   field->onRender(field->getPosition(), RectI(Point2I(0, 0), Point2I(1024, 768)));
   auto fans = fanDraws(*window->device);
   ASSERT_EQ(1u, fans.size());
   // Half a turn: 16 points round (12 + 76 + 30, 35 + 6 + 30) of the field.
   EXPECT_EQ(17u, fans[0].size());
   EXPECT_FLOAT_EQ(128.0f + 118.0f, fans[0][0].point.x);
   EXPECT_FLOAT_EQ(488.0f + 71.0f, fans[0][0].point.y);

   // The elapsed time is still half the turn, so the missing sector must come from stopping alone.
   field->stopCountdown();
   window->device->clearLog();
   field->onRender(field->getPosition(), RectI(Point2I(0, 0), Point2I(1024, 768)));
   EXPECT_TRUE(fanDraws(*window->device).empty());
}

TEST_F(PrecautionsWidgetsTest, FieldNameIsCutAndCountdownCentred)
{
   auto* field = add(new GuiPlayerField, Point2I(380, 184));
   field->setPlayer(std::string(70, 'n'), "status", "portrait");
   EXPECT_EQ(std::string(64, 'n'), field->getName());
   EXPECT_EQ("status", textOf(field->getStatusText()));
   field->updateCountdown(30000, -16);
   GuiDropshadowText* countdown = field->getCountdownText();
   GFont* font = countdown->getControlProfile()->mFont.getObject();
   ASSERT_NE(nullptr, font);
   // Measured with the control's own font, so the expected position does not depend on which font
   // is loaded.
   const S32 width = S32(font->getStrWidth("30"));
   // With a width of zero the check below could not tell centred text from text that merely starts
   // at 117.
   ASSERT_GT(width, 0);
   // Centred on x 117 of the 380 wide field.
   EXPECT_EQ(117 - width / 2, countdown->getPosition().x);
}

// --- the identified-targets overlay and the badge ------------------------------------------------

TEST_F(PrecautionsWidgetsTest, OverlayWritesItsRowsAndDetectionLine)
{
   auto* overlay = add(new GuiIdentifyTargets, Point2I(754, 317));
   overlay->setIdentified(1, 0, 3, 42);
   EXPECT_EQ("1 " + phrase("precautions_unittype"), textOf(overlay->getUnitsText()));
   EXPECT_EQ("0 " + phrase("precautions_specialabilities"), textOf(overlay->getAbilitiesText()));
   EXPECT_EQ("3 " + phrase("precautions_equipment"), textOf(overlay->getEquipmentText()));
   const std::string detect = textOf(overlay->getDetectText());
   // The phrase for this line has a placeholder ${0}; the number must take its place and no trace
   // of it may remain.
   EXPECT_NE(std::string::npos, detect.find("42")) << detect;
   EXPECT_EQ(std::string::npos, detect.find("${0}")) << detect;
   EXPECT_EQ(phrase("precautions_identifiedtargets"), textOf(overlay->getTitleText()));
   EXPECT_EQ(96, overlay->getTitleText()->getPosition().y);
}

TEST_F(PrecautionsWidgetsTest, OverlayClosesAfterFiveSecondsAndActivatesTheButtons)
{
   auto* perform = new GuiCallbackButton;
   // The overlay is handed no button, so it has to find this one by its global name.
   ASSERT_TRUE(perform->registerObject("GUI_P_PerformButton"));
   root->addObject(perform);
   perform->setText("Perform");
   perform->setActive(false);
   auto* skip = new GuiControl; // not a callback button: left alone
   ASSERT_TRUE(skip->registerObject("GUI_P_SkipButton"));
   root->addObject(skip);
   skip->setActive(false);

   auto* overlay = add(new GuiIdentifyTargets, Point2I(754, 317));
   // Hidden first, so that the next line is a real change to visible, which starts the clock.
   overlay->setVisible(false);
   overlay->setVisible(true);
   ticks(125); // 4000 ms: hidden and shown again starts over
   overlay->setVisible(false);
   // Were the clock to run on while hidden, it would stand at 4320 ms after these ticks.
   ticks(10);
   EXPECT_FALSE(perform->isActive());
   overlay->setVisible(true);
   // 156 x 32 = 4992 ms, just short of five seconds. Had the first 4000 ms been kept, the overlay
   // would have closed after 32 of these ticks.
   ticks(156);
   EXPECT_TRUE(overlay->isVisible());
   EXPECT_FALSE(perform->isActive());
   ticks(1); // 5024 ms
   EXPECT_FALSE(overlay->isVisible());
   EXPECT_TRUE(perform->isActive());
   EXPECT_FALSE(skip->isActive());
   EXPECT_FALSE(overlay->getUnitsText()->isVisible());
   // Closing by itself also resets the clock, so the next showing gets its full five seconds.
   EXPECT_EQ(0, overlay->getElapsed());
   ticks(200);
   EXPECT_EQ(0, overlay->getElapsed()); // no clock while hidden
}

TEST_F(PrecautionsWidgetsTest, BadgeShowsThePercentage)
{
   auto* badge = add(new GuiDetectProbability, Point2I(77, 26));
   EXPECT_EQ("", textOf(badge->getText()));
   // The badge writes the number as given: -4 stays negative, unlike chancePercentText, which
   // shows a negative chance as 0 %.
   for (S32 percent : {35, 0, -4})
   {
      badge->setPercent(percent);
      EXPECT_EQ(std::to_string(percent) + " %", textOf(badge->getText()));
   }
}

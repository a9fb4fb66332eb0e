// The heads-up display controls' arithmetic: the clock's text and its run
// with the virtual time, the damage and health bars' fills, the pulse, and
// which shapes get a name (range, the view cone by the cosine of half the
// field of view, the fade towards the visible distance).
#include "../gameViewTestSupport.h"

#include "game/gameFunctions.h"
#include "game/gameTSCtrl.h"
#include "game/hud/hudControls.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr F32 kPi = 3.14159265358979f;

TEST(HudClock, ShowsMinutesAndSecondsWithoutHours)
{
   const struct
   {
      U32 seconds;
      const char* text;
   } cases[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3599, "59:59"},
                {3600, "00:00"}, {3725, "02:05"}, {90061, "01:01"}};
   for (const auto& c : cases)
      EXPECT_EQ(c.text, GuiClockHud::formatTime(c.seconds)) << c.seconds;
}

class HudView : public GameViewTest
{
};

TEST_F(HudView, SetTimeStartsTheClockThatRunsWithVirtualTime)
{
   Con::evaluate("new GuiClockHud(TestClock);");
   auto* clock = dynamic_cast<GuiClockHud*>(Sim::findObject("TestClock"));
   ASSERT_TRUE(clock);
   Con::evaluate("TestClock.setTime(3725);");
   EXPECT_FLOAT_EQ(3725.0f, clock->getTime());
   EXPECT_EQ("02:05", GuiClockHud::formatTime(U32(clock->getTime())));
   Platform::advanceTime(2500);
   EXPECT_EQ("3727.5", std::string(Con::evaluate("return TestClock.getTime();")));
   EXPECT_EQ("02:07", GuiClockHud::formatTime(U32(clock->getTime())));
   // Times past the millisecond clock's range wrap or read as 0, never trap.
   const struct
   {
      const char* seconds;
      F32 time;
   } wrapped[] = {{"4294967.5", 0.204f}, {"1e30", 0.0f}, {"inf", 0.0f}};
   for (const auto& w : wrapped)
   {
      Con::evaluate((std::string("TestClock.setTime(\"") + w.seconds + "\");").c_str());
      EXPECT_NEAR(w.time, clock->getTime(), 0.002f) << w.seconds;
   }
   clock->deleteObject();
}

TEST(HudDamageBar, FillIsOnePixelInAndASliverIsTwoWide)
{
   const RectI bar(Point2I(10, 20), Point2I(50, 4));
   const struct
   {
      F32 value;
      S32 width; // 0: nothing filled
   } cases[] = {{1.0f, 49}, {0.5f, 24}, {1.0f / 49.0f, 2}, {1.5f / 49.0f, 2},
                {2.0f / 49.0f, 2}, {0.01f, 0}, {0.0f, 0}, {-1.0f, 0}, {2.0f, 49}};
   for (const auto& c : cases)
   {
      const RectI fill = GuiCrossHairHud::damageFillRect(bar, c.value);
      EXPECT_EQ(c.width, fill.extent.x) << c.value;
      if (c.width > 0)
      {
         EXPECT_EQ(Point2I(11, 21), fill.point) << c.value;
         EXPECT_EQ(3, fill.extent.y) << c.value;
      }
   }
}

TEST(HudHealthBar, WideBarsFillFromTheLeftOthersFromTheBottom)
{
   const struct
   {
      RectI rect;
      F32 value;
      RectI bar;
   } cases[] = {
       {RectI(10, 20, 100, 10), 0.5f, RectI(10, 20, 50, 10)},
       {RectI(10, 20, 100, 10), 0.333f, RectI(10, 20, 33, 10)},
       {RectI(10, 20, 10, 100), 0.5f, RectI(10, 70, 10, 50)},
       {RectI(10, 20, 40, 40), 0.25f, RectI(10, 50, 40, 10)},
       {RectI(10, 20, 40, 40), 1.0f, RectI(10, 20, 40, 40)},
       {RectI(10, 20, 40, 40), 0.0f, RectI(10, 60, 40, 0)},
   };
   for (const auto& c : cases)
   {
      const RectI bar = GuiHealthBarHud::barRect(c.rect, c.value);
      EXPECT_EQ(c.bar.point, bar.point) << c.rect.extent.x << "x" << c.rect.extent.y << " " << c.value;
      EXPECT_EQ(c.bar.extent, bar.extent) << c.rect.extent.x << "x" << c.rect.extent.y << " " << c.value;
   }
}

TEST(HudHealthBar, PulsesBelowTheThresholdAsATriangleWave)
{
   const struct
   {
      F32 value;
      S32 rate;
      U32 time;
      F32 alpha;
   } cases[] = {{0.1f, 0, 250, 1.0f},    {0.5f, 1000, 250, 1.0f}, {0.3f, 1000, 250, 1.0f},
                {0.1f, 1000, 0, 0.0f},   {0.1f, 1000, 250, 0.5f}, {0.1f, 1000, 500, 1.0f},
                {0.1f, 1000, 750, 0.5f}, {0.1f, 1000, 1250, 0.5f}};
   for (const auto& c : cases)
      EXPECT_FLOAT_EQ(c.alpha, GuiHealthBarHud::pulseAlpha(c.value, c.rate, 0.3f, c.time))
          << c.value << " " << c.rate << " " << c.time;
}

// A point at distance d, turned by angle (radians) off the forward axis +y.
Point3F offAxis(F32 d, F32 angle)
{
   return Point3F(d * std::sin(angle), d * std::cos(angle), 0.0f);
}

TEST(HudShapeNames, OnlyShapesInsideTheConeAndRangeGetANameThatFades)
{
   GuiShapeNameHud::View view;
   view.position = Point3F(0, 0, 0);
   view.forward = Point3F(0, 1, 0);
   view.visibleDistance = 500.0f;
   view.fadeDistance = 50.0f;
   const F32 deg = kPi / 180.0f;
   const struct
   {
      F32 halfFov;
      Point3F point;
      F32 opacity; // negative: no name
   } cases[] = {
       {45 * deg, offAxis(10, 0), 1.0f},
       // Within 45 degrees, though the cosine (0.77) is below the angle (0.79).
       {45 * deg, offAxis(10, 40 * deg), 1.0f},
       {45 * deg, offAxis(10, 50 * deg), -1.0f},
       // A narrow view: 30 degrees off is outside, though its cosine exceeds the angle.
       {0.2f, offAxis(10, 30 * deg), -1.0f},
       {0.2f, offAxis(10, 0.1f), 1.0f},
       {45 * deg, offAxis(10, 180 * deg), -1.0f},
       {45 * deg, Point3F(0, 0, 0), -1.0f},
       {45 * deg, offAxis(500, 0), -1.0f},
       {45 * deg, offAxis(49, 0), 1.0f},
       {45 * deg, offAxis(275, 0), 0.5f},
       {45 * deg, offAxis(455, 0), 0.1f},
   };
   for (const auto& c : cases)
   {
      view.halfFov = c.halfFov;
      const F32 opacity = GuiShapeNameHud::nameOpacity(view, c.point);
      if (c.opacity < 0.0f)
         EXPECT_LT(opacity, 0.0f) << c.point.x << " " << c.point.y << " fov/2 " << c.halfFov;
      else
         EXPECT_NEAR(c.opacity, opacity, 1e-4f) << c.point.x << " " << c.point.y << " fov/2 " << c.halfFov;
   }
}

TEST_F(HudView, FieldsKeepTheirDefaultsAndTheCrossHairIsABitmapControl)
{
   Con::evaluate("new GuiCrossHairHud(TestCross); new GuiShapeNameHud(TestNames);"
                 "new GuiHealthBarHud(TestHealth);");
   const struct
   {
      const char* expression;
      const char* value;
   } cases[] = {
       {"TestCross.damageRect", "50 4"},
       {"TestCross.damageOffset", "0 32"},
       {"TestCross.damageFrameColor", "1 0.6 0 1"},
       {"TestCross.isMemberOfClass(GuiBitmapCtrl)", "1"},
       {"TestNames.verticalOffset", "0.5"},
       {"TestNames.distanceFade", "0.1"},
       {"TestNames.fillColor", "0.25 0.25 0.25 0.25"},
       {"TestHealth.pulseThreshold", "0.3"},
       {"TestHealth.displayEnergy", "0"},
       {"TestHealth.fillColor", "0 0 0 0.5"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.value, std::string(Con::evaluate((std::string("return ") + c.expression + ";").c_str())))
          << c.expression;
   Con::evaluate("TestCross.delete(); TestNames.delete(); TestHealth.delete();");
}
} // namespace

namespace
{
// A target as the client holds it: a ghost in the connection's group.
class ClientTarget : public RayTargetShape
{
public:
   // Named first: a ghost takes its name only from the network.
   void becomeGhost(const char* name)
   {
      if (name)
         setShapeName(name);
      mNetFlags |= IsGhost;
   }
   // Counts as a player, at the given health and energy fractions.
   void actAsPlayer(F32 health, F32 energy, F32 maxEnergy)
   {
      mTypeMask |= PlayerObjectType;
      mDamage = (1.0f - health) * mMaxDamage;
      mEnergy = energy * maxEnergy;
   }
};

// The names over PlayGui's client scene: the camera at (0, -50, 10) looks
// along +y with a 90 degree field of view.
class HudShapeNameView : public HudView
{
protected:
   void SetUp() override
   {
      HudView::SetUp();
      eval("new GameTSCtrl(PlayGui) { position = \"0 0\"; extent = \"800 600\";"
           "  new GuiShapeNameHud(TestNames) { position = \"0 0\"; extent = \"800 600\"; }; };");
      mView = dynamic_cast<GuiTSCtrl*>(Sim::findObject("PlayGui"));
      mHud = dynamic_cast<GuiShapeNameHud*>(Sim::findObject("TestNames"));
      ASSERT_TRUE(mView && mHud);
      mMade.emplace_back(mView);
      placeCamera(Point3F(0, -50, 10), 0.0f);
      // The view's zoom is process-wide: a 90 degree view, not zooming.
      eval("setFov(90);");
      setCameraFovNow(90.0f);
   }
   // A client target of half size 2; a null name leaves it unnamed.
   ClientTarget* addGhost(const Point3F& centre, const char* name)
   {
      auto* target = new ClientTarget;
      target->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("ViewCameraData")));
      MatrixF transform;
      transform.setPosition(centre);
      target->setTransform(transform);
      target->setBox(Box3F(Point3F(-2, -2, -2), Point3F(2, 2, 2)));
      target->becomeGhost(name);
      EXPECT_TRUE(target->registerObject());
      mClient->addObject(target);
      return target;
   }
   std::vector<std::string> drawnNames()
   {
      mView->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
      std::vector<std::string> names;
      for (const auto& drawn : mHud->getDrawnNames())
         names.push_back(drawn.name);
      std::sort(names.begin(), names.end());
      return names;
   }

   GuiTSCtrl* mView = nullptr;
   GuiShapeNameHud* mHud = nullptr;
};

TEST_F(HudShapeNameView, NamesShapesInsideTheConeNearerThanTheVisibleDistanceAndUnhidden)
{
   addGhost(Point3F(0, 0, 10), "ahead");
   addGhost(Point3F(0, 30, 10), "behind ahead");   // hidden by "ahead"
   addGhost(Point3F(42, 0, 10), "forty degrees");  // 40.0 degrees off the axis
   addGhost(Point3F(60, 0, 10), "fifty degrees");  // 50.2 degrees off the axis
   addGhost(Point3F(0, -80, 10), "at the back");
   addGhost(Point3F(-3, 2000, 10), "far");
   exchange();
   EXPECT_EQ((std::vector<std::string>{"ahead", "forty degrees"}), drawnNames());
   for (const auto& drawn : mHud->getDrawnNames())
      if (drawn.name == "ahead")
      {
         // Straight ahead: the middle of the view, above the centre.
         EXPECT_EQ(400, drawn.point.x);
         EXPECT_LT(drawn.point.y, 300);
         EXPECT_FLOAT_EQ(1.0f, drawn.opacity);
      }
}

TEST_F(HudShapeNameView, UnnamedShapesAndTheControlObjectGetNoName)
{
   addGhost(Point3F(0, 0, 10), nullptr);
   mCamera->setShapeName("me");
   exchange();
   EXPECT_TRUE(drawnNames().empty());
}
} // namespace

namespace
{
TEST_F(HudShapeNameView, AHealthBarShowsThePlayersHealthOrEnergy)
{
   eval("ViewCameraData.maxEnergy = 80;"
        "new GuiHealthBarHud(TestHealth) { position = \"100 500\"; extent = \"200 20\"; };");
   auto* bar = dynamic_cast<GuiHealthBarHud*>(Sim::findObject("TestHealth"));
   ASSERT_TRUE(bar);
   mMade.emplace_back(bar);
   const auto draw = [&] {
      mDevice->clearLog();
      bar->onRender(Point2I(100, 500), RectI(100, 500, 200, 20));
      return mDevice->recordsOf(GFXRecord::Draw).size();
   };
   // The camera is no player: nothing is drawn, the value stays.
   EXPECT_EQ(0u, draw());
   EXPECT_FLOAT_EQ(0.2f, bar->getLastValue());

   ClientTarget* player = addGhost(Point3F(0, 0, 10), nullptr);
   player->actAsPlayer(0.75f, 0.5f, 80.0f);
   mClient->setControlObject(player);
   ASSERT_EQ(player, mClient->getControlShape());
   // Backdrop, bar and frame.
   EXPECT_GE(draw(), 3u);
   EXPECT_FLOAT_EQ(0.75f, bar->getLastValue());
   eval("TestHealth.displayEnergy = true;");
   draw();
   EXPECT_FLOAT_EQ(0.5f, bar->getLastValue());
   mClient->setControlObject(nullptr);
   eval("ViewCameraData.maxEnergy = 0;");
}
} // namespace

namespace
{
// The cross-hair over a player at (0, 0, 10) looking along +y: the damage
// bar comes only in first person and only for a named shape ahead.
TEST_F(HudShapeNameView, TheCrossHairBarsOnlyANamedShapeAheadInFirstPerson)
{
   eval("new GuiCrossHairHud(TestCross) { position = \"300 200\"; extent = \"200 200\"; };");
   auto* cross = dynamic_cast<GuiCrossHairHud*>(Sim::findObject("TestCross"));
   ASSERT_TRUE(cross);
   mMade.emplace_back(cross);
   const auto draws = [&] {
      mDevice->clearLog();
      cross->onRender(Point2I(300, 200), RectI(300, 200, 200, 200));
      return mDevice->recordsOf(GFXRecord::Draw).size();
   };
   ClientTarget* player = addGhost(Point3F(0, 0, 10), nullptr);
   player->actAsPlayer(1.0f, 0.0f, 0.0f);
   mClient->setControlObject(player);
   ASSERT_TRUE(mClient->isFirstPerson());
   const size_t nothingAimedAt = draws();

   ClientTarget* unnamed = addGhost(Point3F(0, 20, 10), nullptr);
   EXPECT_EQ(nothingAimedAt, draws());
   unnamed->deleteObject();

   ClientTarget* named = addGhost(Point3F(0, 20, 10), "target");
   named->actAsPlayer(0.5f, 0.0f, 0.0f);
   EXPECT_GT(draws(), nothingAimedAt);

   mClient->setFirstPerson(false);
   MatrixF camera;
   mClient->computeCameraTransform(10.0f, &camera); // blends fully out
   ASSERT_FALSE(mClient->isFirstPerson());
   EXPECT_EQ(0u, draws());
   mClient->setControlObject(nullptr);
}
} // namespace

// The battle minimap: the mission area's place on the control, pings (size,
// age, the last ping position), the dots of the server connection's battle
// objects (however many), waking before the connection exists, and the
// mouse's world points and picks, through the recording device and the
// canvas.
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/battleview/advancedCamera.h"

#include "../screenTestSupport.h"
#include "../unit/soldierWorld.h"
#include "game/objects/missionArea.h"
#include "platform/platformTimer.h"

#include <cmath>
#include <memory>

using namespace Thaumarchs;

namespace
{
// A battle object of a chosen map colour, a building or not.
class DotProbe : public UnitProbe
{
public:
   // The building flag decides how many vertices the dot takes: one for a unit, five for a
   // building with its outline.
   explicit DotProbe(const ColorF& color, bool building = false) : mColor(color), mBuilding(building) {}
   void getMapColor(ColorF* out) const override { *out = mColor; }
   bool isBuilding() const override { return mBuilding; }
   ColorF mColor;
   bool mBuilding;
};

// The using-declaration makes the inherited flag public, so a test can hide a soldier and show it
// again.
class HiddenSoldier : public SoldierProbe
{
public:
   using Unit::mRendered;
};

// One vertex as it reached the device: a position in screen pixels and its packed colour.
struct Dot
{
   F32 x, y;
   ColorI color;
};

// Puts a 100 by 100 minimap at (10, 20) over a 100 by 100 area, so one world unit is one pixel.
// World (x, y) therefore lands on screen (10 + x, 20 + 100 - y); (20, 30), for example, lands on
// (30, 90). Frames are checked by reading the draws that the recording device logged.
class GuiMapHudTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      // The window comes first because it brings the device and the canvas that the controls use.
      window = std::make_unique<screenTest::ScreenWindow>();
      MissionArea::setGlobalArea(RectI(0, 0, 100, 100));
      // The control's name is also the namespace for its script callbacks, which is why tests can
      // define functions under MinimapDynamicContent.
      eval("new GuiControl(MinimapPage) { position = \"0 0\"; extent = \"800 600\";"
           "  new GuiMapHud(MinimapDynamicContent) { position = \"10 20\"; extent = \"100 100\"; };"
           "};");
      hud = dynamic_cast<GuiMapHud*>(Sim::findObject("MinimapDynamicContent"));
      ASSERT_TRUE(hud);
   }
   void TearDown() override
   {
      // Deleting the page takes the minimap with it. The page is looked up by name, so a missing
      // one does no harm, and it goes before the world and the window it was shown in.
      if (SimObject* page = Sim::findObject("MinimapPage"))
         page->deleteObject();
      SoldierWorld::TearDown();
      window.reset();
      MissionArea::setGlobalArea(MissionArea::DefaultArea);
   }
   // Making the page the canvas's content wakes the minimap; render() alone does not.
   void show() { window->canvas->setContent(dynamic_cast<GuiControl*>(Sim::findObject("MinimapPage"))); }
   // The battle connection to the server (kept until TearDown).
   GameConnection* connect()
   {
      auto* connection = new GameConnection;
      EXPECT_TRUE(connection->registerObject());
      keep(connection);
      // The capture swallows what the console prints while the connection is set up, and ends with
      // this function.
      ConsoleCapture quiet;
      connection->onConnectionEstablished(true);
      return connection;
   }
   DotProbe* dotAt(GameConnection* connection, const Point3F& at, const ColorF& color, bool building = false)
   {
      DotProbe* dot = placeUnit(new DotProbe(color, building), at, true, "TestUnitData");
      // The minimap draws what the connection lists, so a probe that is only placed in the world
      // would not show.
      connection->addObject(dot);
      return dot;
   }
   void render()
   {
      // The log is cleared so that the records read afterwards belong to this frame only.
      window->device->clearLog();
      // The offset passed in matches the control's place on the page, so drawn positions and mouse
      // points share the same screen coordinates.
      hud->onRender(Point2I(10, 20), RectI(10, 20, 100, 100));
   }
   // The drawn dots of the last frame, batch by batch.
   std::vector<std::vector<Dot>> dotBatches() const
   {
      std::vector<std::vector<Dot>> batches;
      for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
         if (draw.a == GFXPointList)
            batches.push_back(verticesOf(draw));
      return batches;
   }
   std::vector<Dot> dots() const
   {
      std::vector<Dot> all;
      for (const auto& batch : dotBatches())
         all.insert(all.end(), batch.begin(), batch.end());
      return all;
   }
   static std::vector<Dot> verticesOf(const GFXRecord& draw)
   {
      std::vector<Dot> out;
      // The record keeps raw vertex bytes, so the count is the byte size divided by the vertex
      // size. This holds only for draws in this vertex format.
      const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
      for (size_t i = 0; i < draw.vertices.size() / sizeof(GFXVertexPCT); ++i)
         out.push_back({v[i].point.x, v[i].point.y, v[i].color.getColor()});
      return out;
   }
   std::vector<GFXRecord> strips() const
   {
      std::vector<GFXRecord> out;
      for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
         if (draw.a == GFXTriangleStrip)
            out.push_back(draw);
      return out;
   }
   // Takes a base class handler; since the handlers are virtual, the call through the pointer
   // still reaches the minimap's own version. The point is in screen coordinates.
   void mouse(void (GuiControl::*handler)(const GuiEventInfo&), S32 x, S32 y)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      (hud->*handler)(event);
   }

   std::unique_ptr<screenTest::ScreenWindow> window;
   // The page owns the control, so this plain pointer is stale once a script has deleted the
   // minimap.
   GuiMapHud* hud = nullptr;
};

TEST(MinimapMappingTest, TheAreaKeepsItsShapeBetweenMargins)
{
   struct Case
   {
      RectI area;
      Point2I extent;
      Point2F world, map;
   } cases[] = {
       // Wide: a band from y 25 to 75; north is up.
       {RectI(0, 0, 1000, 500), Point2I(100, 100), Point2F(0, 0), Point2F(0, 75)},
       {RectI(0, 0, 1000, 500), Point2I(100, 100), Point2F(1000, 500), Point2F(100, 25)},
       {RectI(0, 0, 1000, 500), Point2I(100, 100), Point2F(500, 250), Point2F(50, 50)},
       // Tall: a column from x 25 to 75.
       {RectI(-250, 0, 500, 1000), Point2I(100, 100), Point2F(-250, 1000), Point2F(25, 0)},
       {RectI(-250, 0, 500, 1000), Point2I(100, 100), Point2F(250, 0), Point2F(75, 100)},
       // Square: the whole control, whatever its shape.
       {RectI(100, 100, 200, 200), Point2I(100, 50), Point2F(100, 100), Point2F(0, 50)},
       {RectI(100, 100, 200, 200), Point2I(100, 50), Point2F(300, 300), Point2F(100, 0)},
   };
   for (const Case& c : cases)
   {
      const MinimapMapping map(c.area, c.extent);
      const Point2F got = map.toMap(c.world.x, c.world.y);
      EXPECT_NEAR(c.map.x, got.x, 1e-3f) << c.world.x << " " << c.world.y;
      EXPECT_NEAR(c.map.y, got.y, 1e-3f) << c.world.x << " " << c.world.y;
      const Point2F back = map.toWorld(got);
      // The way back multiplies rounding by up to ten units a pixel, so its tolerance is wider
      // than the one for map points.
      EXPECT_NEAR(c.world.x, back.x, 1e-2f);
      EXPECT_NEAR(c.world.y, back.y, 1e-2f);
   }
   // A point in the wide area's top margin lies north of the area.
   const MinimapMapping wide(RectI(0, 0, 1000, 500), Point2I(100, 100));
   const Point2F margin = wide.toWorld(Point2F(50, 10));
   EXPECT_FALSE(wide.onMap(margin.x, margin.y));
   // Map y 10 is 65 pixels above the band's lower edge at 75, which gives a world y of 650.
   EXPECT_GT(margin.y, 500.0f);
   // The far edges are off the map, the near ones on it.
   EXPECT_TRUE(wide.onMap(0, 0));
   EXPECT_TRUE(wide.onMap(999.5f, 499.5f));
   EXPECT_FALSE(wide.onMap(1000, 10));
   EXPECT_FALSE(wide.onMap(10, 500));
   EXPECT_FALSE(wide.onMap(-1, 10));
   // A comparison with NaN is false, so a test written as "not outside" would let it through.
   EXPECT_FALSE(wide.onMap(NAN, 10));
}

TEST(MinimapPingTest, APingPulsesBetweenFiveAndFifteenPixels)
{
   const struct
   {
      U32 age;
      F32 half;
   } cases[] = {{0, 5.0f}, {125, 5.0f + 10.0f * std::sqrt(0.5f)}, {250, 15.0f}, {500, 5.0f}, {750, 15.0f}};
   for (const auto& c : cases)
      EXPECT_NEAR(c.half, GuiMapHud::pingHalfSize(c.age), 1e-3f) << c.age;
   // Steps of 7 do not divide the 500 ms period, so the samples fall on different points of each
   // pulse. The small margin only covers rounding.
   for (U32 age = 0; age <= 2000; age += 7)
   {
      EXPECT_GE(GuiMapHud::pingHalfSize(age), 5.0f - 1e-4f);
      EXPECT_LE(GuiMapHud::pingHalfSize(age), 15.0f + 1e-4f);
   }
}

TEST_F(GuiMapHudTest, PingsComeFromTheScriptsAndGoAfterTwoSeconds)
{
   // Virtual time 0 means "no frame yet": the battle runs later than that.
   Platform::advanceTime(100);
   eval("MinimapDynamicContent.createPingEvent(\"30 40\", \"1 0.5 0\");");
   ASSERT_EQ(1u, hud->getPings().size());
   EXPECT_EQ("30.000000 40.000000 0.000000", eval("return MinimapDynamicContent.getLastPingPosition();"));
   // Off the map: no ping, but the last position still moves.
   eval("MinimapDynamicContent.createPingEvent(\"300 40\", \"1 1 1\");");
   EXPECT_EQ(1u, hud->getPings().size());
   EXPECT_EQ("300.000000 40.000000 0.000000", eval("return MinimapDynamicContent.getLastPingPosition();"));
   // The game's own pings keep the last position.
   eval("MinimapDynamicContent.addPing(70, 80, \"0 1 0 1\");");
   ASSERT_EQ(2u, hud->getPings().size());
   EXPECT_EQ("300.000000 40.000000 0.000000", eval("return MinimapDynamicContent.getLastPingPosition();"));

   // The first frame ages nothing; the newest ping is drawn first, at its
   // point (control (30, 60) and (70, 20) plus the offset) with its colour.
   render();
   auto drawn = strips();
   ASSERT_EQ(2u, drawn.size());
   const std::vector<Dot> newest = verticesOf(drawn[0]), older = verticesOf(drawn[1]);
   ASSERT_EQ(4u, older.size());
   // The strip's first corner is bottom left and its last top right, as screen y grows downward.
   // World (30, 40) is control (30, 60), and a ping of age 0 reaches 5 pixels each way.
   EXPECT_FLOAT_EQ(10 + 30 - 5, older[0].x);
   EXPECT_FLOAT_EQ(20 + 60 + 5, older[0].y);
   EXPECT_FLOAT_EQ(10 + 30 + 5, older[3].x);
   EXPECT_FLOAT_EQ(20 + 60 - 5, older[3].y);
   // 0.5 becomes 127 because 127.5 is cut and not rounded up.
   EXPECT_EQ(ColorI(255, 127, 0, 255), older[0].color);
   EXPECT_FLOAT_EQ(10 + 70 - 5, newest[0].x);
   EXPECT_EQ(ColorI(0, 255, 0, 255), newest[0].color);

   // 250 ms on: the widest; 2,000 ms: still there; a millisecond more: gone.
   Platform::advanceTime(250);
   render();
   drawn = strips();
   ASSERT_EQ(2u, drawn.size());
   // At 250 ms the half size is 15, three times the first frame's.
   EXPECT_FLOAT_EQ(10 + 30 - 15, verticesOf(drawn[1])[0].x);
   Platform::advanceTime(1750);
   render();
   EXPECT_EQ(2u, hud->getPings().size());
   // 250 + 1750 is exactly 2000, which is still within the life of a ping; only an age above it
   // ends one.
   EXPECT_EQ(2000u, hud->getPings().back().age);
   Platform::advanceTime(1);
   render();
   EXPECT_TRUE(hud->getPings().empty());
   EXPECT_TRUE(strips().empty());
}

TEST_F(GuiMapHudTest, DotsShowTheConnectionsBattleObjectsAndBuildingsGetABlackOutline)
{
   GameConnection* connection = connect();
   dotAt(connection, Point3F(20, 30, 0), ColorF(0, 0, 1, 1));
   dotAt(connection, Point3F(50, 50, 0), ColorF(1, 1, 0, 1), true);
   dotAt(connection, Point3F(150, 50, 0), ColorF(0, 1, 0, 1)); // off the map
   HiddenSoldier* hidden = placeUnit(new HiddenSoldier, Point3F(60, 60, 0), true, "TestSoldierData");
   // The soldier is on the connection and on the map, so this flag alone keeps it from being
   // drawn.
   hidden->mRendered = false;
   connection->addObject(hidden);
   SoldierProbe* dead = makeSoldier(Point3F(70, 70, 0), nullptr, true);
   // The state is set directly, which leaves the dead soldier on the connection and shows that the
   // minimap itself passes over it.
   dead->mDamageState = ShapeBase::Disabled;
   connection->addObject(dead);
   // Not on the connection: not shown.
   placeUnit(new DotProbe(ColorF(1, 0, 1, 1)), Point3F(40, 40, 0), true, "TestUnitData");

   show();
   render();
   const std::vector<Dot> drawn = dots();
   // One vertex for the unit and five for the building make six; the off-map unit, the hidden and
   // dead soldiers and the unconnected probe add none.
   ASSERT_EQ(6u, drawn.size());
   EXPECT_FLOAT_EQ(10 + 20, drawn[0].x);
   EXPECT_FLOAT_EQ(20 + 70, drawn[0].y);
   EXPECT_EQ(ColorI(0, 0, 255, 255), drawn[0].color);
   // The four black vertices sit one pixel off the building's centre (60, 70) on both axes, that
   // is, on the diagonals.
   for (size_t i = 1; i < 5; ++i)
   {
      EXPECT_EQ(ColorI(0, 0, 0, 255), drawn[i].color);
      EXPECT_FLOAT_EQ(1.0f, std::fabs(drawn[i].x - 60.0f));
      EXPECT_FLOAT_EQ(1.0f, std::fabs(drawn[i].y - 70.0f));
   }
   // The coloured vertex comes after its outline, so the outline cannot cover it.
   EXPECT_EQ(ColorI(255, 255, 0, 255), drawn[5].color);
   EXPECT_FLOAT_EQ(60, drawn[5].x);
   EXPECT_FLOAT_EQ(70, drawn[5].y);

   // A soldier shown again comes back.
   hidden->mRendered = true;
   render();
   EXPECT_EQ(7u, dots().size());
}

TEST_F(GuiMapHudTest, MoreDotsThanOneListHoldsAreAllDrawn)
{
   GameConnection* connection = connect();
   // 220 buildings: 1,100 vertices.
   for (S32 i = 0; i < 220; ++i)
      dotAt(connection, Point3F(F32(i % 20) * 5 + 1, F32(i / 20) * 5 + 1, 0), ColorF(1, 0, 0, 1), true);
   show();
   render();
   const auto batches = dotBatches();
   ASSERT_GE(batches.size(), 2u);
   size_t total = 0, red = 0;
   for (const auto& batch : batches)
   {
      EXPECT_LE(batch.size(), GuiMapHud::MaxDotVertices);
      total += batch.size();
      // The comparison adds 1 for a match. One red vertex a building makes 220; the other 880 are
      // outline.
      for (const Dot& dot : batch)
         red += dot.color == ColorI(255, 0, 0, 255);
   }
   EXPECT_EQ(1100u, total);
   EXPECT_EQ(220u, red);
   // The last building's dot is among them.
   EXPECT_FLOAT_EQ(10 + 19 * 5 + 1, batches.back().back().x);
}

TEST_F(GuiMapHudTest, AMinimapAwakeBeforeTheConnectionShowsDotsOnceOneExists)
{
   // This test needs a start without a connection; one left by another test would make it prove
   // nothing.
   ASSERT_FALSE(GameConnection::getConnectionToServer());
   show();
   EXPECT_TRUE(hud->isAwake());
   render();
   EXPECT_TRUE(dots().empty());

   GameConnection* connection = connect();
   dotAt(connection, Point3F(20, 30, 0), ColorF(0, 0, 1, 1));
   // The page is not shown again, so the minimap has to look for the connection while drawing and
   // not just when it wakes.
   render();
   EXPECT_EQ(1u, dots().size());
   EXPECT_EQ(connection, hud->getConnection());

   // A connection that goes is let go.
   connection->deleteObject();
   // The frame after the deletion must not use the old connection, which the minimap held a moment
   // ago.
   render();
   EXPECT_TRUE(dots().empty());
}

TEST_F(GuiMapHudTest, TheCameraFrameOutlinesTheGroundInViewTurnedByTheYaw)
{
   GameConnection* connection = connect();
   eval("datablock AdvancedCameraData(MinimapTestCamera) { damping = 0.5; };");
   auto* camera = new AdvancedCamera(true);
   camera->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("MinimapTestCamera")));
   ASSERT_TRUE(camera->registerObject());
   keep(camera);
   // The frame is drawn for the connection's control object, so the camera has to be that object.
   connection->setControlObject(camera);
   ASSERT_EQ(camera, connection->getControlObject());
   // k is how far the far edge is pushed out and how much it is widened on each side: 0.5 x (45 -
   // 0.5) = 22.25 pixels.
   const F32 pitch = 0.5f, k = 0.5f * (45.0f - pitch);
   const struct
   {
      F32 yaw;
      F32 c, s;
   } cases[] = {{0.0f, 1.0f, 0.0f}, {F32(M_PI) / 2, 0.0f, 1.0f}};
   for (const auto& c : cases)
   {
      camera->mCameraRotation.set(pitch, 0.0f, c.yaw);
      const RectF view = camera->getViewRect();
      // An empty rectangle would put corners on top of each other and make the comparison below
      // say little.
      ASSERT_GT(view.extent.x, 1.0f);
      ASSERT_GT(view.extent.y, 1.0f);
      // One unit a pixel on the 100 x 100 area; north up.
      const Point2F centre(10 + view.point.x + view.extent.x / 2, 20 + 100 - (view.point.y + view.extent.y / 2));
      const F32 a = view.extent.x / 2, b = -view.extent.y / 2;
      // b is negative, so -b lies below the centre on screen. The near edge keeps the view's width
      // and the far one is wider, and the first corner comes again because a line strip does not
      // close itself.
      const Point2F corners[5] = {{a, -b}, {-a, -b}, {-a - k, b - k}, {a + k, b - k}, {a, -b}};
      render();
      std::vector<Dot> frame;
      // The search keeps the last line strip of the frame; without any, the vector stays empty and
      // the size check fails.
      for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
         if (draw.a == GFXLineStrip)
            frame = verticesOf(draw);
      ASSERT_EQ(5u, frame.size()) << c.yaw;
      for (size_t i = 0; i < 5; ++i)
      {
         const Point2F& p = corners[i];
         EXPECT_NEAR(centre.x + p.x * c.c - p.y * c.s, frame[i].x, 1e-2f) << c.yaw << " " << i;
         EXPECT_NEAR(centre.y + p.x * c.s + p.y * c.c, frame[i].y, 1e-2f) << c.yaw << " " << i;
         EXPECT_EQ(ColorI(255, 255, 255, 255), frame[i].color);
      }
   }
}

TEST_F(GuiMapHudTest, PressesAndDragsBecomeWorldPoints)
{
   // Both callbacks write to one string, so it shows the order of the calls and also that the two
   // stray drags made none.
   eval("$calls = \"\";"
        "function MinimapDynamicContent::onMouseDown(%this, %p) { $calls = $calls @ \"down \" @ %p @ \";\"; }"
        "function MinimapDynamicContent::onMouseDragged(%this, %p) { $calls = $calls @ \"drag \" @ %p @ \";\"; }");
   show();
   // A drag that began outside the control says nothing.
   mouse(&GuiControl::onMouseDragged, 40, 40);
   // The control lies at (10, 20): screen (60, 30) is control (50, 10).
   mouse(&GuiControl::onMouseDown, 60, 30);
   mouse(&GuiControl::onMouseDragged, 60, 120);
   mouse(&GuiControl::onMouseUp, 60, 120);
   mouse(&GuiControl::onMouseDragged, 70, 70);
   // The press at control (50, 10) is world (50, 90), and the drag to control (50, 100) reaches
   // world y 0. The drag after the release adds nothing.
   EXPECT_EQ("down 50.000000 90.000000 0.000000;drag 50.000000 0.000000 0.000000;", eval("return $calls;"));
}

TEST_F(GuiMapHudTest, ARightPressNamesABattleObjectWithinSixteenUnits)
{
   GameConnection* connection = connect();
   // The slab reaches past the area on each side and lies at height 3, which is the z that the
   // reported points must carry.
   GroundSlab* ground = GroundSlab::make(-10, -10, 110, 110, 3.0f);
   keep(ground);
   DotProbe* unit = dotAt(connection, Point3F(50, 50, 3), ColorF(0, 0, 1, 1));
   eval("function MinimapDynamicContent::onRightMouseDown(%this, %id, %p) { $right = %id @ \" \" @ %p; }");
   show();
   const struct
   {
      S32 x;
      std::string expected;
   } cases[] = {
       {10 + 65, std::to_string(unit->getId()) + " 65.000000 50.000000 3.000000"},
       {10 + 67, "0 67.000000 50.000000 3.000000"},
   };
   for (const auto& c : cases)
   {
      mouse(&GuiControl::onRightMouseDown, c.x, 20 + 50);
      EXPECT_EQ(c.expected, eval("return $right;"));
   }
}

TEST_F(GuiMapHudTest, AScriptThatDeletesTheMinimapInItsCallbackEndsThePress)
{
   eval("function MinimapDynamicContent::onMouseDown(%this, %p) { $down = %p; %this.delete(); }"
        "function MinimapDynamicContent::onRightMouseDown(%this, %id, %p) { $right = %p; %this.delete(); }");
   show();
   // This pointer turns null when the object is deleted, which the plain member pointer cannot
   // show.
   SimObjectPtr<GuiMapHud> held = hud;
   mouse(&GuiControl::onMouseDown, 60, 30);
   EXPECT_FALSE(held);
   // The script stored its point before deleting the control, so the press did arrive with the
   // right position.
   EXPECT_EQ("50.000000 90.000000 0.000000", eval("return $down;"));

   // The first minimap is gone, so the right press needs a new one. The same name lets it use the
   // callbacks defined above.
   eval("new GuiMapHud(MinimapDynamicContent) { position = \"10 20\"; extent = \"100 100\"; };");
   hud = dynamic_cast<GuiMapHud*>(Sim::findObject("MinimapDynamicContent"));
   ASSERT_TRUE(hud);
   dynamic_cast<GuiControl*>(Sim::findObject("MinimapPage"))->addObject(hud);
   held = hud;
   mouse(&GuiControl::onRightMouseDown, 40, 30);
   // The member pointer is stale from here on; TearDown does not use it and deletes the page
   // instead.
   EXPECT_FALSE(held);
}
} // namespace

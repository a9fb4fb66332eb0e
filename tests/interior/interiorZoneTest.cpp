// The zone traversals on the two-room house (see interiorQueryTest.cpp):
// what a camera sees through the front door (x = 0, y 4..6, z 0..8) and the
// two doorways (x = 11, y 4..6 and y 1..2, z 0..8), the windows and
// viewports it gets, and the zones a point scopes; the winding clipper.
#include "interiorTestSupport.h"

#include "interior/interiorZones.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>

namespace
{
const Interior& zoneHouse()
{
   static std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   EXPECT_TRUE(res);
   return *res->getDetailLevel(0);
}

// Interior space into the space of a camera at eye looking along +x
// (camera x = -interior y, camera y = interior x, camera z = z).
MatrixF lookingAlongX(const Point3F& eye)
{
   MatrixF m;
   m.setColumn(0, Point3F(0, 1, 0));
   m.setColumn(1, Point3F(-1, 0, 0));
   m.setColumn(2, Point3F(0, 0, 1));
   Point3F turned;
   m.mulVector(eye, turned);
   m.setPosition(-turned);
   return m;
}

const F64 kWindow[4] = {-0.1, 0.1, -0.075, 0.075};
const F64 kNear = 0.1;

InteriorZoneFrustum frustumAt(const Point3F& eye, bool mirrored = false, F64 farPlane = 1000.0)
{
   InteriorZoneFrustum frustum;
   frustum.set(kWindow, RectI(0, 0, 800, 600), kNear, farPlane, lookingAlongX(eye), mirrored);
   return frustum;
}

// Where an interior point appears in window units for a camera at eye
// looking along +x.
Point2D windowPoint(const Point3F& eye, F64 y, F64 z, F64 x)
{
   const F64 depth = x - eye.x;
   return Point2D(-(y - eye.y) * kNear / depth, (z - eye.z) * kNear / depth);
}

std::vector<bool> rendered(const Vector<InteriorZoneState>& states)
{
   std::vector<bool> out;
   for (const InteriorZoneState& s : states)
      out.push_back(s.render);
   return out;
}
} // namespace

TEST(InteriorZones, TheClipperKeepsTheFrontOfAWinding)
{
   const CSGPlane plane(PlaneF(1, 0, 0, -1)); // keeps x >= 1
   struct Case
   {
      const char* what;
      std::vector<Point3F> winding;
      std::vector<Point3F> kept;
   };
   const Case cases[] = {
       {"cut in half",
        {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
        {{2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1, 0, 0}}},
       {"wholly in front", {{1, 0, 0}, {3, 0, 0}, {3, 1, 0}}, {{3, 0, 0}, {3, 1, 0}, {1, 0, 0}}},
       {"wholly behind", {{0, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}}, {}},
       {"lying on the plane", {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Point3F points[CSGPlane::MaxWindingPoints];
      std::copy(c.winding.begin(), c.winding.end(), points);
      U32 count = U32(c.winding.size());
      plane.clipWindingToPlaneFront(points, count);
      EXPECT_EQ(c.kept, std::vector<Point3F>(points, points + count));
   }
   // 128 points are more than the clipper takes.
   std::vector<Point3F> many(CSGPlane::MaxWindingPoints, Point3F(2, 0, 0));
   U32 count = CSGPlane::MaxWindingPoints;
   ConsoleCapture capture;
   plane.clipWindingToPlaneFront(many.data(), count);
   EXPECT_EQ(0u, count);
   EXPECT_EQ(1u, capture.errors().size());
}

TEST(InteriorZones, ACameraOutsideSeesTheRoomsOnlyThroughTheDoor)
{
   const Interior& level = zoneHouse();
   Vector<InteriorZoneState> states;
   // In front of the door, looking in.
   const Point3F eye(-10, 5, 4);
   ASSERT_TRUE(level.traverseZones(frustumAt(eye), 0, states));
   EXPECT_EQ((std::vector<bool>{true, true, true}), rendered(states));
   // Room 1 is seen through the door's rectangle; the snapping to pixels
   // widens it by less than a pixel (0.00025 window units).
   const Point2D low = windowPoint(eye, 6, 0, 0), high = windowPoint(eye, 4, 8, 0);
   const F64* room1 = states[1].frustum;
   EXPECT_NEAR(low.x, room1[0], 0.00026);
   EXPECT_NEAR(high.x, room1[1], 0.00026);
   EXPECT_NEAR(low.y, room1[2], 0.00026);
   EXPECT_NEAR(high.y, room1[3], 0.00026);
   EXPECT_LE(room1[0], low.x + 1e-12);
   EXPECT_GE(room1[1], high.x - 1e-12);
   // The outside has the whole window and viewport.
   EXPECT_EQ(RectI(0, 0, 800, 600), states[0].viewport);
   EXPECT_DOUBLE_EQ(kWindow[0], states[0].frustum[0]);
   EXPECT_DOUBLE_EQ(kWindow[3], states[0].frustum[3]);
   // The viewport covers the door's pixels: x = 400 + 4000 * window x.
   EXPECT_EQ(S32(std::floor(400 + 4000 * low.x)), states[1].viewport.point.x);
   EXPECT_EQ(S32(std::ceil(400 + 4000 * high.x)),
             states[1].viewport.point.x + states[1].viewport.extent.x);

   // In front of a wall, looking at it: nothing inside.
   const Point3F atWall(-10, 9, 4);
   MatrixF alongX = lookingAlongX(atWall);
   InteriorZoneFrustum narrow;
   const F64 slit[4] = {-0.01, 0.01, -0.01, 0.01};
   narrow.set(slit, RectI(0, 0, 800, 600), kNear, 1000.0, alongX, false);
   EXPECT_TRUE(level.traverseZones(narrow, 0, states));
   EXPECT_EQ((std::vector<bool>{true, false, false}), rendered(states));
   // Behind the house looking away from it (along +x at x = 30).
   EXPECT_TRUE(level.traverseZones(frustumAt(Point3F(30, 5, 4)), 0, states));
   EXPECT_EQ((std::vector<bool>{true, false, false}), rendered(states));
}

TEST(InteriorZones, AZoneSeenThroughTwoPortalsGetsTheUnion)
{
   const Interior& level = zoneHouse();
   Vector<InteriorZoneState> states;
   const Point3F eye(2, 3, 4);                                   // in room 1, facing both doorways
   EXPECT_FALSE(level.traverseZones(frustumAt(eye), 1, states)); // the front door is behind
   ASSERT_TRUE(states[2].render);
   // Doorway A (y 4..6) is left of the view axis, doorway B (y 1..2) right.
   const F64 left = windowPoint(eye, 6, 0, 11).x, right = windowPoint(eye, 1, 0, 11).x;
   const F64 bottom = windowPoint(eye, 5, 0, 11).y, top = windowPoint(eye, 5, 8, 11).y;
   EXPECT_NEAR(left, states[2].frustum[0], 0.00026);
   EXPECT_NEAR(right, states[2].frustum[1], 0.00026);
   EXPECT_NEAR(bottom, states[2].frustum[2], 0.00026);
   EXPECT_NEAR(top, states[2].frustum[3], 0.00026);
}

TEST(InteriorZones, ASubPixelWindowGetsAOnePixelViewport)
{
   const Interior& level = zoneHouse();
   Vector<InteriorZoneState> states;
   // The door from 5000 units, its centre in the middle of pixel (400, 299):
   // a fifth of a pixel wide, two thirds high.
   const Point3F eye(-5000, 11.25f, -2.25f);
   ASSERT_TRUE(level.traverseZones(frustumAt(eye, false, 10000.0), 0, states));
   ASSERT_TRUE(states[1].render);
   EXPECT_EQ(RectI(400, 299, 1, 1), states[1].viewport);
   // The window still holds the door.
   const Point2D low = windowPoint(eye, 6, 0, 0), high = windowPoint(eye, 4, 8, 0);
   EXPECT_LE(states[1].frustum[0], low.x);
   EXPECT_GE(states[1].frustum[1], high.x);
   EXPECT_LE(states[1].frustum[2], low.y);
   EXPECT_GE(states[1].frustum[3], high.y);
}

TEST(InteriorZones, AMirroredPassNegatesTheSidePlanes)
{
   const Point3F eye(-10, 5, 4);
   const InteriorZoneFrustum plain = frustumAt(eye), mirrored = frustumAt(eye, true);
   EXPECT_EQ(plain.planes[0], mirrored.planes[0]);
   for (U32 i = 1; i < 5; ++i)
      EXPECT_EQ(
          PlaneF(-plain.planes[i].x, -plain.planes[i].y, -plain.planes[i].z, -plain.planes[i].d),
          mirrored.planes[i]);
   // The planes face into the plain frustum: a point ahead is in front of
   // all five.
   for (const PlaneF& plane : plain.planes)
      EXPECT_GT(plane.distToPlane(Point3F(0, 5, 4)), 0.0f);
   // With the sides turned out, the door is clipped away.
   Vector<InteriorZoneState> states;
   EXPECT_TRUE(zoneHouse().traverseZones(mirrored, 0, states));
   EXPECT_EQ((std::vector<bool>{true, false, false}), rendered(states));
}

TEST(InteriorZones, TheSceneStateGetsTheInteriorsZoneStates)
{
   const Interior& level = zoneHouse();
   SceneState state(nullptr, 6, kWindow[0], kWindow[1], kWindow[2], kWindow[3], kNear, 1000.0,
                    RectI(0, 0, 800, 600), Point3F(), MatrixF(), 0, 100, ColorF(), 0, nullptr,
                    1.0f);
   for (U32 i = 0; i < state.getZoneCount(); ++i)
      state.getZoneState(i).render = false;
   // The render transform takes the house into the camera's space.
   const bool outside = level.computeZoneVisibility(
       &state, 0, 0, 3, lookingAlongX(Point3F(-10, 5, 4)), Point3F(1, 1, 1), true, false, false);
   EXPECT_TRUE(outside);
   // Zones 1 and 2 go to states 3 and 4.
   std::vector<bool> flags;
   for (U32 i = 0; i < state.getZoneCount(); ++i)
      flags.push_back(state.getZoneState(i).render);
   EXPECT_EQ((std::vector<bool>{false, false, false, true, true, false}), flags);
   EXPECT_LT(state.getZoneState(3).frustum[1] - state.getZoneState(3).frustum[0], 0.03);
}

TEST(InteriorZones, ScopingReachesOutsideOnlyThroughTheDoor)
{
   const Interior& level = zoneHouse();
   struct Case
   {
      const char* what;
      S32 zone;
      Point3F point;
      std::vector<bool> visible;
   };
   const Case cases[] = {
       {"room 1", 1, {5, 5, 4}, {true, true, true}},
       {"room 2 in line with both doors", 2, {20, 5, 4}, {true, true, true}},
       {"room 2 out of line with the front door", 2, {20, 1.5f, 4}, {false, true, true}},
       {"outside in front of the door", 0, {-10, 5, 4}, {true, true, true}},
       {"outside at the back", 0, {30, 5, 4}, {true, false, false}},
       {"outside of every zone", -1, {50, 50, 50}, {true, true, true}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      bool visible[3] = {};
      EXPECT_EQ(c.visible[0], level.scopeZonesFromPoint(c.zone, c.point, visible));
      EXPECT_EQ(c.visible, std::vector<bool>(visible, visible + 3));
   }
}

TEST(InteriorZones, AFanOfMoreThan128PointsAddsNothing)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   ASSERT_TRUE(res);
   Interior& level = *res->getDetailLevel(0);
   // The front door's fan (portal 0) becomes 200 points.
   const Interior::TriFan door = level.mWindingIndices[level.mPortals[0].triFanStart];
   Interior::TriFan big;
   big.windingStart = level.mWindings.size();
   big.windingCount = 200;
   for (U32 i = 0; i < 200; ++i)
      level.mWindings.push_back(level.mWindings[door.windingStart + i % door.windingCount]);
   level.mWindingIndices[level.mPortals[0].triFanStart] = big;

   bool visible[3] = {};
   ConsoleCapture capture;
   EXPECT_FALSE(level.scopeZonesFromPoint(1, Point3F(5, 5, 4), visible));
   EXPECT_EQ((std::vector<bool>{false, true, true}), std::vector<bool>(visible, visible + 3));
   Vector<InteriorZoneState> states;
   EXPECT_TRUE(level.traverseZones(frustumAt(Point3F(-10, 5, 4)), 0, states));
   EXPECT_EQ((std::vector<bool>{true, false, false}), rendered(states));
   EXPECT_EQ((std::vector<std::string>{"Increase maxWindingPoints.", "Increase maxWindingPoints."}),
             capture.errors());
}

// Twelve zones joined pairwise in the door's plane, the camera on it: each
// traversal stops at its visit cap with one warning, having reached them all.
TEST(InteriorZones, ATangleOfPortalsStopsAtTheVisitCap)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("tangle.dif");
   ASSERT_TRUE(res);
   const Interior& level = *res->getDetailLevel(0);
   ASSERT_EQ(15u, level.mZones.size());
   const Point3F eye(0, 5, 4);
   const std::string warning = "Interior zone traversal stopped after " +
                               std::to_string(Interior::MaxZoneVisits) + " zone visits";

   ConsoleCapture capture;
   bool visible[15] = {};
   EXPECT_FALSE(level.scopeZonesFromPoint(3, eye, visible));
   Vector<InteriorZoneState> states;
   EXPECT_FALSE(level.traverseZones(frustumAt(eye), 3, states));
   for (U32 z = 0; z < 15; ++z)
   {
      EXPECT_EQ(z >= 3, visible[z]) << z;
      EXPECT_EQ(z >= 3, states[z].render) << z;
   }
   EXPECT_EQ((std::vector<std::string>{warning, warning}), capture.warnings());
}

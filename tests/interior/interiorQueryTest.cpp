// Point zones and ray casts on the two-room house (tools/difWriter.py's
// two_rooms: outside -> front door at x = 0 -> room 1 (x 0..10) -> doorways
// in the wall x 10..11 -> room 2 (x 11..21); rooms 10 high, walls, floor and
// roof 1 thick), and the fan order of a surface's points.
#include "interiorTestSupport.h"

#include "sim/container.h"

#include <cmath>

namespace
{
const Interior& houseLevel()
{
   static std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   EXPECT_TRUE(res);
   return *res->getDetailLevel(0);
}
} // namespace

TEST(InteriorQuery, PointsGiveTheirZones)
{
   struct Case
   {
      Point3F point;
      S32 zone;
   };
   const Case cases[] = {
       {{5, 5, 5}, 1},       // room 1
       {{16, 5, 5}, 2},      // room 2
       {{-5, 5, 5}, 0},      // outside
       {{5, 5, 30}, 0},      // above the roof
       {{-0.5f, 5, 4}, 0},   // in the front door, on its outside
       {{10.5f, 5, 4}, 1},   // in a doorway, part of room 1
       {{10.5f, 8, 5}, -1},  // in the wall between the rooms
       {{5, 5, -0.5f}, -1},  // in the floor
       // On the plane x = 11 the front side (room 2) wins, also where the
       // back side is wall.
       {{11, 5, 9}, 2},
       {{11, 5, 4}, 2},
   };
   const Interior& level = houseLevel();
   for (const Case& c : cases)
      EXPECT_EQ(c.zone, level.getZoneForPoint(c.point))
          << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(InteriorQuery, LeavesOfNoZoneAndSolidLeavesGiveMinusOne)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("noZone.dif");
   ASSERT_TRUE(res);
   const Interior& level = *res->getDetailLevel(0);
   EXPECT_EQ(-1, level.getZoneForPoint(Point3F(1, 0, 1)));  // leaf 0x0FFF
   EXPECT_EQ(1, level.getZoneForPoint(Point3F(-1, 0, 1)));  // zone 1
   EXPECT_EQ(-1, level.getZoneForPoint(Point3F(0, 0, -1))); // solid
}

TEST(InteriorQuery, ARayStartingInSolidHitsAtItsStart)
{
   const Interior& level = houseLevel();
   const Point3F start(10.5f, 8, 5), end(5, 5, 5);
   RayInfo info;
   ASSERT_TRUE(level.castRay(start, end, &info));
   EXPECT_EQ(start, info.point);
   EXPECT_EQ(0.0f, info.t);
   const Point3F away = start - end;
   const F32 length = std::sqrt(mDot(away, away));
   EXPECT_NEAR(away.x / length, info.normal.x, 1e-6f);
   EXPECT_NEAR(away.y / length, info.normal.y, 1e-6f);
   EXPECT_NEAR(away.z / length, info.normal.z, 1e-6f);
   EXPECT_EQ(-1, info.face);
   // A segment of no length.
   RayInfo still;
   ASSERT_TRUE(level.castRay(start, start, &still));
   EXPECT_EQ(Point3F(0, 0, 1), still.normal);
   EXPECT_EQ(0.0f, still.t);
}

TEST(InteriorQuery, RaysHitTheWallsWithTheirFaces)
{
   const Interior& level = houseLevel();
   // Room 1's faces are surfaces 6 to 11: x = 0, x = 10, y = 0, y = 10,
   // floor, roof; room 2's are 12 to 17.
   struct Case
   {
      Point3F start, end, point, normal;
      F32 t;
      S32 face;
   };
   const Case cases[] = {
       {{5, 5, 5}, {5, 5, -5}, {5, 5, 0}, {0, 0, 1}, 0.5f, 10},      // room 1's floor
       {{5, 5, 5}, {5, 5, 15}, {5, 5, 10}, {0, 0, -1}, 0.5f, 11},    // its roof
       {{16, 5, 5}, {16, -5, 5}, {16, 0, 5}, {0, 1, 0}, 0.5f, 14},   // room 2's wall y = 0
       {{5, 5, 9}, {15, 5, 9}, {10, 5, 9}, {-1, 0, 0}, 0.5f, 7},     // over the doorway
       {{-5, 5, 9}, {5, 5, 9}, {-1, 5, 9}, {-1, 0, 0}, 0.4f, 0},     // the house from outside
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.face);
      RayInfo info;
      ASSERT_TRUE(level.castRay(c.start, c.end, &info));
      EXPECT_EQ(c.point, info.point);
      EXPECT_EQ(c.normal, info.normal);
      EXPECT_FLOAT_EQ(c.t, info.t);
      EXPECT_EQ(c.face, info.face);
   }
}

TEST(InteriorQuery, RaysThroughOpeningsMissTheWalls)
{
   const Interior& level = houseLevel();
   RayInfo info;
   // Through the doorway at y 4..6 from room 1 into room 2.
   EXPECT_FALSE(level.castRay(Point3F(5, 5, 4), Point3F(15, 5, 4), &info));
   // In through the front door.
   EXPECT_FALSE(level.castRay(Point3F(-5, 5, 4), Point3F(5, 5, 4), &info));
   // Within one room.
   EXPECT_FALSE(level.castRay(Point3F(1, 1, 1), Point3F(9, 9, 9), &info));
}

TEST(InteriorQuery, FanPointsFollowTheFanOrderAndMask)
{
   Interior level;
   for (U32 i = 0; i < 5; ++i)
      level.mWindings.push_back(100 + i);
   Interior::Surface surface;
   surface.windingStart = 0;
   surface.windingCount = 5;
   surface.fanMask = 0x1F;
   level.mSurfaces.push_back(surface);
   U32 points[32], count = 0;
   level.getFanPoints(0, points, &count);
   EXPECT_EQ((std::vector<U32>{100, 101, 103, 104, 102}), std::vector<U32>(points, points + count));
   // Bit 2 (the third of the fan order, position 3) clear.
   level.mSurfaces[0].fanMask = 0x1B;
   level.getFanPoints(0, points, &count);
   EXPECT_EQ((std::vector<U32>{100, 101, 104, 102}), std::vector<U32>(points, points + count));
}

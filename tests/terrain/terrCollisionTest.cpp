// Terrain collision: heights, normals and 10,000 ray casts over several
// repetitions (holes only in the first) against the brute force of
// tests/fixtures/terrain/terrainReference.py; convexes and polygon lists
// for boxes (the height cut-off, holes and their solid copies, concave
// squares, the 100-column limit); the quadtree tracer against a walk over
// every leaf; the triangle-box test against clipping.
#include "terrainTestSupport.h"

#include "collision/concretePolyList.h"
#include "collision/convex.h"
#include "terrain/quadTreeTracer.h"
#include "terrain/terrCollision.h"

#include <cmath>
#include <functional>
#include <random>

namespace
{
// Runs that hole the first repetition: squares 300-339 and 1000-1299.
const char* const kHoleRuns = "300:40 1000:300";
const char* const kHoleField = "emptySquares = \"2621740 19661800\";";

class TerrainCollisionTest : public TerrainWorld
{
protected:
   // A block named Terrain on a file whose heights (grid units) come from fn.
   TerrainBlock* makeShaped(const std::function<U16(S32, S32)>& fn, const std::string& extra = "")
   {
      TerrainFile file;
      for (S32 y = 0; y < TerrainGrid::Size; ++y)
         for (S32 x = 0; x < TerrainGrid::Size; ++x)
            file.mHeightMap[TerrainGrid::index(x, y)] = fn(x, y);
      EXPECT_TRUE(file.writeFile("game/terrains/shaped.ter"));
      return makeBlock("game/terrains/shaped.ter", 8, extra);
   }

   // The world box of object-space x, y ranges and a z range.
   static Box3F worldBox(F32 x0, F32 y0, F32 z0, F32 x1, F32 y1, F32 z1)
   {
      return Box3F(x0 - 1024.0f, y0 - 1024.0f, z0, x1 - 1024.0f, y1 - 1024.0f, z1);
   }

   static std::vector<TerrainConvex*> workingConvexes(Convex& mover)
   {
      std::vector<TerrainConvex*> out;
      WorkingListEntry* head = mover.getWorkingList();
      for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
         out.push_back(static_cast<TerrainConvex*>(e->mConvex));
      return out;
   }
};

TEST_F(TerrainCollisionTest, HeightsAndNormalsAgreeWithTheReferenceAcrossRepetitions)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, kHoleField);
   ASSERT_TRUE(block);
   const auto rows = referenceRows(std::string("heights 11 3000 8 ") + kHoleRuns);
   ASSERT_EQ(3000u, rows.size());
   U32 holes = 0;
   for (const auto& row : rows)
   {
      F32 height = 0.0f;
      Point3F normal;
      const bool hit = block->getHeightAndNormal(Point2F(F32(row[0]), F32(row[1])), &normal,
                                                 &height, true);
      ASSERT_EQ(row[2] != 0, hit) << row[0] << " " << row[1];
      holes += !hit;
      if (!hit)
         continue;
      EXPECT_NEAR(row[3], height, 2e-3) << row[0] << " " << row[1];
      EXPECT_NEAR(row[4], normal.x, 1e-4);
      EXPECT_NEAR(row[5], normal.y, 1e-4);
      EXPECT_NEAR(row[6], normal.z, 1e-4);
   }
   EXPECT_GT(holes, 0u);
   // The block repeats: one repetition further on is the same height.
   F32 a = 0.0f, b = 0.0f;
   ASSERT_TRUE(block->getHeight(Point2F(1.0f, 3.5f), &a));
   ASSERT_TRUE(block->getHeight(Point2F(256 * 8 + 1.0f, 3.5f), &b));
   EXPECT_EQ(a, b);
}

TEST_F(TerrainCollisionTest, TenThousandRaysAgreeWithABruteForceWalkOverTheSquares)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, kHoleField);
   ASSERT_TRUE(block);
   const auto rows = referenceRows(std::string("rays 5 10000 8 ") + kHoleRuns);
   ASSERT_EQ(10000u, rows.size());
   U32 hits = 0;
   for (const auto& row : rows)
   {
      const Point3F start{F32(row[0]), F32(row[1]), F32(row[2])};
      const Point3F end{F32(row[3]), F32(row[4]), F32(row[5])};
      RayInfo info;
      const bool hit = block->castRay(start, end, &info);
      ASSERT_EQ(row[6] != 0, hit) << "ray " << row[0] << " " << row[1] << " " << row[2] << " "
                                  << row[3] << " " << row[4] << " " << row[5] << " t " << row[7]
                                  << " got " << info.t;
      if (!hit)
         continue;
      ++hits;
      EXPECT_EQ(block, info.object);
      // Hit points within a thousandth of a unit.
      const double length = (end - start).len();
      EXPECT_NEAR(row[7], info.t, 1e-3 / length + 1e-6);
      EXPECT_NEAR(row[8], info.normal.x, 1e-3);
      EXPECT_NEAR(row[9], info.normal.y, 1e-3);
      EXPECT_NEAR(row[10], info.normal.z, 1e-3);
   }
   EXPECT_GT(hits, 2000u);
   EXPECT_LT(hits, 9000u);
}

// The editor raises a point on the line between two 8 x 8 cells (the ray
// cast passes over the cells whose fitted plane the ray misses): after the
// refresh, rays through the squares on both sides of the point meet the new
// peak, slanted and along the axes, as they missed the ground before.
TEST_F(TerrainCollisionTest, RaysMeetAPeakTheEditorRaisedOnALineBetweenCells)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 8);
   ASSERT_TRUE(block);
   F32 lowest = 0.0f, highest = 0.0f;
   ASSERT_TRUE(block->getTerrainHeightRange(lowest, highest));
   ASSERT_LT(highest, 1000.0f);
   const F32 z = 1500.0f, s = 8.0f; // the ray's height; the square size
   struct Case
   {
      F32 x0, y0, x1, y1; // squares
   };
   const Case cases[] = {
       {39.5f, 41.2f, 39.9f, 42.8f}, {40.5f, 41.2f, 40.1f, 42.8f}, // left and right of x = 40
       {39.8f, 41.0f, 39.8f, 43.0f}, {40.2f, 43.0f, 40.2f, 41.0f}, // along y
       {38.0f, 41.9f, 39.9f, 41.9f}, {42.0f, 42.1f, 40.1f, 42.1f}, // along x
   };
   RayInfo info;
   for (const Case& c : cases)
      EXPECT_FALSE(block->castRay(Point3F(c.x0 * s, c.y0 * s, z), Point3F(c.x1 * s, c.y1 * s, z),
                                  &info))
          << c.x0 << " " << c.y0;
   block->setGridHeight(Point2I(40, 42), 2000.0f);
   block->refreshHeightRange(Point2I(40, 42), Point2I(40, 42));
   for (const Case& c : cases)
   {
      const Point3F start(c.x0 * s, c.y0 * s, z), end(c.x1 * s, c.y1 * s, z);
      ASSERT_TRUE(block->castRay(start, end, &info)) << c.x0 << " " << c.y0;
      // Where the ray meets the ground, the ground is at the ray's height.
      Point3F at = start + (end - start) * info.t;
      F32 ground = 0.0f;
      ASSERT_TRUE(block->getHeight(Point2F(at.x, at.y), &ground));
      EXPECT_NEAR(z, ground, 0.05f) << c.x0 << " " << c.y0;
   }
}

// Level rays through the corners of the 8 x 8 cells, at 45 degrees and
// at two squares across for one along, over flat ground with one raised
// cell on their line: the walk steps both ways at each corner, so it stays
// on the ray's cells and meets the raised cell's slope where the ground
// reaches the ray's height (the walk drifting one cell off the line at a
// corner misses it).
TEST_F(TerrainCollisionTest, RaysThroughTheCornersOfCoarseCellsMeetARaisedCellOnTheirLine)
{
   // Points 41 to 46 raised 100 units in x, and in y around 41 to 46 and
   // 73 to 78: the cells (5, 5) and (5, 9), 8 squares a side.
   auto raised = [](S32 v, S32 from) { return v > from && v < from + 7; };
   TerrainBlock* block = makeShaped([&](S32 x, S32 y) {
      return U16(raised(x, 40) && (raised(y, 40) || raised(y, 72)) ? 3200 : 0);
   });
   ASSERT_TRUE(block);
   const F32 s = 8.0f, z = 50.0f;
   struct Case
   {
      F32 x0, y0, x1, y1; // squares
      F32 hitX;           // where the ground reaches the ray, halfway up a slope
   };
   const Case cases[] = {
       {8, 8, 80, 80, 40.5f},   {80, 80, 8, 8, 46.5f},   // 45 degrees, both ways
       {8, 8, 56, 104, 40.5f},  {56, 104, 8, 8, 43.25f}, // two across for one along
   };
   for (const Case& c : cases)
   {
      const Point3F start(c.x0 * s, c.y0 * s, z), end(c.x1 * s, c.y1 * s, z);
      RayInfo info;
      ASSERT_TRUE(block->castRay(start, end, &info)) << c.x0 << " " << c.y0;
      const Point3F at = start + (end - start) * info.t;
      F32 ground = 0.0f;
      ASSERT_TRUE(block->getHeight(Point2F(at.x, at.y), &ground));
      EXPECT_NEAR(z, ground, 0.01f) << c.x0 << " " << c.y0;
      EXPECT_NEAR(c.hitX, at.x / s, 1e-3f) << c.x0 << " " << c.y0;
   }
}

// Rays near the top and the bottom of the terrain's whole height range
// (flat ground at 0 with one point raised to 100 units): a ray is turned
// away early only when it stays clearly above or below every height, so a
// level ray a hair below the peak's top still meets its slope, a falling
// ray or one rising from below the ground meets it, and rays above the peak
// or under the ground meet nothing.
TEST_F(TerrainCollisionTest, RaysNearTheTopAndBottomOfTheHeightRangeMeetTheGroundOnlyWhereTheyReachIt)
{
   TerrainBlock* block =
       makeShaped([](S32 x, S32 y) { return U16(x == 40 && y == 40 ? 3200 : 0); });
   ASSERT_TRUE(block);
   const F32 s = 8.0f;
   struct Case
   {
      F32 x0, z0, x1, z1; // squares along y = 40 (over the peak), world heights
      bool hits;
   };
   const Case cases[] = {
       {30, 99.95f, 50, 99.95f, true},   // level, a hair below the top
       {50, 99.95f, 30, 99.95f, true},   // the other way
       {30, 500.0f, 40.5f, 0.0f, true},  // falling from far above
       {30, -50.0f, 50, 150.0f, true},   // rising from below the ground
       {30, -5.0f, 50, 0.03f, true},     // rising to a hair above the ground
       {30, 100.1f, 50, 100.1f, false},  // a hair above the top
       {30, 500.0f, 50, 100.2f, false},  // falling, but never to the peak
       {30, -5.0f, 50, -0.01f, false},   // under the ground
   };
   for (const Case& c : cases)
   {
      const Point3F start(c.x0 * s, 40.0f * s, c.z0), end(c.x1 * s, 40.0f * s, c.z1);
      RayInfo info;
      ASSERT_EQ(c.hits, block->castRay(start, end, &info)) << c.x0 << " " << c.z0 << " " << c.z1;
      if (!c.hits)
         continue;
      // Where the ray meets the ground, the ground is at the ray's height.
      const Point3F at = start + (end - start) * info.t;
      F32 ground = 0.0f;
      ASSERT_TRUE(block->getHeight(Point2F(at.x, at.y), &ground));
      EXPECT_NEAR(at.z, ground, 0.01f) << c.x0 << " " << c.z0 << " " << c.z1;
   }
}

// Diagonal rays from grid points, through grid corners: the walk must hand
// the exact test only squares the ray crosses, with the ray's own interval
// over each, or it reports a crossing of a plane beyond its triangle (the
// first row) or misses the square that holds the hit (the others). The
// first hits come from a brute-force walk over every square.
TEST_F(TerrainCollisionTest, RaysThroughGridCornersFindTheFirstHit)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, kHoleField);
   ASSERT_TRUE(block);
   struct Case
   {
      Point3F start, end;
      F64 t;
   };
   const Case cases[] = {
       {{-888, -840, 0x1.63662cp+7f}, {-896, -848, 0x1.227872p+8f}, 0.451949513},
       {{-112, 1792, 0x1.b6d4cep+9f}, {-304, 1720, 0x1.27146ap+7f}, 0.656348358},
       {{-920, -3416, 0x1.9eef44p+8f}, {-1120, -3616, 0x1.38387ep+8f}, 0.292075895},
   };
   for (const Case& c : cases)
   {
      RayInfo info;
      ASSERT_TRUE(block->castRay(c.start, c.end, &info)) << c.start.x << " " << c.start.y;
      EXPECT_NEAR(c.t, info.t, 1e-5) << c.start.x << " " << c.start.y;
   }
}

TEST_F(TerrainCollisionTest, RaysStraightDownAndAcrossRepetitions)
{
   TerrainBlock* block = makeShaped([](S32, S32) { return U16(160); }, // 5 units
                                    "emptySquares = \"65546\";");      // square (10, 0)
   ASSERT_TRUE(block);
   RayInfo info;
   EXPECT_FALSE(block->castRay(Point3F(84, 4, 20), Point3F(84, 4, 0), &info)); // the hole
   EXPECT_FALSE(block->castRay(Point3F(3, 3, 10), Point3F(3, 3, 20), &info));  // t below 0
   EXPECT_TRUE(block->castRay(Point3F(3, 3, 20), Point3F(3, 3, 0), &info));
   EXPECT_FLOAT_EQ(0.75f, info.t);
   EXPECT_EQ(Point3F(0, 0, 1), info.normal);
   // Starts in the repetition left of the first and meets the ground in it.
   EXPECT_TRUE(block->castRay(Point3F(-100, 50, 15), Point3F(300, 50, -5), &info));
   EXPECT_FLOAT_EQ(0.5f, info.t);
   // The hole's copy one repetition over is solid.
   EXPECT_TRUE(block->castRay(Point3F(84 + 2048, 4, 20), Point3F(85 + 2048, 4, 0), &info));
   // The editor's cast lets the hole stop the ray.
   EXPECT_TRUE(block->castRayWithHoles(Point3F(84, 4, 20), Point3F(85, 4, 0), &info, true));
   // Through the container, in world space.
   RayInfo world;
   EXPECT_TRUE(gServerContainer.castRay(Point3F(-1021, -1021, 20), Point3F(-1021, -1021, 0),
                                        TerrainObjectType, &world));
   EXPECT_EQ(block, world.object);
   EXPECT_FLOAT_EQ(5.0f, world.point.z);
}

// Rays straight down and slanted ones follow the same holes: a hole of the
// first repetition lets both through (unless holes collide), its copies in
// every other repetition are solid like the squares around them, and the
// height query, unlike a ray, finds no ground in any copy of a hole.
TEST_F(TerrainCollisionTest, RaysStraightDownAndSlantedMeetTheSameHolesInEveryRepetition)
{
   TerrainBlock* block = makeShaped([](S32, S32) { return U16(160); }, // 5 units
                                    "emptySquares = \"65546\";");      // square (10, 0)
   ASSERT_TRUE(block);
   constexpr F32 B = 256 * 8; // one repetition
   struct Case
   {
      F32 x, y; // over the middle of a square, object space
      bool hole; // the square holes the ray
   };
   const Case cases[] = {
       {84, 4, true},           // the hole
       {76, 4, false},          // its neighbours
       {92, 4, false},
       {84, 12, false},
       {84 + B, 4, false},      // its copies, right, left, above, below, and diagonally
       {84 - B, 4, false},
       {84, 4 + B, false},
       {84, 4 - B, false},
       {84 - B, 4 - B, false},
       {84 + 3 * B, 4 - 2 * B, false},
       {76 + B, 4, false},      // a copy's neighbour
   };
   for (const Case& c : cases)
   {
      const Point3F from(c.x, c.y, 20);
      const Point3F down(c.x, c.y, 0);
      const Point3F slanted(c.x + 1, c.y + 0.5f, 0); // within the same square
      for (const Point3F& to : {down, slanted})
         for (const bool holesCollide : {false, true})
         {
            RayInfo info;
            const bool hit = block->castRayWithHoles(from, to, &info, holesCollide);
            ASSERT_EQ(holesCollide || !c.hole, hit)
                << c.x << " " << c.y << (to == down ? " down" : " slanted")
                << (holesCollide ? ", holes collide" : "");
            if (hit)
               EXPECT_NEAR(0.75f, info.t, 1e-5);
         }
      RayInfo info;
      EXPECT_EQ(!c.hole, block->castRay(from, down, &info)) << c.x << " " << c.y;
      // The height query is not a ray: every copy of a hole has no ground.
      F32 height = 0.0f;
      const bool copyOfHole = std::fmod(c.x + 8 * B, B) == 84 && std::fmod(c.y + 8 * B, B) == 4;
      EXPECT_EQ(!copyOfHole, block->getHeight(Point2F(c.x, c.y), &height)) << c.x << " " << c.y;
   }
}

// A ray running exactly along a grid line touches the squares on both
// sides. Along a line inside a repetition the walk takes the squares below
// the line (as it takes a point on a line to the cell below); along the
// line between two repetitions it takes the repetition above, the one that
// holds the ray. Holes in the first repetition's first and last columns and
// rows (first 10 squares of each) tell which side was taken.
TEST_F(TerrainCollisionTest, ARayAlongALineBetweenRepetitionsTakesTheRepetitionAbove)
{
   std::string runs = "655360 720640"; // rows 0 and 255, columns 0 to 9
   for (S32 y = 0; y < 10; ++y)
   {
      if (y > 0)
         runs += " " + std::to_string(65536 + y * 256); // column 0
      runs += " " + std::to_string(65536 + y * 256 + 255); // column 255
   }
   TerrainBlock* block =
       makeShaped([](S32, S32) { return U16(160); }, "emptySquares = \"" + runs + "\";");
   ASSERT_TRUE(block);
   struct Case
   {
      Point3F start, end;
      bool hit;
   };
   // Each ray falls from 20 to -5 and meets the ground (z 5) at t 0.6
   // unless its squares are holes.
   const Case cases[] = {
       {{0, 2, 20}, {0, 60, -5}, false},       // column 0 of the first repetition
       {{2048, 2, 20}, {2048, 60, -5}, true},  // column 0 of the next, not 255 of the first
       {{8, 2, 20}, {8, 60, -5}, false},       // the line x 8: column 0 below it
       {{2, 0, 20}, {60, 0, -5}, false},       // row 0 of the first repetition
       {{2, 2048, 20}, {60, 2048, -5}, true},  // row 0 of the next, not 255 of the first
       {{-2, 0, 20}, {-60, 0, -5}, true},      // the repetition to the left is solid
       {{0, 60, 20}, {0, 2, -5}, false},       // the same column walked the other way
   };
   for (const Case& c : cases)
   {
      RayInfo info;
      ASSERT_EQ(c.hit, block->castRay(c.start, c.end, &info))
          << c.start.x << " " << c.start.y << " to " << c.end.x << " " << c.end.y;
      if (c.hit)
         EXPECT_NEAR(0.6f, info.t, 1e-5);
      // Holes that collide stop every one of them.
      ASSERT_TRUE(block->castRayWithHoles(c.start, c.end, &info, true));
      EXPECT_NEAR(0.6f, info.t, 1e-5);
   }
}

// The cast works in units of one repetition, so a ray over a block of
// 8-unit squares and the same ray stretched three times over a block of
// 24-unit squares meet the ground at the same t (a power-of-two block size
// scales by its reciprocal, any other divides).
TEST_F(TerrainCollisionTest, TheSameRayOverALargerSquareSizeMeetsTheGroundAtTheSameT)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, kHoleField);
   ASSERT_TRUE(block);
   std::mt19937 random(24);
   std::uniform_int_distribution<S32> where(-3000, 3000), reach(-1500, 1500), z(-50, 600);
   struct Ray
   {
      Point3F start, end;
   };
   std::vector<Ray> rays;
   for (U32 i = 0; i < 400; ++i)
   {
      // Whole and half units: three times them is exact in single precision.
      const Point3F start(F32(where(random)) / 2, F32(where(random)), F32(z(random)));
      rays.push_back({start, Point3F(start.x + F32(reach(random)), start.y + F32(reach(random)) / 2,
                                     F32(z(random)))});
   }
   std::vector<std::pair<bool, F32>> small;
   for (const Ray& ray : rays)
   {
      RayInfo info;
      const bool hit = block->castRayWithHoles(ray.start, ray.end, &info, false);
      small.push_back({hit, hit ? info.t : -1.0f});
   }
   block->deleteObject();
   block = makeBlock(install("hills.ter"), 24, kHoleField);
   ASSERT_TRUE(block);
   U32 hits = 0;
   for (size_t i = 0; i < rays.size(); ++i)
   {
      const Ray& ray = rays[i];
      RayInfo info;
      const bool hit = block->castRayWithHoles(
          Point3F(ray.start.x * 3, ray.start.y * 3, ray.start.z),
          Point3F(ray.end.x * 3, ray.end.y * 3, ray.end.z), &info, false);
      ASSERT_EQ(small[i].first, hit) << i;
      hits += hit;
      if (hit)
         EXPECT_EQ(small[i].second, info.t) << i;
   }
   EXPECT_GT(hits, 40u);
   EXPECT_LT(hits, 360u);
}

// --- boxes ------------------------------------------------------------------------------------

TEST_F(TerrainCollisionTest, BoxesBelowTheCutOffFindNothing)
{
   ASSERT_TRUE(makeShaped([](S32, S32) { return U16(0); }));
   TerrainBlock* block = dynamic_cast<TerrainBlock*>(Sim::findObject("Terrain"));
   struct Case
   {
      F32 top;
      bool found;
   } cases[] = {{-0.6f, false}, {-0.4f, true}};
   for (const Case& c : cases)
   {
      Convex mover;
      const Box3F box = worldBox(1, 1, -2, 7, 7, c.top);
      block->collectConvexes(box, &mover);
      EXPECT_EQ(c.found, !workingConvexes(mover).empty()) << c.top;
      ConcretePolyList list;
      EXPECT_EQ(c.found, block->buildPolyList(&list, box, SphereF()));
      EXPECT_EQ(c.found ? 2 : 0, list.mPolyList.size()) << c.top;
   }
}

TEST_F(TerrainCollisionTest, HolesCountOnlyInTheFirstRepetition)
{
   TerrainBlock* block = makeShaped([](S32, S32) { return U16(64); },
                                    "emptySquares = \"68106\";"); // square (10, 10)
   ASSERT_TRUE(block);
   for (S32 repetition : {0, 1, -1})
   {
      const F32 shift = repetition * 2048.0f;
      Convex mover;
      block->collectConvexes(worldBox(81 + shift, 81, 0, 87 + shift, 87, 10), &mover);
      const auto convexes = workingConvexes(mover);
      ASSERT_EQ(repetition == 0 ? 0u : 1u, convexes.size()) << repetition;
      if (repetition != 0)
         EXPECT_EQ((U32(10 + repetition * 256) << 16) + 10, convexes[0]->squareId);
   }
}

TEST_F(TerrainCollisionTest, AConcaveSquareBecomesTwoConvexesThatKnowEachOther)
{
   // Square (20, 20) is split along its main diagonal; raising its corner
   // (21, 20) folds it into a valley.
   TerrainBlock* block =
       makeShaped([](S32 x, S32 y) { return U16(x == 21 && y == 20 ? 320 : 0); });
   ASSERT_TRUE(block);
   Convex mover;
   const Box3F box = worldBox(161, 161, -1, 167, 167, 20);
   block->collectConvexes(box, &mover);
   auto convexes = workingConvexes(mover);
   ASSERT_EQ(2u, convexes.size());
   EXPECT_EQ(convexes[0], convexes[1]->square);
   EXPECT_EQ(convexes[1], convexes[0]->square);
   EXPECT_NE(convexes[0]->halfA, convexes[1]->halfA);
   EXPECT_TRUE(convexes[0]->mainDiagonal);
   // The half holding corner 3 reaches it; the other stops at the diagonal.
   TerrainConvex* halfA = convexes[0]->halfA ? convexes[0] : convexes[1];
   TerrainConvex* other = halfA->square;
   EXPECT_EQ(Point3F(168, 160, 10), other->support(Point3F(1, -1, 0)));
   EXPECT_NE(Point3F(168, 160, 10), halfA->support(Point3F(1, -1, 0)));
   // A second call for the same box and list adds nothing.
   block->collectConvexes(box, &mover);
   EXPECT_EQ(2u, workingConvexes(mover).size());
   // A flat neighbour is one convex.
   Convex flatMover;
   block->collectConvexes(worldBox(161, 201, -1, 167, 207, 20), &flatMover);
   ASSERT_EQ(1u, workingConvexes(flatMover).size());
   EXPECT_EQ(nullptr, workingConvexes(flatMover)[0]->square);
   // Features: four vertices, three edges, two faces for a whole square.
   ConvexFeature feature;
   workingConvexes(flatMover)[0]->getFeatures(MatrixF(), Point3F(0, 0, -1), &feature);
   EXPECT_EQ(4, feature.mVertexList.size());
   EXPECT_EQ(3, feature.mEdgeList.size());
   EXPECT_EQ(2, feature.mFaceList.size());
   EXPECT_EQ(block, feature.object);
}

TEST_F(TerrainCollisionTest, APolygonListTakesTheFirstHundredColumnsAndSharesCorners)
{
   TerrainBlock* block = makeShaped([](S32 x, S32 y) { return U16((x * 7 + y * 3) % 50); });
   ASSERT_TRUE(block);
   ConcretePolyList list;
   ASSERT_TRUE(block->buildPolyList(&list, worldBox(4, 4, -1, 300 * 8 - 4, 3 * 8 - 4, 5),
                                    SphereF()));
   EXPECT_EQ(2 * 100 * 3, list.mPolyList.size());
   EXPECT_EQ(101 * 4, list.mVertexList.size());
   // Surface keys name the wrapped square and the triangle.
   EXPECT_EQ(2u * ((0u << 16) + 0u), list.mPolyList[0].surfaceKey);
   EXPECT_EQ(2u * ((0u << 16) + 0u) + 1, list.mPolyList[1].surfaceKey);
   EXPECT_EQ(block, list.mPolyList[0].object);
}

// --- the quadtree tracer -----------------------------------------------------------------------

// A depth-5 tree whose leaves hold horizontal slabs (terrainReference.py).
class SlabTracer : public QuadTreeTracer
{
public:
   explicit SlabTracer(U32 depth = 5) : QuadTreeTracer(depth) {}

   static F32 slab(S32 x, S32 y) { return F32((x * 7 + y * 13) % 17) / 17.0f; }

   std::vector<std::pair<S32, S32>> leafCalls;
   std::vector<F32> leafParameters;
   bool reachEverything = false; // every square's range spans all heights

protected:
   F32 range(U32 level, const Point2I& p, bool high) const
   {
      if (reachEverything)
         return high ? 1e9f : -1e9f;
      F32 result = high ? -1e9f : 1e9f;
      for (S32 y = p.y; y < p.y + (1 << level); ++y)
         for (S32 x = p.x; x < p.x + (1 << level); ++x)
            result = high ? std::max(result, slab(x, y)) : std::min(result, slab(x, y));
      return result;
   }
   F32 getSquareMin(U32 level, const Point2I& p) const override { return range(level, p, false); }
   F32 getSquareMax(U32 level, const Point2I& p) const override { return range(level, p, true); }
   bool castLeafRay(const Point2I& p, const Point3F& start, const Point3F& end, F32 t0, F32 t1,
                    RayInfo* info) override
   {
      leafCalls.push_back({p.x, p.y});
      leafParameters.push_back(t0);
      leafParameters.push_back(t1);
      if (start.z == end.z)
         return false;
      const F32 t = (slab(p.x, p.y) - start.z) / (end.z - start.z);
      const F32 leaves = F32(1 << (mTreeDepth - 1));
      const F32 x = (start.x + (end.x - start.x) * t) * leaves;
      const F32 y = (start.y + (end.y - start.y) * t) * leaves;
      if (t < 0 || t > 1 || x < p.x || x > p.x + 1 || y < p.y || y > p.y + 1)
         return false;
      info->t = t;
      info->face = p.y * 16 + p.x;
      return true;
   }
};

TEST_F(TerrainCollisionTest, TheQuadtreeTracersFirstHitIsTheNearestLeafHit)
{
   const auto rows = referenceRows("leaves 3 3000");
   ASSERT_EQ(3000u, rows.size());
   U32 hits = 0;
   for (const auto& row : rows)
   {
      SlabTracer tracer;
      RayInfo info;
      const bool hit = tracer.castRay(Point3F(F32(row[0]), F32(row[1]), F32(row[2])),
                                      Point3F(F32(row[3]), F32(row[4]), F32(row[5])), &info);
      ASSERT_EQ(row[6] != 0, hit) << row[0] << " " << row[1] << " " << row[2] << " " << row[3];
      if (!hit)
         continue;
      ++hits;
      EXPECT_NEAR(row[7], info.t, 1e-5);
      EXPECT_EQ(S32(row[9]) * 16 + S32(row[8]), info.face);
   }
   EXPECT_GT(hits, 500u);
}

TEST_F(TerrainCollisionTest, TheQuadtreeTracersWalkVisitsOnlyWhatTheRayCrosses)
{
   {
      SlabTracer tracer; // above every slab: no leaf is tested
      RayInfo info;
      EXPECT_FALSE(tracer.castRay(Point3F(0.1f, 0.1f, 1.5f), Point3F(0.9f, 0.8f, 1.1f), &info));
      EXPECT_TRUE(tracer.leafCalls.empty());
   }
   {
      SlabTracer tracer(1); // one leaf, the whole ray
      RayInfo info;
      tracer.castRay(Point3F(0.2f, 0.3f, 1.0f), Point3F(0.7f, 0.1f, -1.0f), &info);
      ASSERT_EQ(1u, tracer.leafCalls.size());
      EXPECT_EQ(std::make_pair(0, 0), tracer.leafCalls[0]);
      EXPECT_EQ((std::vector<F32>{0.0f, 1.0f}), tracer.leafParameters);
   }
   {
      SlabTracer tracer(2); // through the centre: the starting child, then the diagonal one
      tracer.reachEverything = true;
      RayInfo info;
      EXPECT_FALSE(tracer.castRay(Point3F(0.25f, 0.25f, 5.0f), Point3F(0.75f, 0.75f, 5.0f), &info));
      EXPECT_EQ((std::vector<std::pair<S32, S32>>{{0, 0}, {1, 1}}), tracer.leafCalls);
      EXPECT_EQ((std::vector<F32>{0.0f, 0.5f, 0.5f, 1.0f}), tracer.leafParameters);
   }
   {
      SlabTracer tracer(5); // straight down: one square per level
      RayInfo info;
      EXPECT_TRUE(tracer.castRay(Point3F(0.3f, 0.6f, 2.0f), Point3F(0.3f, 0.6f, -1.0f), &info));
      ASSERT_EQ(1u, tracer.leafCalls.size());
      EXPECT_EQ(std::make_pair(4, 9), tracer.leafCalls[0]);
   }
}

// --- triangle against box -----------------------------------------------------------------------

// Whether anything of the triangle is left after clipping it by the box's
// six planes (an independent answer to the overlap question).
bool clipOverlaps(const Point3F& c, const Point3F& h, std::vector<Point3D> poly)
{
   for (U32 axis = 0; axis < 3; ++axis)
      for (F64 sign : {1.0, -1.0})
      {
         const F64 limit = sign * c[axis] + h[axis];
         std::vector<Point3D> out;
         for (size_t i = 0; i < poly.size(); ++i)
         {
            const Point3D& a = poly[i];
            const Point3D& b = poly[(i + 1) % poly.size()];
            const F64 da = sign * (&a.x)[axis] - limit, db = sign * (&b.x)[axis] - limit;
            if (da <= 0)
               out.push_back(a);
            if ((da < 0) != (db < 0) && da != db)
            {
               const F64 t = da / (da - db);
               out.push_back(Point3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                     a.z + (b.z - a.z) * t));
            }
         }
         poly = out;
         if (poly.empty())
            return false;
      }
   return true;
}

TEST_F(TerrainCollisionTest, TriangleBoxOverlapAgreesWithClipping)
{
   std::mt19937 random(20261214);
   std::uniform_real_distribution<F32> coordinate(-3.0f, 3.0f), size(0.1f, 1.5f);
   U32 overlaps = 0;
   for (int i = 0; i < 20000; ++i)
   {
      const Point3F centre(coordinate(random), coordinate(random), coordinate(random));
      const Point3F half(size(random), size(random), size(random));
      Point3F v[3];
      for (Point3F& p : v)
         p.set(coordinate(random), coordinate(random), coordinate(random));
      const bool expected = clipOverlaps(
          centre, half, {Point3D(v[0].x, v[0].y, v[0].z), Point3D(v[1].x, v[1].y, v[1].z),
                         Point3D(v[2].x, v[2].y, v[2].z)});
      ASSERT_EQ(expected, triBoxOverlap(centre, half, v[0], v[1], v[2])) << "case " << i;
      overlaps += expected;
   }
   EXPECT_GT(overlaps, 2000u);
   EXPECT_LT(overlaps, 18000u);
}
} // namespace

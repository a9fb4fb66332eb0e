// The spatial container: bin ranges and wrap-around, the overflow bin, box
// queries, the bins a ray walks, ray casts against a brute-force search over
// seeded random boxes, the radius search and its script functions, the box
// test of containerBoxEmpty, the reference blocks and the report of objects
// left in a container that goes, and the order in which a vertical ray
// meets a crowded bin's objects.
#include "sceneTestSupport.h"

#include "console/console.h"
#include "console/sim.h"
#include "math/mMathFn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Boxes made in C++ and added to a container of the test's own.
class ContainerTest : public testing::Test
{
protected:
   void TearDown() override
   {
      for (auto& box : boxes)
         container.removeObject(box.get());
   }
   SceneBox* add(const Box3F& worldBox, U32 type = StaticObjectType)
   {
      auto box = std::make_unique<SceneBox>();
      box->setTypeMask(type);
      box->setObjBox(worldBox);
      container.addObject(box.get());
      boxes.push_back(std::move(box));
      return boxes.back().get();
   }
   std::vector<SceneObject*> find(const Box3F& box, U32 mask = ~0u)
   {
      Vector<SceneObject*> found;
      container.findObjects(box, mask, found);
      return std::vector<SceneObject*>(found.begin(), found.end());
   }
   std::set<U32> bins(const SceneObject* object)
   {
      Vector<U32> list;
      container.getObjectBins(object, list);
      return std::set<U32>(list.begin(), list.end());
   }

   Container container;
   std::vector<std::unique_ptr<SceneBox>> boxes;
};

TEST(ContainerBins, RangeOfAnAxis)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   struct Case
   {
      F32 min, max;
      U32 first, last;
   } cases[] = {
       {0, 0, 0, 0},
       {10, 70, 0, 1},
       {1000, 1030, 15, 16},
       {-10, 10, 15, 16},
       {-1024, -1024, 0, 0},
       {-0.001f, -0.001f, 15, 15},
       {-1e-9f, -1e-9f, 15, 15}, // -1e-9 + 1024 is 1024 in floats: taken as 1023.99
       {0, 960, 0, 15},
       {64, 1100, 1, 16},
       {100, 1059.9f, 1, 16},
       {1034, 1034, 0, 0},
       {1023.99f, 1023.99f, 15, 15},
       {1024, 1024, 0, 0},
       {-0.0f, -0.0f, 0, 0},
       {-100, -90, 14, 14},
       {nan, 5, 0, 15},
       {-inf, inf, 0, 15},
   };
   for (const Case& c : cases)
   {
      U32 first = 99, last = 99;
      Container::getBinRange(c.min, c.max, first, last);
      EXPECT_EQ(c.first, first) << c.min << " .. " << c.max;
      EXPECT_EQ(c.last, last) << c.min << " .. " << c.max;
   }
}

// Boxes 1024 apart share bins; a query finds only what it really overlaps.
TEST_F(ContainerTest, WrappedNeighboursAreFoundOnlyWhenTheyOverlap)
{
   SceneBox* far = add(Box3F(1030, 0, 0, 1038, 8, 8));
   EXPECT_EQ(bins(far), std::set<U32>{0});
   struct Case
   {
      Box3F query;
      bool found;
   } cases[] = {
       {Box3F(6, 0, 0, 14, 8, 8), false}, // same bin, 1024 away
       {Box3F(1030, 0, 0, 1038, 8, 8), true},
       {Box3F(1036, 4, 4, 1040, 6, 6), true},
       {Box3F(1038, 8, 8, 1050, 9, 9), true}, // touching counts
       {Box3F(1020, 0, 0, 1029.9f, 8, 8), false},
       {Box3F(-1000, 0, 0, 2000, 1, 1), true},  // wider than the repeat
       {Box3F(1030, 0, 9, 1038, 8, 12), false}, // above it
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.found, !find(c.query).empty())
          << c.query.minExtents.x << " " << c.query.maxExtents.x;
}

TEST_F(ContainerTest, LargeBoxesGoToTheOverflowBinAndAreFoundEverywhere)
{
   SceneBox* huge = add(Box3F(-1000, -1000, 0, 1000, 1000, 10), TerrainObjectType);
   SceneBox* wideOnly = add(Box3F(0, 0, 0, 959, 2000, 10));
   SceneBox* broken = add(Box3F(0, 0, 0, std::numeric_limits<F32>::quiet_NaN(), 1, 1));
   EXPECT_EQ(bins(huge), std::set<U32>{Container::OverflowBin});
   EXPECT_EQ(bins(broken), std::set<U32>{Container::OverflowBin});
   EXPECT_EQ(0u, bins(wideOnly).count(Container::OverflowBin));
   for (F32 x = -900; x < 1000; x += 137)
      for (F32 y = -900; y < 1000; y += 211)
      {
         auto found = find(Box3F(x, y, 1, x + 1, y + 1, 2), TerrainObjectType);
         EXPECT_EQ(std::vector<SceneObject*>{huge}, found) << x << " " << y;
      }
   EXPECT_TRUE(find(Box3F(0, 0, 1, 1, 1, 2), InteriorObjectType).empty());
   EXPECT_TRUE(find(Box3F(0, 0, 20, 1, 1, 30), TerrainObjectType).empty());
}

// 100 wide in x and 2000 in y: every row of its two x bins, no overflow.
TEST_F(ContainerTest, ATallNarrowBoxIsLinkedIntoEveryRow)
{
   SceneBox* tall = add(Box3F(10, 0, 0, 110, 2000, 10));
   std::set<U32> expected;
   for (U32 row = 0; row < 16; ++row)
      for (U32 column : {0u, 1u})
         expected.insert(row * 16 + column);
   EXPECT_EQ(expected, bins(tall));
   Vector<U32> list;
   container.getObjectBins(tall, list);
   EXPECT_EQ(32u, list.size());
}

TEST_F(ContainerTest, RaysWalkTheBinsTheyCross)
{
   add(Box3F(0, 0, 0, 1, 1, 1));
   RayInfo info;
   struct Case
   {
      Point3F start, end;
      U32 visits;
   } cases[] = {
       {{500, 500, 100}, {500, 500, -100}, 1}, // vertical
       {{10, 10, 0}, {200, 10, 0}, 4},         // along one row: x bins 0..3
       {{10, 10, 0}, {10, 300, 0}, 5},         // along one column
       {{10, 10, 0}, {10, 5000, 0}, 16},       // a column beyond the repeat
       // Slabs end at multiples of 64: -5..0 crosses two bins of column 15,
       // 0..5 one bin of column 0.
       {{-5, -5, 0}, {5, 5, 0}, 3},
   };
   for (const Case& c : cases)
   {
      container.castRay(c.start, c.end, ~0u, &info);
      EXPECT_EQ(c.visits, container.getLastRayBinVisits())
          << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y;
   }
}

// Two boxes in the same bin column 1024 apart: the walk meets the farther
// one first, the cast still answers the nearer.
TEST_F(ContainerTest, CastRayAnswersTheNearestAndCastRayAllEveryHit)
{
   SceneBox* low = add(Box3F(100, 0, 0, 110, 10, 10));
   SceneBox* high = add(Box3F(1124, 0, 0, 1134, 10, 10));
   RayInfo info;
   ASSERT_TRUE(container.castRay(Point3F(1200, 5, 5), Point3F(0, 5, 5), ~0u, &info));
   EXPECT_EQ(high, info.object);
   EXPECT_NEAR(1134.0f, info.point.x, 1e-3f);
   EXPECT_EQ(Point3F(1, 0, 0), info.normal);
   ASSERT_TRUE(container.castRay(Point3F(0, 5, 5), Point3F(1200, 5, 5), ~0u, &info));
   EXPECT_EQ(low, info.object);

   Vector<RayInfo> hits;
   ASSERT_TRUE(container.castRayAll(Point3F(1200, 5, 5), Point3F(0, 5, 5), ~0u, hits));
   ASSERT_EQ(2u, hits.size());
   std::set<SceneObject*> objects = {hits[0].object, hits[1].object};
   EXPECT_EQ((std::set<SceneObject*>{low, high}), objects);
   EXPECT_FALSE(container.castRayAll(Point3F(0, 50, 5), Point3F(1200, 50, 5), ~0u, hits));
   EXPECT_EQ(2u, hits.size());
}

TEST_F(ContainerTest, RaysFarFromTheOriginOrNotFiniteEnd)
{
   SceneBox* distant = add(Box3F(1e9f, 0, 0, 1e9f + 4096, 10, 10));
   SceneBox* huge = add(Box3F(-1e6f, -1e6f, -1, 1e6f, 1e6f, 0), TerrainObjectType);
   RayInfo info;
   EXPECT_TRUE(
       container.castRay(Point3F(1e9f - 1e6f, 5, 5), Point3F(1e9f + 1e6f, 5, 5), ~0u, &info));
   EXPECT_EQ(distant, info.object);
   EXPECT_LE(container.getLastRayBinVisits(), Container::BinCount);
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   EXPECT_FALSE(container.castRay(Point3F(nan, 0, 5), Point3F(10, 0, 5), TerrainObjectType, &info));
   EXPECT_TRUE(container.castRay(Point3F(0, 0, 5), Point3F(0, 0, -5), TerrainObjectType, &info));
   EXPECT_EQ(huge, info.object);
}

// --- against a brute-force search ----------------------------------------------------------------

// The nearest hit over every object of the container, tested the way the
// container tests them.
bool bruteForceCast(Container& container, const Point3F& start, const Point3F& end, U32 mask,
                    RayInfo* nearest, std::set<SceneObject*>* all)
{
   F32 best = 2.0f;
   for (SceneObject* object = container.getFirstObject(); object;
        object = container.getNextObject(object))
   {
      if (!(object->getType() & mask))
         continue;
      const Point3F& scale = object->getScale();
      Point3F s, e;
      object->getWorldTransform().mulPoint(start, s);
      object->getWorldTransform().mulPoint(end, e);
      s.set(s.x / scale.x, s.y / scale.y, s.z / scale.z);
      e.set(e.x / scale.x, e.y / scale.y, e.z / scale.z);
      RayInfo local;
      if (!object->castRay(s, e, &local))
         continue;
      all->insert(object);
      if (local.t < best)
      {
         *nearest = local;
         best = local.t;
      }
   }
   return best < 2.0f;
}

TEST_F(ContainerTest, CastRayMatchesABruteForceSearch)
{
   const U32 seed = std::random_device()();
   SCOPED_TRACE("seed " + std::to_string(seed));
   std::mt19937 random(seed);
   auto uniform = [&](F32 lo, F32 hi)
   { return std::uniform_real_distribution<F32>(lo, hi)(random); };

   for (U32 i = 0; i < 1500; ++i)
   {
      const bool huge = i % 50 == 0;
      const Point3F half(uniform(0.5f, huge ? 1500.0f : 60.0f),
                         uniform(0.5f, huge ? 1500.0f : 60.0f), uniform(0.5f, 20.0f));
      SceneBox* box = add(Box3F(-half, half), i % 3 ? StaticObjectType : PlayerObjectType);
      MatrixF transform(EulerF(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), uniform(0.0f, 6.28f)));
      transform.setPosition(Point3F(uniform(-3000, 3000), uniform(-3000, 3000), uniform(-40, 40)));
      container.removeObject(box);
      box->setScale(Point3F(uniform(0.5f, 2.0f), uniform(0.5f, 2.0f), uniform(0.5f, 2.0f)));
      box->setTransform(transform);
      container.addObject(box);
   }
   U32 hitCount = 0;
   for (U32 i = 0; i < 2000; ++i)
   {
      Point3F start(uniform(-3500, 3500), uniform(-3500, 3500), uniform(-60, 60));
      Point3F direction(uniform(-1, 1), uniform(-1, 1), uniform(-0.1f, 0.1f));
      if (i % 10 == 0)
         direction.set(0, 0, -1); // vertical
      if (i % 10 == 1)
         direction.set(1, 0, 0);
      const F32 length = i % 7 == 0 ? uniform(0, 8000) : uniform(0, 600);
      const Point3F end = start + direction * length;
      const U32 mask = i % 4 ? ~0u : U32(PlayerObjectType);

      RayInfo expected, actual;
      std::set<SceneObject*> expectedAll;
      const bool expectedHit = bruteForceCast(container, start, end, mask, &expected, &expectedAll);
      ASSERT_EQ(expectedHit, container.castRay(start, end, mask, &actual)) << "ray " << i;
      Vector<RayInfo> hits;
      container.castRayAll(start, end, mask, hits);
      std::set<SceneObject*> actualAll;
      for (const RayInfo& hit : hits)
         actualAll.insert(hit.object);
      EXPECT_EQ(expectedAll, actualAll) << "ray " << i;
      if (!expectedHit)
         continue;
      ++hitCount;
      EXPECT_EQ(expected.t, actual.t) << "ray " << i;
      EXPECT_TRUE(expected.object == actual.object || expected.t == actual.t) << "ray " << i;
      const Point3F point = start + (end - start) * actual.t;
      EXPECT_EQ(point, actual.point) << "ray " << i;
   }
   EXPECT_GT(hitCount, 100u); // the rays do meet boxes
}

// A crowd of small boxes (some moved after they were binned, so that their
// boxes left their bins, some rebinned), a few wide ones and boxes on cell
// and bin edges, around the 1024 wrap: a vertical ray tests the objects of
// its bin whose boxes hold its point, in the bin's order, after the overflow
// bin's; castRay answers the first of the nearest.
TEST_F(ContainerTest, VerticalRaysTestTheirBinsObjectsInTheBinsOrder)
{
   const U32 seed = std::random_device()();
   SCOPED_TRACE("seed " + std::to_string(seed));
   std::mt19937 random(seed);
   auto uniform = [&](F32 lo, F32 hi) { return std::uniform_real_distribution<F32>(lo, hi)(random); };
   auto around = [&] { return Point3F(uniform(-70, 70), uniform(-70, 70), 0); };

   add(Box3F(-2000, -2000, -50, 2000, 2000, -49)); // overflow
   for (U32 i = 0; i < 1200; ++i)
   {
      const F32 half = i % 40 == 0 ? uniform(2, 40) : uniform(0.2f, 1.2f);
      const Point3F at = i % 97 == 0 ? Point3F(F32(i % 5) * 4, 64, 0) : around(); // on edges
      SceneBox* box = add(Box3F(at - Point3F(half, half, 1), at + Point3F(half, half, 3)),
                          i % 3 ? StaticObjectType : PlayerObjectType);
      MatrixF moved;
      moved.setPosition(i % 4 == 0 ? Point3F(uniform(-3, 3), uniform(-3, 3), 0) : Point3F(0, 0, 0));
      box->setTransform(moved); // stays in its bins
      if (i % 4 == 1)
      {
         container.removeObject(box);
         box->setTransform(MatrixF());
         container.addObject(box);
      }
   }
   U32 hits = 0;
   for (U32 i = 0; i < 3000; ++i)
   {
      const Point3F point = i % 50 == 0 ? Point3F(F32(i % 9) * 2, 64, 0) : around();
      const Point3F start(point.x, point.y, 100), end(point.x, point.y, -100);
      const U32 mask = i % 5 ? ~0u : U32(PlayerObjectType);
      std::vector<SceneObject*> expected;
      U32 firstX, lastX, firstY, lastY;
      Container::getBinRange(point.x, point.x, firstX, lastX);
      Container::getBinRange(point.y, point.y, firstY, lastY);
      for (U32 bin : {Container::OverflowBin, firstY * 16 + firstX})
      {
         Vector<SceneObject*> objects;
         container.getBinObjects(bin, objects);
         for (SceneObject* object : objects)
         {
            const Box3F& box = object->getWorldBox();
            const bool holds = box.minExtents.x <= point.x && point.x <= box.maxExtents.x &&
                               box.minExtents.y <= point.y && point.y <= box.maxExtents.y;
            if ((bin == Container::OverflowBin || holds) && (object->getType() & mask))
               expected.push_back(object);
         }
      }
      Vector<RayInfo> all;
      container.castRayAll(start, end, mask, all);
      ASSERT_EQ(expected.size(), all.size()) << "ray " << i;
      for (U32 k = 0; k < all.size(); ++k)
         EXPECT_EQ(expected[k], all[k].object) << "ray " << i << " hit " << k;
      RayInfo nearest;
      ASSERT_EQ(!all.empty(), container.castRay(start, end, mask, &nearest)) << "ray " << i;
      if (all.empty())
         continue;
      hits += all.size();
      const RayInfo* first = &all[0];
      for (const RayInfo& hit : all)
         if (hit.t < first->t)
            first = &hit;
      EXPECT_EQ(first->object, nearest.object) << "ray " << i;
   }
   EXPECT_GT(hits, 3000u); // the crowd is met
}

// A box that walks in small steps keeps its references while it stays
// within their margin and has them renewed once it leaves it; queries and
// rays answer for where its world box is at every step, never for the
// margin around it.
TEST_F(ContainerTest, ABoxWalkingInSmallStepsIsFoundWhereItIs)
{
   SceneBox* walker = add(Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2));
   const F32 margin = Container::RefBoxMargin;
   const F32 steps[] = {0.1f, 0.2f, 0.3f, 0.45f, 0.7f, 1.2f, 1.25f, 3.0f, 2.9f, 0.2f};
   for (F32 x : steps)
   {
      MatrixF at;
      at.setPosition(Point3F(10 + x, 10, 0));
      walker->setTransform(at);
      const Box3F& box = walker->getWorldBox();
      SCOPED_TRACE("at x " + std::to_string(10 + x));
      const F32 gap = margin * 0.5f;
      const struct
      {
         Box3F query;
         bool found;
         bool rayHits; // a vertical ray through the query's point
      } cases[] = {
          {Box3F(box.maxExtents.x + gap, 10, 1, box.maxExtents.x + gap, 10, 1), false, false},
          {Box3F(box.minExtents.x - gap, 10, 1, box.minExtents.x - gap, 10, 1), false, false},
          {Box3F(box.maxExtents.x - gap, 10, 1, box.maxExtents.x - gap, 10, 1), true, true},
          {Box3F(box.minExtents.x + gap, 10, 1, box.minExtents.x + gap, 10, 1), true, true},
          {Box3F(10 + x, 10, box.maxExtents.z + gap, 10 + x, 10, box.maxExtents.z + gap), false, true},
      };
      for (const auto& c : cases)
      {
         const Point3F& p = c.query.minExtents;
         EXPECT_EQ(c.found, !find(c.query).empty()) << "query at " << p.x << " " << p.z;
         RayInfo hit;
         EXPECT_EQ(c.rayHits, container.castRay(Point3F(p.x, p.y, 50), Point3F(p.x, p.y, -50), ~0u, &hit))
             << "vertical ray at " << p.x;
      }
   }
}

// --- membership ------------------------------------------------------------------------------

TEST_F(ContainerTest, ReferencesComeFromBlocksOf4096AndAreReused)
{
   // A container makes its first block when it first bins an object.
   EXPECT_EQ(0u, container.getRefBlockCount());
   add(Box3F(10, 10, 0, 20, 20, 1));
   EXPECT_EQ(1u, container.getRefBlockCount());
   container.removeObject(boxes.back().get());
   boxes.pop_back();
   // 300 boxes of 4 x 4 bins: 4800 references.
   for (U32 i = 0; i < 300; ++i)
      add(Box3F(F32(i % 16) * 64 + 10, 10, 0, F32(i % 16) * 64 + 200, 200, 1));
   EXPECT_EQ(2u, container.getRefBlockCount());
   for (auto& box : boxes)
      container.removeObject(box.get());
   EXPECT_EQ(nullptr, container.getFirstObject());
   for (auto& box : boxes)
      container.addObject(box.get());
   EXPECT_EQ(2u, container.getRefBlockCount());
   EXPECT_EQ(300u, find(Box3F(-5000, -5000, -5, 5000, 5000, 5)).size());
}

TEST_F(ContainerTest, MovedObjectsAreRebinnedInTheirSceneGraph)
{
   TestSceneGraphs graphs;
   Con::evaluate("new SceneBox(Mover) { box = \"-1 -1 -1 1 1 1\"; position = \"10 10 0\"; };");
   auto* mover = dynamic_cast<SceneObject*>(Sim::findObject("Mover"));
   ASSERT_TRUE(mover);
   EXPECT_EQ(gServerSceneGraph, mover->getSceneManager());
   EXPECT_EQ(1u, mover->getZoneCount());
   Vector<U32> list;
   gServerContainer.getObjectBins(mover, list);
   EXPECT_EQ(1u, list.size());
   EXPECT_EQ(0u, list[0]);
   mover->setPosition(Point3F(300, 700, 0));
   gServerContainer.getObjectBins(mover, list);
   ASSERT_EQ(1u, list.size());
   EXPECT_EQ(10u * 16 + 4, list[0]);
   mover->deleteObject();
}

TEST(ContainerLife, AContainerThatGoesReportsAndLetsGoOfItsObjects)
{
   SceneBox box;
   box.setObjBox(Box3F(0, 0, 0, 1, 1, 1));
   {
      Container container;
      container.addObject(&box);
      testing::internal::CaptureStderr();
   }
   const std::string report = testing::internal::GetCapturedStderr();
   EXPECT_NE(std::string::npos, report.find("Error, a SceneBox (")) << report;
   EXPECT_NE(std::string::npos, report.find(") isn't properly out of the bins!")) << report;
   EXPECT_EQ(nullptr, box.getContainer());
}

// --- radius search and the script functions --------------------------------------------------

class ContainerScript : public testing::Test
{
protected:
   void SetUp() override
   {
      Con::evaluate("new SceneBox(Near) { box = \"-1 -1 -1 1 1 1\"; position = \"3 0 0\"; };"
                    "new SceneBox(Mid) { box = \"-2 -2 -2 2 2 2\"; position = \"0 8 0\"; };"
                    "new SceneBox(Far) { box = \"-1 -1 -1 1 1 1\"; position = \"0 0 30\"; };"
                    "new SceneBox(Other) { box = \"-1 -1 -1 1 1 1\"; position = \"1 1 0\"; };");
      dynamic_cast<SceneBox*>(Sim::findObject("Other"))->setTypeMask(TriggerObjectType);
   }
   void TearDown() override
   {
      for (const char* name : {"Near", "Mid", "Far", "Other"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      gServerContainer.clearSearchList();
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   static std::string id(const char* name)
   {
      return std::to_string(Sim::findObject(name)->getId());
   }
};

TEST_F(ContainerScript, RadiusSearchListsNearestFirstAndEndsWithZeros)
{
   eval("initContainerRadiusSearch(\"0 0 0\", 10, 1);");
   EXPECT_EQ("0", eval("return containerSearchCurrDist();")); // before the first
   EXPECT_EQ(id("Near"), eval("return containerSearchNext();"));
   EXPECT_EQ("3", eval("return containerSearchCurrDist();"));
   EXPECT_EQ("1", eval("return containerSearchCurrRadiusDist();")); // 3 less its extent 2
   EXPECT_EQ(id("Mid"), eval("return containerSearchNext();"));
   EXPECT_EQ("8", eval("return containerSearchCurrDist();"));
   EXPECT_EQ("4", eval("return containerSearchCurrRadiusDist();"));
   EXPECT_EQ("0", eval("return containerSearchNext();"));
   EXPECT_EQ("0", eval("return containerSearchNext();"));
   EXPECT_EQ("0", eval("return containerSearchCurrDist();"));

   // A deleted object is skipped.
   eval("initContainerRadiusSearch(\"0 0 0\", 40, 1); Mid.delete();");
   EXPECT_EQ(id("Near"), eval("return containerSearchNext();"));
   EXPECT_EQ(id("Far"), eval("return containerSearchNext();"));
   EXPECT_EQ("0", eval("return containerSearchNext();"));
}

TEST_F(ContainerScript, RadiusSearchBoundaries)
{
   struct Case
   {
      const char* search;
      std::vector<std::string> found;
   } cases[] = {
       {"\"3 0 0\", 0, 1", {}}, // radius 0 finds nothing, not even a box around it
       {"\"0 0 0\", 2, 1", {}}, // Near's face is exactly 2 away
       {"\"0 0 0\", 2.001, 1", {"Near"}}, {"\"0 0 0\", 10, 32", {"Other"}}, // by type
       {"\"500 500 500\", 10, -1", {}},
   };
   for (const Case& c : cases)
   {
      eval(std::string("initContainerRadiusSearch(") + c.search + ");");
      std::vector<std::string> found;
      for (std::string next; (next = eval("return containerSearchNext();")) != "0";)
         found.push_back(next);
      std::vector<std::string> expected;
      for (const std::string& name : c.found)
         expected.push_back(id(name.c_str()));
      EXPECT_EQ(expected, found) << c.search;
   }
}

// The box is empty unless some polygon of a selected object lies inside it.
TEST_F(ContainerScript, ContainerBoxEmptyLooksForPolygonsInsideTheBox)
{
   struct Case
   {
      const char* args;
      const char* empty;
   } cases[] = {
       {"1, \"3 0 0\", 0.5", "1"},   // inside Near: its faces are all outside
       {"1, \"3 0 0\", 1.5", "0"},   // around Near
       {"1, \"4.5 0 0\", 0.6", "0"}, // reaches in through Near's +x face
       {"1, \"5 0 0\", 0.5", "1"},
       {"1, \"3 0 0\", 4, 0.5, 0.5", "0"}, // a bar through two faces, no corner inside
       {"1, \"0 0 20\", 12, 0.5", "0"},    // z radius 12 reaches Far
       {"1, \"0 0 20\", 12, 0.5, 0.5", "1"},
       {"1, \"0 0 15\", 2, 2, 1", "1"},
       {"2, \"3 0 0\", 1.5", "1"}, // type not selected
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.empty, eval(std::string("return containerBoxEmpty(") + c.args + ");")) << c.args;
}
} // namespace

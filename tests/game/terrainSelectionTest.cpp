// The hashed selection against a std::map under random adds, removals and
// look-ups (positions crowded into a small range so that chains grow), and
// the rules of add and setInfo.
#include "editor/terrainSelection.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace
{
GridInfo recordAt(S32 x, S32 y, F32 height)
{
   GridInfo info;
   info.gridPos.set(x, y);
   info.height = height;
   return info;
}
} // namespace

TEST(TerrainSelection, RandomAddsRemovalsAndLookupsAgreeWithAMap)
{
   const U32 seed = std::random_device()();
   SCOPED_TRACE(testing::Message() << "seed " << seed);
   std::mt19937 random(seed);
   std::uniform_int_distribution<S32> coordinate(-40, 40);
   std::uniform_int_distribution<S32> operation(0, 2);
   Selection selection;
   std::map<std::pair<S32, S32>, F32> reference;
   for (U32 step = 0; step < 20000; ++step)
   {
      const S32 x = coordinate(random), y = coordinate(random);
      const auto key = std::make_pair(x, y);
      const bool present = reference.count(key) != 0;
      switch (operation(random))
      {
      case 0:
         ASSERT_EQ(!present, selection.add(recordAt(x, y, F32(step)))) << x << " " << y;
         reference.emplace(key, F32(step));
         break;
      case 1:
         ASSERT_EQ(present, selection.remove(Point2I(x, y))) << x << " " << y;
         reference.erase(key);
         break;
      default:
      {
         GridInfo found;
         ASSERT_EQ(present, selection.getInfo(Point2I(x, y), found)) << x << " " << y;
         if (present)
            ASSERT_EQ(reference[key], found.height);
      }
      }
      ASSERT_EQ(reference.size(), selection.size());
   }
   // Every remaining record is found at its own slot.
   for (U32 i = 0; i < selection.size(); ++i)
      EXPECT_EQ(S32(i), selection.lookup(selection[i].gridPos));
   for (const auto& [key, height] : reference)
   {
      GridInfo found;
      ASSERT_TRUE(selection.getInfo(Point2I(key.first, key.second), found));
      EXPECT_EQ(height, found.height);
   }
}

TEST(TerrainSelection, AddKeepsTheFirstRecordAndSetInfoKeepsTheChain)
{
   Selection selection;
   ASSERT_TRUE(selection.add(recordAt(3, 4, 1.0f)));
   ASSERT_TRUE(selection.add(recordAt(-1, 5, 2.0f)));
   ASSERT_TRUE(selection.add(recordAt(255, 5, 3.0f))); // the same square, another record
   EXPECT_FALSE(selection.add(recordAt(3, 4, 9.0f)));
   GridInfo found;
   ASSERT_TRUE(selection.getInfo(Point2I(3, 4), found));
   EXPECT_EQ(1.0f, found.height);
   EXPECT_FLOAT_EQ(2.0f, selection.getAvgHeight());

   GridInfo changed = recordAt(-1, 5, 7.0f);
   changed.hashNext = 1234; // links of a foreign selection are not taken over
   changed.hashPrev = 1234;
   ASSERT_TRUE(selection.setInfo(changed));
   EXPECT_FALSE(selection.setInfo(recordAt(8, 8, 0.0f)));
   for (const Point2I& p : {Point2I(3, 4), Point2I(-1, 5), Point2I(255, 5)})
      EXPECT_NE(-1, selection.lookup(p)) << p.x;
   ASSERT_TRUE(selection.getInfo(Point2I(-1, 5), found));
   EXPECT_EQ(7.0f, found.height);

   // A copy stands alone; reset empties the original.
   Selection copy = selection;
   selection.reset();
   EXPECT_EQ(0u, selection.size());
   EXPECT_EQ(-1, selection.lookup(Point2I(3, 4)));
   EXPECT_EQ(0.0f, selection.getAvgHeight());
   EXPECT_EQ(3u, copy.size());
   EXPECT_NE(-1, copy.lookup(Point2I(255, 5)));
}

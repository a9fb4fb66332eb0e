/*
 * Checks how the growing array rounds, keeps and gives back its storage, and what it does with
 * elements on erase, insert and append. The raw storage function is driven directly with its
 * capacity, count and block, and the container is then tested through its own calls. The cases
 * share no state, so they may run in any order.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

#include <string>

TEST(ResizeVectorStorage, RoundsCapacityToSixteenAndFreesAtZero)
{
   struct Case
   {
      U32 newCount, capacity;
   } cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 48}};
   for (const Case& c : cases)
   {
      U32 capacity = 0, count = 0;
      void* block = nullptr;
      EXPECT_TRUE(resizeVectorStorage(capacity, count, block, c.newCount, 4));
      EXPECT_EQ(c.capacity, capacity) << "newCount " << c.newCount;
      EXPECT_EQ(c.newCount, count);
      EXPECT_NE(nullptr, block);
      // Has to stay in each round: it releases this round's block before the next one starts from
      // a null pointer.
      resizeVectorStorage(capacity, count, block, 0, 4);
      EXPECT_EQ(nullptr, block);
      EXPECT_EQ(0u, capacity);
      EXPECT_EQ(0u, count);
   }
}

TEST(Vector, GrowsInStepsOfSixteen)
{
   Vector<S32> v;
   for (S32 i = 0; i < 16; ++i)
      v.push_back(i);
   EXPECT_EQ(16u, v.capacity());
   v.push_back(16);
   EXPECT_EQ(32u, v.capacity());
   v.setSize(20);
   EXPECT_EQ(32u, v.capacity()) << "setSize grows only past the capacity";
   v.compact();
   EXPECT_EQ(32u, v.capacity());
   v.setSize(3);
   // Three elements fit in one step of sixteen, while the twenty before still needed two.
   v.compact();
   EXPECT_EQ(16u, v.capacity());
}

TEST(Vector, EraseKeepsOrderAndInsertShifts)
{
   Vector<std::string> v{"a", "b", "c", "d"};
   v.erase(1u);
   ASSERT_EQ(3u, v.size());
   EXPECT_EQ("a", v[0]);
   EXPECT_EQ("c", v[1]);
   EXPECT_EQ("d", v[2]);
   v.insert(1, "x");
   EXPECT_EQ("x", v[1]);
   EXPECT_EQ("c", v[2]);
   v.erase_fast(0);
   // The last element, d, fills the hole at index 0, where erase would have moved the others down.
   EXPECT_EQ("d", v[0]);
   EXPECT_EQ(3u, v.size());
}

TEST(Vector, AppendingOwnElementToAFullVectorCopiesItBeforeGrowing)
{
   // The argument refers into the storage that growing reallocates.
   Vector<S32> numbers;
   for (S32 i = 0; i < 16; ++i)
      numbers.push_back(100 + i);
   numbers.push_back(numbers[3]);
   EXPECT_EQ(32u, numbers.capacity());
   EXPECT_EQ(103, numbers[16]);

   Vector<std::string> texts;
   for (S32 i = 0; i < 16; ++i)
      texts.push_back("text " + std::to_string(i));
   texts.push_back(texts[5]);
   EXPECT_EQ("text 5", texts[16]);
   EXPECT_EQ("text 5", texts[5]);
}

TEST(Vector, CapacityNeverWrapsBelowTheCount)
{
   // U32_MAX - 15 is the largest multiple of 16 a U32 holds; rounding anything above it up would
   // wrap to 0.
   EXPECT_EQ(U32_MAX - 15, vectorCapacityFor(U32_MAX - 15));
   for (U32 n : {U32_MAX - 14, U32_MAX - 1, U32_MAX})
      EXPECT_GE(vectorCapacityFor(n), n) << "n = " << n;
}

/*
 * Checks FrameTemp as a 64-byte stack of temporary memory: alloc moves a shared top upwards and a
 * Mark puts it back when its scope ends. The state is static, so the fixture rebuilds it around
 * each test.
 */
#include "core/frameTemp.h"

#include <gtest/gtest.h>

namespace
{
class FrameTempTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      FrameTemp::shutdown();
      FrameTemp::init(64);
   }
   void TearDown() override { FrameTemp::shutdown(); }
};
} // namespace

TEST_F(FrameTempTest, TakesRoundedPiecesAndTheMarkGivesThemBack)
{
   ASSERT_EQ(0u, FrameTemp::getTop());
   {
      FrameTemp::Mark mark;
      U8* a = static_cast<U8*>(FrameTemp::alloc(5));
      U8* b = static_cast<U8*>(FrameTemp::alloc(1));
      ASSERT_NE(nullptr, a);
      // 5 bytes round up to 8 and 1 to 4, which puts the top at 12.
      EXPECT_EQ(a + 8, b);
      EXPECT_EQ(12u, FrameTemp::getTop());
   }
   EXPECT_EQ(0u, FrameTemp::getTop());
}

TEST_F(FrameTempTest, TakingMoreThanTheBufferHoldsIsRefused)
{
   ASSERT_NE(nullptr, FrameTemp::alloc(60));
   EXPECT_EQ(nullptr, FrameTemp::alloc(8)) << "only 4 bytes are left";
   EXPECT_EQ(60u, FrameTemp::getTop()) << "a refused request takes nothing";
   EXPECT_EQ(nullptr, FrameTemp::alloc(0xFFFFFFFFu)) << "a size that wraps when rounded";
   EXPECT_NE(nullptr, FrameTemp::alloc(4));
   EXPECT_EQ(64u, FrameTemp::getTop());
}

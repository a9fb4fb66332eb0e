/*
 * Checks the cache that keeps released memory blocks for reuse: how sizes are rounded to classes,
 * which requests get a kept block, how much is kept, and what changes between threads or while the
 * cache is off. The tests run on a fixture that empties the cache first, because they compare
 * cachedBytes with exact totals. That total covers only the calling thread. Each release passes a
 * size of the block's own class, since the cache is told the size by its caller.
 */
#include "core/blockCache.h"

#include "platform/platformThread.h"
#include "../threadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
// Starts each test with the cache on and nothing kept, so that what a test
// sees is its own; the cache is left as it was found.
class BlockCacheTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Read before the cache is switched on; otherwise TearDown would restore the wrong setting.
      mWasEnabled = BlockCache::isEnabled();
      BlockCache::setEnabled(true);
      BlockCache::trim();
   }
   void TearDown() override
   {
      BlockCache::trim();
      BlockCache::setEnabled(mWasEnabled);
   }
   bool mWasEnabled = false;
};
} // namespace

TEST_F(BlockCacheTest, SizesRoundUpToTheirClass)
{
   // Up to 512 bytes sizes round up to a multiple of 16, and a request for 0 still gets the
   // smallest block. Above that a block has exactly the size asked for.
   struct Case
   {
      size_t asked;
      size_t block;
   } cases[] = {{0, 16},   {1, 16},   {16, 16},  {17, 32},  {40, 48},
                {511, 512}, {512, 512}, {513, 513}, {4000, 4000}};
   for (const Case& c : cases)
      EXPECT_EQ(c.block, BlockCache::blockSize(c.asked)) << "asked " << c.asked;
}

TEST_F(BlockCacheTest, AReleasedBlockServesTheNextRequestOfItsClass)
{
   void* first = BlockCache::allocate(40);
   // Fills all 48 bytes of the class, not just the 40 asked for, since the whole block belongs to
   // the caller.
   std::memset(first, 0x5A, BlockCache::blockSize(40));
   BlockCache::release(first, 40);
   EXPECT_EQ(48u, BlockCache::cachedBytes());
   // Another size of the same class (33..48) takes the same block.
   EXPECT_EQ(first, BlockCache::allocate(48));
   EXPECT_EQ(0u, BlockCache::cachedBytes());
   BlockCache::release(first, 48);
}

TEST_F(BlockCacheTest, ClassesDoNotShareBlocks)
{
   void* small = BlockCache::allocate(16);
   BlockCache::release(small, 16);
   void* larger = BlockCache::allocate(64);
   EXPECT_NE(small, larger);
   std::memset(larger, 0x11, 64);
   EXPECT_EQ(16u, BlockCache::cachedBytes()) << "the small block stays kept";
   BlockCache::release(larger, 64);
   EXPECT_EQ(80u, BlockCache::cachedBytes());
}

TEST_F(BlockCacheTest, NeverHandsOutALiveBlock)
{
   // Blocks made, a third given back, more made: no block is handed out
   // twice while it is held, and every held block keeps its own contents.
   struct Held
   {
      U8* block;
      size_t size;
      U8 tag;
   };
   std::vector<Held> live;
   U8 nextTag = 0;
   for (U32 round = 0; round < 4; ++round)
   {
      for (U32 i = 0; i < 200; ++i)
      {
         // Sizes 24, 40, 56, 72 and 88, which fall into five different classes.
         const size_t size = 24 + (i % 5) * 16;
         // The U8 tag wraps after 256 blocks, so tags can repeat among the held ones. Blocks
         // handed out twice are therefore found by address, and the tags only show overwritten
         // contents.
         Held held{static_cast<U8*>(BlockCache::allocate(size)), size, nextTag++};
         std::memset(held.block, held.tag, size);
         live.push_back(held);
      }
      // A set drops duplicates, so it is smaller than the list if two held entries share an
      // address.
      std::set<U8*> distinct;
      for (const Held& held : live)
         distinct.insert(held.block);
      ASSERT_EQ(live.size(), distinct.size()) << "round " << round;
      for (const Held& held : live)
      {
         ASSERT_EQ(held.tag, held.block[0]) << "round " << round;
         ASSERT_EQ(held.tag, held.block[held.size - 1]) << "round " << round;
      }
      // Every third block goes back to the cache, so the next round mixes reused blocks with new
      // ones.
      std::vector<Held> kept;
      for (size_t i = 0; i < live.size(); ++i)
         if (i % 3 == 0)
            BlockCache::release(live[i].block, live[i].size);
         else
            kept.push_back(live[i]);
      live = kept;
   }
   for (const Held& held : live)
      BlockCache::release(held.block, held.size);
}

TEST_F(BlockCacheTest, LargeBlocksAndTheCapGoToTheHeap)
{
   void* large = BlockCache::allocate(BlockCache::MaxBlockSize + 1);
   BlockCache::release(large, BlockCache::MaxBlockSize + 1);
   EXPECT_EQ(0u, BlockCache::cachedBytes()) << "blocks above the largest class are not kept";

   const size_t size = BlockCache::MaxBlockSize;
   // Ten blocks more than the cap can hold. They are all allocated before the first release; one
   // at a time, the same block would go round and the cap would never be reached.
   const size_t count = BlockCache::MaxCachedBytes / size + 10;
   std::vector<void*> blocks;
   for (size_t i = 0; i < count; ++i)
      blocks.push_back(BlockCache::allocate(size));
   for (void* block : blocks)
      BlockCache::release(block, size);
   EXPECT_EQ(BlockCache::MaxCachedBytes, BlockCache::cachedBytes());
   BlockCache::trim();
   EXPECT_EQ(0u, BlockCache::cachedBytes());
}

TEST_F(BlockCacheTest, BlocksMayChangeThreadsAndEachThreadKeepsItsOwn)
{
   std::vector<void*> made;
   onOtherThread(
       [&]
       {
          for (U32 i = 0; i < 8; ++i)
             made.push_back(BlockCache::allocate(100));
       });
   // The blocks were made on the other thread but are kept by the one that releases them: 8 blocks
   // of 112 bytes, the class of 100.
   for (void* block : made)
      BlockCache::release(block, 100);
   EXPECT_EQ(8 * BlockCache::blockSize(100), BlockCache::cachedBytes());

   // Starts at 1 so that the 0 checked below must have come from the other thread.
   size_t keptThere = 1;
   void* madeThere = nullptr;
   onOtherThread(
       [&]
       {
          madeThere = BlockCache::allocate(100);
          keptThere = BlockCache::cachedBytes();
          BlockCache::release(madeThere, 100);
       });
   EXPECT_EQ(0u, keptThere) << "another thread does not see this thread's blocks";
   // The eight blocks are still held by this thread's cache, so a request elsewhere cannot get one
   // of their addresses.
   EXPECT_EQ(made.end(), std::find(made.begin(), made.end(), madeThere));
}

TEST_F(BlockCacheTest, WhenOffReleasedBlocksGoToTheHeapAndKeptOnesAreStillUsed)
{
   void* kept = BlockCache::allocate(32);
   BlockCache::release(kept, 32);
   // Switching off does not drop the kept block; it only stops further blocks from being added.
   BlockCache::setEnabled(false);
   void* other = BlockCache::allocate(200);
   BlockCache::release(other, 200);
   EXPECT_EQ(32u, BlockCache::cachedBytes()) << "nothing more is kept while off";
   EXPECT_EQ(kept, BlockCache::allocate(32)) << "what was kept is still handed out";
   EXPECT_EQ(0u, BlockCache::cachedBytes());
   // The same block that was kept earlier now goes back to the heap, because the setting at the
   // time of release decides.
   BlockCache::release(kept, 32);
   EXPECT_EQ(0u, BlockCache::cachedBytes());
}

#include "core/chunkedAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cstring>

namespace
{
std::uintptr_t address(const void* p)
{
   return reinterpret_cast<std::uintptr_t>(p);
}

// Fills a piece to its last byte, so that AddressSanitizer reports a piece that
// reaches past its block.
void* fill(void* piece, U32 size)
{
   std::memset(piece, 0xA5, size);
   return piece;
}
} // namespace

TEST(ChunkedAllocator, PiecesAdvanceByRoundedSize)
{
   ChunkedAllocator allocator(64);
   U8* a = static_cast<U8*>(fill(allocator.alloc(5), 5));
   U8* b = static_cast<U8*>(fill(allocator.alloc(1), 1));
   EXPECT_EQ(a + 8, b);
   U8* c = static_cast<U8*>(fill(allocator.alloc(8), 8));
   EXPECT_EQ(b + 8, c);
}

TEST(ChunkedAllocator, PiecesAreAlignedForPointers)
{
   // The string table stores nodes of pointers right after odd-length texts.
   ChunkedAllocator allocator(256);
   for (U32 size : {1u, 3u, 5u, 6u, 7u, 9u, 13u})
   {
      void* piece = fill(allocator.alloc(size), size);
      EXPECT_EQ(0u, address(piece) % alignof(void*)) << "size " << size;
      void** slot = static_cast<void**>(allocator.alloc(sizeof(void*)));
      *slot = piece;
      EXPECT_EQ(piece, *slot);
   }
}

TEST(ChunkedAllocator, PieceThatDoesNotFitOpensNewBlockAndOldRestStaysUnused)
{
   ChunkedAllocator allocator(32);
   U8* a = static_cast<U8*>(fill(allocator.alloc(24), 24));
   U8* b = static_cast<U8*>(fill(allocator.alloc(16), 16)); // 24 + 16 > 32
   EXPECT_TRUE(b < a || b >= a + 32) << "b is in another block";
   U8* c = static_cast<U8*>(fill(allocator.alloc(8), 8));
   EXPECT_EQ(b + 16, c) << "the new block serves, not the 8 bytes left in the old";
}

TEST(ChunkedAllocator, BlockSizeThatIsNoMultipleOfEightIsFilledExactly)
{
   ChunkedAllocator allocator(20);
   U8* a = static_cast<U8*>(fill(allocator.alloc(12), 12));
   U8* b = static_cast<U8*>(fill(allocator.alloc(4), 4)); // 16 + 4 <= 20
   EXPECT_EQ(a + 16, b);
   U8* c = static_cast<U8*>(fill(allocator.alloc(1), 1));
   EXPECT_TRUE(c < a || c >= a + 20) << "the block is full";
}

TEST(ChunkedAllocator, OversizedRequestGetsItsOwnBlock)
{
   ChunkedAllocator allocator(32);
   U8* a = static_cast<U8*>(fill(allocator.alloc(8), 8));
   U8* big = static_cast<U8*>(fill(allocator.alloc(100), 100));
   EXPECT_TRUE(big + 100 <= a || big >= a + 32);
   U8* b = static_cast<U8*>(fill(allocator.alloc(8), 8));
   EXPECT_EQ(a + 8, b) << "the current block stays in use";
}

TEST(ChunkedAllocator, AllocatesAgainAfterFreeBlocks)
{
   ChunkedAllocator allocator(32);
   fill(allocator.alloc(16), 16);
   allocator.freeBlocks();
   U8* big = static_cast<U8*>(fill(allocator.alloc(40), 40));
   U8* a = static_cast<U8*>(fill(allocator.alloc(32), 32));
   EXPECT_TRUE(a + 32 <= big || a >= big + 40) << "nothing is carved from an own block";
   U8* b = static_cast<U8*>(fill(allocator.alloc(4), 4));
   EXPECT_TRUE(b + 4 <= a || b >= a + 32) << "the block is full";
}

TEST(ChunkedAllocator, RecycledBlocksServeTheNextRoundWithoutOverlap)
{
   ChunkedAllocator allocator(64);
   std::vector<std::uintptr_t> first;
   for (U32 i = 0; i < 20; ++i) // three blocks of 64 and a piece of its own
      first.push_back(address(fill(allocator.alloc(i == 10 ? 200 : 24), i == 10 ? 200 : 24)));
   allocator.recycleBlocks();
   // The same pieces again come from the kept blocks: the chunk-sized blocks
   // are reused (in some order), each piece whole and apart from the others.
   std::vector<std::uintptr_t> second;
   for (U32 i = 0; i < 19; ++i)
      second.push_back(address(fill(allocator.alloc(24), 24)));
   std::sort(second.begin(), second.end());
   for (size_t i = 1; i < second.size(); ++i)
      EXPECT_GE(second[i] - second[i - 1], 24u);
   U32 reused = 0;
   for (std::uintptr_t piece : second)
      reused += std::find(first.begin(), first.end(), piece) != first.end();
   EXPECT_GE(reused, 12u);
   allocator.freeBlocks(); // ASan reports a block freed twice or left behind
   EXPECT_NE(nullptr, fill(allocator.alloc(24), 24));
}

TEST(ChunkedAllocator, RecyclingKeepsAtMostTheBlocksAskedFor)
{
   ChunkedAllocator allocator(64);
   // Five chunk-sized blocks and one of its own; the second round reuses the
   // kept blocks first, so the third recycle finds them in use again.
   auto round = [&]
   {
      for (U32 i = 0; i < 10; ++i)
         fill(allocator.alloc(32), 32);
      fill(allocator.alloc(100), 100);
   };
   struct Case
   {
      U32 keep, expected;
   };
   for (Case c : {Case{0, 0}, Case{2, 2}, Case{5, 5}, Case{9, 5}, Case{~0u, 5}})
   {
      round();
      allocator.recycleBlocks(c.keep);
      EXPECT_EQ(c.expected, allocator.getSpareCount()) << "keep " << c.keep;
      round(); // takes the kept blocks back first
      EXPECT_EQ(0u, allocator.getSpareCount()) << "keep " << c.keep;
      allocator.recycleBlocks(c.keep);
      EXPECT_EQ(c.expected, allocator.getSpareCount()) << "keep " << c.keep;
      allocator.freeBlocks(); // ASan reports a block lost or freed twice
      EXPECT_EQ(0u, allocator.getSpareCount());
   }
}

TEST(ChunkedAllocator, ReservedSpareBlocksServeThePiecesThatFollow)
{
   ChunkedAllocator allocator(64);
   allocator.reserveSpare(3);
   EXPECT_EQ(3u, allocator.getSpareCount());
   allocator.reserveSpare(2); // already kept
   EXPECT_EQ(3u, allocator.getSpareCount());
   std::vector<std::uintptr_t> pieces;
   for (U32 i = 0; i < 6; ++i) // two pieces per block: the three kept blocks
      pieces.push_back(address(fill(allocator.alloc(32), 32)));
   EXPECT_EQ(0u, allocator.getSpareCount());
   std::sort(pieces.begin(), pieces.end());
   for (size_t i = 1; i < pieces.size(); ++i)
      EXPECT_GE(pieces[i] - pieces[i - 1], 32u);
   allocator.recycleBlocks(2);
   allocator.reserveSpare(4);
   EXPECT_EQ(4u, allocator.getSpareCount());
   allocator.freeBlocks(); // ASan reports a block lost or freed twice
   EXPECT_EQ(0u, allocator.getSpareCount());
}

#include "core/chunkedAllocator.h"

#include "platform/platformAssert.h"

#include <cstdlib>
#include <new>

namespace
{
// Pieces start at multiples of 8 from the start of their block, which malloc
// aligns for any type: the nodes carved from the arena hold pointers, and a
// 64-bit build must not read those from an address aligned only to 4.
constexpr U32 PieceAlign = 8;
static_assert(PieceAlign >= alignof(void*) && PieceAlign >= alignof(U64) &&
              PieceAlign >= alignof(F64));
} // namespace

ChunkedAllocator::ChunkedAllocator(S32 chunkSize) : mChunkSize(chunkSize > 0 ? chunkSize : 1)
{
   AssertFatal(chunkSize > 0, "ChunkedAllocator - the chunk size must be positive");
   // The first block is made by the first piece: many owners (every markup
   // text control has two arenas) never ask for one.
}

ChunkedAllocator::~ChunkedAllocator()
{
   freeBlocks();
}

ChunkedAllocator::Block* ChunkedAllocator::makeBlock(U32 size, Block* next)
{
   U8* memory = static_cast<U8*>(std::malloc(size ? size : 1));
   if (!memory)
      throw std::bad_alloc();
   return new Block{next, memory, size, 0};
}

void ChunkedAllocator::newBlock(U32 size)
{
   if (mSpare && size == U32(mChunkSize))
   {
      Block* block = mSpare;
      mSpare = block->next;
      mSpareCount--;
      block->next = mCurrent;
      block->used = 0;
      mCurrent = block;
      return;
   }
   mCurrent = makeBlock(size, mCurrent);
}

void* ChunkedAllocator::allocOwnBlock(U32 size)
{
   // Kept behind the current block so that the current block's room stays in
   // use; marked full so that nothing else is carved from it.
   Block* own = makeBlock(size, mCurrent ? mCurrent->next : nullptr);
   own->used = size;
   if (mCurrent)
      mCurrent->next = own;
   else
      mCurrent = own;
   return own->memory;
}

void* ChunkedAllocator::alloc(U32 size)
{
   if (size > U32(mChunkSize))
      return allocOwnBlock(size);
   if (!mCurrent || mCurrent->used + size > mCurrent->size)
      newBlock(U32(mChunkSize));
   void* piece = mCurrent->memory + mCurrent->used;
   // size is at most the chunk size (an S32), so rounding cannot wrap.
   U32 rounded = (size + PieceAlign - 1) & ~(PieceAlign - 1);
   U32 room = mCurrent->size - mCurrent->used;
   mCurrent->used += rounded < room ? rounded : room;
   return piece;
}

namespace
{
template <typename Block> void releaseList(Block*& list)
{
   while (list)
   {
      Block* next = list->next;
      std::free(list->memory);
      delete list;
      list = next;
   }
}
} // namespace

void ChunkedAllocator::freeBlocks()
{
   releaseList(mCurrent);
   releaseList(mSpare);
   mSpareCount = 0;
}

void ChunkedAllocator::reserveSpare(U32 count)
{
   while (mSpareCount < count)
   {
      mSpare = makeBlock(U32(mChunkSize), mSpare);
      mSpareCount++;
   }
}

void ChunkedAllocator::recycleBlocks(U32 keepAtMost)
{
   while (mCurrent)
   {
      Block* block = mCurrent;
      mCurrent = block->next;
      if (block->size == U32(mChunkSize) && mSpareCount < keepAtMost)
      {
         block->next = mSpare;
         mSpare = block;
         mSpareCount++;
      }
      else
      {
         std::free(block->memory);
         delete block;
      }
   }
}

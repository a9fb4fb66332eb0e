#include "core/chunkedAllocator.h"

#include <cstdlib>
#include <new>

ChunkedAllocator::ChunkedAllocator(S32 chunkSize) : mChunkSize(chunkSize)
{
   newBlock(U32(chunkSize));
}

ChunkedAllocator::~ChunkedAllocator()
{
   freeBlocks();
}

void ChunkedAllocator::newBlock(U32 size)
{
   U8* memory = static_cast<U8*>(std::malloc(size));
   if (!memory)
      throw std::bad_alloc();
   mCurrent = new Block{mCurrent, memory, size, 0};
}

void* ChunkedAllocator::alloc(U32 size)
{
   U32 rounded = (size + 3) & ~U32(3);
   if (size > U32(mChunkSize))
   {
      // An oversized piece gets a block of its own, kept behind the current
      // block so that the current block's room stays in use.
      U8* memory = static_cast<U8*>(std::malloc(rounded ? rounded : 4));
      if (!memory)
         throw std::bad_alloc();
      Block* own = new Block{nullptr, memory, rounded, rounded};
      if (mCurrent)
      {
         own->next = mCurrent->next;
         mCurrent->next = own;
      }
      else
         mCurrent = own;
      return memory;
   }
   if (!mCurrent || mCurrent->used + size > mCurrent->size)
      newBlock(U32(mChunkSize));
   void* piece = mCurrent->memory + mCurrent->used;
   mCurrent->used += rounded;
   if (mCurrent->used > mCurrent->size)
      mCurrent->used = mCurrent->size;
   return piece;
}

void ChunkedAllocator::freeBlocks()
{
   while (mCurrent)
   {
      Block* next = mCurrent->next;
      std::free(mCurrent->memory);
      delete mCurrent;
      mCurrent = next;
   }
}

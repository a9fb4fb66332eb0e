// ChunkedAllocator: an arena that hands out pieces of fixed-size blocks and
// frees them all at once. The string table and the debug drawer carve their
// short texts and nodes from it. Owned by its user; not locked.
#pragma once

#include "platform/types.h"

class ChunkedAllocator
{
public:
   explicit ChunkedAllocator(S32 chunkSize);
   ~ChunkedAllocator();
   ChunkedAllocator(const ChunkedAllocator&) = delete;
   ChunkedAllocator& operator=(const ChunkedAllocator&) = delete;

   // Returns size bytes aligned to 8: pieces advance by size raised to a
   // multiple of 8, so that pointers and 64-bit values stored in them are
   // aligned. A piece that does not fit in what is left of the current block
   // opens a new block; the rest of the old one is never handed out. A request
   // larger than the chunk size gets a block of its own.
   void* alloc(U32 size);
   void freeBlocks();
   // Takes back every piece handed out, like freeBlocks, but keeps the
   // chunk-sized blocks for the pieces that follow (a per-frame arena then
   // asks the heap for nothing once it has grown to a frame's size). At most
   // keepAtMost blocks are kept in all; the rest go back to the heap, so that
   // one large round does not hold its memory for good.
   void recycleBlocks(U32 keepAtMost = ~0u);

   S32 getChunkSize() const { return mChunkSize; }
   // Makes empty chunk-sized blocks until count are kept for the pieces
   // that follow (an owner that recycles with a bound, filled once).
   void reserveSpare(U32 count);
   // Empty blocks kept by recycleBlocks for the pieces that follow.
   U32 getSpareCount() const { return mSpareCount; }

private:
   struct Block
   {
      Block* next;
      U8* memory;
      U32 size;
      U32 used;
   };

   static Block* makeBlock(U32 size, Block* next);
   void newBlock(U32 size);
   void* allocOwnBlock(U32 size);

   Block* mCurrent = nullptr;
   Block* mSpare = nullptr; // recycled chunk-sized blocks, empty
   U32 mSpareCount = 0; // blocks in mSpare
   S32 mChunkSize;
};

// MagicalPendrel: the video's time keeper. Every sound buffer the video
// decoder queues is recorded with its length; when OpenAL moves on to a
// buffer, the clock advances by the lengths of that buffer and of every
// buffer queued before it, so that the video clock follows what is heard.
//
// A buffer name comes back once OpenAL has played it, so the list may hold
// a name several times: its oldest record is the one being played. Records
// are carved from blocks of a chunked allocator and recycled through a free
// list; the blocks are freed whenever no record is left.
//
// Not locked: its owner guards it.
#pragma once

#include "core/chunkedAllocator.h"
#include "platform/types.h"

class MagicalPendrel
{
public:
   static constexpr S32 BlockSize = 16376;

   MagicalPendrel() = default;
   MagicalPendrel(const MagicalPendrel&) = delete;
   MagicalPendrel& operator=(const MagicalPendrel&) = delete;

   // Forgets every record and frees their blocks; no buffer seen yet.
   void reset();
   // Records a queued buffer of the given length at the head of the list.
   void addBuffer(U32 buffer, F64 seconds);
   // Seconds to add to the clock now that the buffer plays: 0 when it is the
   // buffer seen last; else the lengths of its oldest record and of every
   // older one, which are dropped.
   F64 advancetime(U32 buffer);

   U32 getRecordCount() const { return mCount; }

private:
   struct Record
   {
      U32 buffer;
      Record* next; // the next older record
      F64 seconds;
   };
   static_assert(sizeof(Record) == 24, "records are carved at 24 bytes");

   Record* newRecord();
   // Frees the blocks, and with them every record, the free ones included.
   void freeBlocks();

   ChunkedAllocator mAllocator{BlockSize};
   U32 mCount = 0;
   Record* mFree = nullptr;
   Record* mList = nullptr; // newest first
   bool mSeen = false;      // a buffer was seen (mLast is valid)
   U32 mLast = 0;
};

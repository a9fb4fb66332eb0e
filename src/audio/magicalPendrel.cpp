/*
 * Turns a change of playing buffer into elapsed seconds, using a linked list of buffer lengths.
 * addBuffer pushes at the head; advancetime cuts off the tail from the playing record on and sums
 * it. The cut records feed newRecord until the list empties.
 */
#include "audio/magicalPendrel.h"

#include "console/console.h"

void MagicalPendrel::reset()
{
   freeBlocks();
   mSeen = false;
}

void MagicalPendrel::freeBlocks()
{
   mAllocator.freeBlocks();
   mFree = nullptr; // the free records lived in those blocks
   mList = nullptr;
   mCount = 0;
}

MagicalPendrel::Record* MagicalPendrel::newRecord()
{
   if (Record* record = mFree)
   {
      mFree = record->next;
      return record;
   }
   return static_cast<Record*>(mAllocator.alloc(sizeof(Record)));
}

void MagicalPendrel::addBuffer(U32 buffer, F64 seconds)
{
   Record* record = newRecord();
   record->buffer = buffer;
   record->seconds = seconds;
   record->next = mList;
   mList = record;
   ++mCount;
}

F64 MagicalPendrel::advancetime(U32 buffer)
{
   if (mSeen && buffer == mLast)
      return 0.0;
   // Set before the search, so an unknown buffer warns once, not on every repeated call.
   mSeen = true;
   mLast = buffer;

   // The link that points at the oldest record of the buffer.
   Record** oldest = nullptr;
   // Runs to the end because the last match is the oldest: in 7, 5, 7, 3, buffer 7 cuts at the
   // third record.
   for (Record** link = &mList; *link; link = &(*link)->next)
      if ((*link)->buffer == buffer)
         oldest = link;
   if (!oldest)
   {
      Con::warnf("MagicalPendrel::advancetime - no last occurrence for buffer %d found!",
                 S32(buffer));
      return 0.0;
   }

   F64 seconds = 0.0;
   Record* record = *oldest;
   *oldest = nullptr;
   while (record)
   {
      // Read first, since joining the free list overwrites next.
      Record* older = record->next;
      seconds += record->seconds;
      record->next = mFree;
      mFree = record;
      --mCount;
      record = older;
   }
   if (mCount == 0)
      freeBlocks();
   return seconds;
}

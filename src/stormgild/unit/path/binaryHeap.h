// BinaryHeap: a binary min-heap of (key, tag) entries, the open list of the
// grid path search. Tags are small dense numbers (below the tag count given
// at construction, at most one entry each), so the heap keeps where each
// tag's entry sits and can restore an entry's place after its key changed.
//
// Tie order (it decides between equally short grid paths, so it is fixed):
// the entries live in an array, the children of slot i at 2i + 1 and 2i + 2.
// A pushed entry is appended and moves up while its key is strictly below
// its parent's. A pop takes slot 0, moves the last entry there and moves it
// down while the smaller child (the left one when both are equal) has a key
// strictly below its own. A changed key moves up by the push rule when it
// can, otherwise down by the pop rule.
#pragma once

#include "platform/types.h"

#include <cassert>
#include <limits>
#include <utility>
#include <vector>

namespace Thaumarchs
{
template <class Key> class BinaryHeap
{
public:
   struct Entry
   {
      Key key;
      U32 tag;
   };
   static constexpr U32 Absent = std::numeric_limits<U32>::max();

   explicit BinaryHeap(U32 tagCount) : mSlotOfTag(tagCount, Absent) {}

   bool empty() const { return mEntries.empty(); }
   U32 size() const { return U32(mEntries.size()); }
   bool contains(U32 tag) const { return tag < mSlotOfTag.size() && mSlotOfTag[tag] != Absent; }

   // tag must be below the tag count and not in the heap.
   void push(Key key, U32 tag)
   {
      assert(tag < mSlotOfTag.size() && !contains(tag));
      mEntries.push_back({key, tag});
      mSlotOfTag[tag] = U32(mEntries.size() - 1);
      moveUp(U32(mEntries.size() - 1));
   }

   // The entry with the lowest key; the heap must not be empty.
   Entry pop()
   {
      assert(!mEntries.empty());
      const Entry top = mEntries.front();
      mSlotOfTag[top.tag] = Absent;
      const Entry last = mEntries.back();
      mEntries.pop_back();
      if (!mEntries.empty())
      {
         place(0, last);
         moveDown(0);
      }
      return top;
   }

   // Gives the entry of tag (which must be in the heap) a new key and
   // restores its place.
   void update(U32 tag, Key key)
   {
      assert(contains(tag));
      const U32 slot = mSlotOfTag[tag];
      mEntries[slot].key = key;
      if (moveUp(slot) == slot)
         moveDown(slot);
   }

private:
   void place(U32 slot, const Entry& entry)
   {
      mEntries[slot] = entry;
      mSlotOfTag[entry.tag] = slot;
   }

   // Where the entry ended.
   U32 moveUp(U32 slot)
   {
      const Entry entry = mEntries[slot];
      while (slot > 0)
      {
         const U32 parent = (slot - 1) / 2;
         if (!(entry.key < mEntries[parent].key))
            break;
         place(slot, mEntries[parent]);
         slot = parent;
      }
      place(slot, entry);
      return slot;
   }

   void moveDown(U32 slot)
   {
      const Entry entry = mEntries[slot];
      const U32 count = U32(mEntries.size());
      for (;;)
      {
         U32 child = 2 * slot + 1;
         if (child >= count)
            break;
         if (child + 1 < count && mEntries[child + 1].key < mEntries[child].key)
            ++child;
         if (!(mEntries[child].key < entry.key))
            break;
         place(slot, mEntries[child]);
         slot = child;
      }
      place(slot, entry);
   }

   std::vector<Entry> mEntries;
   std::vector<U32> mSlotOfTag;
};
} // namespace Thaumarchs

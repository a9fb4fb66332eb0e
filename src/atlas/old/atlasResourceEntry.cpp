/*
 * Reads the chunk tree's records and keeps each chunk's resident data: a mesh it owns and a
 * texture handle, with a separate reference count for each. An entry also keeps a linked list of
 * requesters, at most one per pair of type and instance, whose records come from a pool shared by
 * all entries. Dropping the last reference to a type unloads its data. read builds the tree from
 * the top down, and resolveNeighbors needs the whole tree read first.
 */
#include "atlas/old/atlasResourceEntry.h"

#include "atlas/old/atlasNodePool.h"
#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "console/console.h"
#include "core/stream.h"
#include "platform/platformAssert.h"

#include <cmath>

namespace
{
AtlasNodePool<AtlasChunkRequester>& requesterPool()
{
   static AtlasNodePool<AtlasChunkRequester> pool;
   return pool;
}
} // namespace

// Counts the records of every entry in the process, not those of one tree.
U32 AtlasChunkRequesterPool::getRecordsInUse()
{
   return requesterPool().getInUse();
}

AtlasResourceEntry::~AtlasResourceEntry()
{
   delete mGeometry;
   while (AtlasChunkRequester* record = mRequesters)
   {
      // The next link is taken before release, which destroys the record and reuses its memory for
      // the pool's free list.
      mRequesters = record->mNext;
      requesterPool().release(record);
   }
}

void AtlasResourceEntry::installGeometry(AtlasResourceInfo* geometry)
{
   // Without this test, reinstalling the mesh already held would delete it and keep a dangling
   // pointer. Otherwise the entry takes ownership, and null just removes the old mesh.
   if (geometry == mGeometry)
      return;
   if (geometry)
      geometry->prepare();
   delete mGeometry;
   mGeometry = geometry;
   setResident(AtlasChunkGeometry, geometry != nullptr);
}

void AtlasResourceEntry::installTexture(const GFXTexHandle& texture)
{
   mTexture = texture;
   setResident(AtlasChunkTexture, bool(mTexture));
}

// --- references and requesters ----------------------------------------------------------------

void AtlasResourceEntry::addRef(U32 type)
{
   AssertFatal(type < 2, "AtlasResourceEntry::addRef - unknown type!");
   ++mRefCount[type];
}

void AtlasResourceEntry::release(U32 type, const void* instance)
{
   AssertFatal(type < 2, "AtlasResourceEntry::release - unknown type!");
   // A count already at zero is left alone instead of wrapping round, and nothing is unloaded.
   // From 2, the first release leaves 1 and the second unloads.
   if (mRefCount[type] && --mRefCount[type] == 0)
      doUnload(type);
   // The requester goes whatever the count is. link addresses the pointer that leads to the
   // record, so removing the head needs no special case.
   for (AtlasChunkRequester** link = &mRequesters; *link; link = &(*link)->mNext)
      if ((*link)->mType == type && (*link)->mInstance == instance)
      {
         AtlasChunkRequester* record = *link;
         *link = record->mNext;
         requesterPool().release(record);
         return;
      }
}

void AtlasResourceEntry::doUnload(U32 type)
{
   AssertFatal(type < 2, "AtlasResourceEntry::doUnload - unknown type!");
   if (type == AtlasChunkGeometry)
   {
      delete mGeometry;
      mGeometry = nullptr;
   }
   else
      mTexture = nullptr;
   setResident(type, false);
}

void AtlasResourceEntry::unloadAll()
{
   doUnload(AtlasChunkGeometry);
   doUnload(AtlasChunkTexture);
}

void AtlasResourceEntry::setRequester(U32 type, const void* instance, F32 priority, U32 reason)
{
   for (AtlasChunkRequester* record = mRequesters; record; record = record->mNext)
      if (record->mType == type && record->mInstance == instance)
      {
         record->mPriority = priority;
         record->mReason = reason;
         return;
      }
   // The new record goes to the front, with the old head as its next link. The search above is
   // what keeps one record per type and instance.
   mRequesters = requesterPool().allocate({type, reason, instance, priority, mRequesters});
}

F32 AtlasResourceEntry::getMaxPriority(U32 type) const
{
   // Starting from zero means that no requesters, or only negative priorities, give 0.
   F32 best = 0.0f;
   for (const AtlasChunkRequester* record = mRequesters; record; record = record->mNext)
      if (record->mType == type && record->mPriority > best)
         best = record->mPriority;
   return best;
}

U32 AtlasResourceEntry::countRequesters() const
{
   U32 count = 0;
   for (const AtlasChunkRequester* record = mRequesters; record; record = record->mNext)
      ++count;
   return count;
}

bool AtlasResourceEntry::read(Stream& stream, AtlasResource* resource, S32 recurse)
{
   doUnload(AtlasChunkGeometry);
   U32 sentinel = 0;
   if (!stream.read(&sentinel) || sentinel != Sentinel)
   {
      Con::errorf("AtlasResourceEntry::read - Bad sentinel!");
      return false;
   }
   bool ok = stream.read(&mLabel);
   // Claimed before the rest of the record is read, so a repeated or out-of-range label stops the
   // load at once.
   if (ok && !resource->claimLabel(mLabel, this))
   {
      if (mLabel < resource->mChunkCount)
         Con::errorf("AtlasResourceEntry::read - chunk label %d met twice.", S32(mLabel));
      else
         Con::errorf("AtlasResourceEntry::read - Encountered out of range chunk label "
                     "(label=%d, recurse=%d)",
                     S32(mLabel), recurse);
      return false;
   }
   S16 x = 0, y = 0;
   for (S32& label : mNeighborLabel)
      ok = ok && stream.read(&label);
   ok = ok && stream.read(&mLevel) && stream.read(&x) && stream.read(&y) &&
        stream.read(&mMinHeight) && stream.read(&mMaxHeight) && stream.read(&mMeshOffset);
   if (!ok)
   {
      Con::errorf("AtlasResourceEntry::read - chunk record cut short by the end of the file.");
      return false;
   }
   mX = x;
   mY = y;
   // The side doubles with each level above the leaves: at depth 3 and leaf size 256, level 2
   // gives 256 and level 0 gives 1024.
   const F32 size = std::ldexp(resource->mLeafChunkSize, resource->mTreeDepth - mLevel - 1);
   const F32 v = resource->mVerticalScale;
   // The 0.001 margin makes adjacent chunks overlap slightly in x and y; z gets none.
   mBox = Box3F(size * F32(mX) - 0.001f, size * F32(mY) - 0.001f, F32(mMinHeight) * v,
                size * F32(mX + 1) + 0.001f, size * F32(mY + 1) + 0.001f, F32(mMaxHeight) * v);
   if (recurse <= 0)
      return true;
   for (AtlasResourceEntry*& child : mChildren)
   {
      // The level sits in the high byte of mLod: 0 for the root, 0x100 for its children, 0x200
      // below them. Each child reads its whole subtree before the next one starts, so the records
      // must be stored in pre-order.
      child = resource->allocEntry(U16(mLod + 0x100), this);
      if (!child || !child->read(stream, resource, recurse - 1))
         return false;
   }
   return true;
}

void AtlasResourceEntry::resolveNeighbors(AtlasResource* resource)
{
   // A negative label means no neighbour on that side; one beyond the chunk count also ends up
   // null, through getEntry.
   for (U32 i = 0; i < 4; ++i)
      mNeighbor[i] = mNeighborLabel[i] < 0 ? nullptr : resource->getEntry(U32(mNeighborLabel[i]));
   for (AtlasResourceEntry* child : mChildren)
      if (child)
         child->resolveNeighbors(resource);
}

// Stub records and requester lists of the resource TOCs.
#include "atlas/core/atlasResourceStub.h"

#include "console/console.h"
#include "core/stream.h"

#include <cstring>
#include <vector>

// --- the requester pool -----------------------------------------------------------
// Nodes are cut from blocks of 16,376 bytes and recycled through a free list;
// all blocks are released when no node is in use any more.

namespace
{
constexpr U32 BlockBytes = 16376;
// The division rounds down: with 8-byte pointers a node takes 24 bytes, so a block holds 682 nodes
// and its last 8 bytes stay unused.
constexpr U32 NodesPerBlock = BlockBytes / sizeof(AtlasRequester);

struct RequesterPool
{
   std::vector<AtlasRequester*> blocks;
   AtlasRequester* freeList = nullptr;
   // Starts at "full" although no block exists, so that the first allocate creates a block before
   // it calls blocks.back().
   U32 usedInLastBlock = NodesPerBlock;
   U32 inUse = 0;
};

RequesterPool& pool()
{
   static RequesterPool instance;
   return instance;
}
} // namespace

// Recycled nodes go out before fresh ones are cut. Either way the fields hold leftovers, so the
// caller must fill in all four.
AtlasRequester* AtlasRequesterPool::allocate()
{
   RequesterPool& p = pool();
   ++p.inUse;
   if (AtlasRequester* node = p.freeList)
   {
      p.freeList = node->mNext;
      return node;
   }
   if (p.usedInLastBlock == NodesPerBlock)
   {
      p.blocks.push_back(static_cast<AtlasRequester*>(::operator new(BlockBytes)));
      p.usedInLastBlock = 0;
   }
   return p.blocks.back() + p.usedInLastBlock++;
}

// The node goes onto the free list first. If it was the last one in use, its block is deleted as
// well, so callers must read mNext before releasing.
void AtlasRequesterPool::release(AtlasRequester* node)
{
   RequesterPool& p = pool();
   node->mNext = p.freeList;
   p.freeList = node;
   if (--p.inUse)
      return;
   for (AtlasRequester* block : p.blocks)
      ::operator delete(block);
   // The free list points into the blocks just deleted and must be dropped with them; the full
   // mark makes the next allocate start a new block.
   p.blocks.clear();
   p.freeList = nullptr;
   p.usedInLastBlock = NodesPerBlock;
}

U32 AtlasRequesterPool::getNodesInUse()
{
   return pool().inUse;
}

U32 AtlasRequesterPool::getBlockCount()
{
   return U32(pool().blocks.size());
}

// --- requester lists --------------------------------------------------------------

template <typename ChunkType>
void AtlasResourceStub<ChunkType>::setRequester(void* requester, F32 priority, S32 reason)
{
   // The requester pointer is the key: a repeated request updates its node in place, so the list
   // never holds a requester twice and the count stays the same.
   for (AtlasRequester* node = mRequesters; node; node = node->mNext)
      if (node->mRequester == requester)
      {
         node->mPriority = priority;
         node->mReason = reason;
         return;
      }
   AtlasRequester* node = AtlasRequesterPool::allocate();
   *node = AtlasRequester{requester, priority, reason, mRequesters};
   mRequesters = node;
   ++mRequesterCount;
}

template <typename ChunkType>
void AtlasResourceStub<ChunkType>::removeRequester(void* requester)
{
   // Walking the links rather than the nodes lets the head be unlinked like any other node. An
   // unknown requester changes nothing.
   for (AtlasRequester** link = &mRequesters; *link; link = &(*link)->mNext)
      if ((*link)->mRequester == requester)
      {
         AtlasRequester* node = *link;
         *link = node->mNext;
         AtlasRequesterPool::release(node);
         --mRequesterCount;
         return;
      }
}

template <typename ChunkType>
F32 AtlasResourceStub<ChunkType>::getMaxPriority() const
{
   // The first node is taken unconditionally, so priorities of -5 and -3 give -3 instead of the 0
   // that stands for an empty list.
   F32 best = 0.0f;
   for (const AtlasRequester* node = mRequesters; node; node = node->mNext)
      if (node == mRequesters || node->mPriority > best)
         best = node->mPriority;
   return best;
}

template <typename ChunkType>
void AtlasResourceStub<ChunkType>::clearRequesters()
{
   while (AtlasRequester* node = mRequesters)
   {
      // The head moves on before the release, which may free the memory the node lies in.
      mRequesters = node->mNext;
      AtlasRequesterPool::release(node);
   }
   mRequesterCount = 0;
}

// --- records ------------------------------------------------------------------------

template <typename ChunkType>
bool AtlasResourceStub<ChunkType>::readBase(Stream& stream)
{
   // Read into locals, so a stream that ends early leaves location and write count as they were.
   U32 offset = 0, length = 0, writeCount = 0;
   if (!stream.read(&offset) || !stream.read(&length) || !stream.read(&writeCount))
      return false;
   setLocation(offset, length);
   mWriteCount.store(writeCount);
   return true;
}

template <typename ChunkType>
bool AtlasResourceStub<ChunkType>::writeBase(Stream& stream)
{
   return stream.write(getOffset()) && stream.write(getLength()) && stream.write(getWriteCount());
}

template <typename ChunkType>
bool AtlasResourceStub<ChunkType>::read(Stream& stream, U32)
{
   return readBase(stream);
}

template <typename ChunkType>
bool AtlasResourceStub<ChunkType>::write(Stream& stream)
{
   return writeBase(stream);
}

// The member bodies are visible only in this source file, so each chunk type used elsewhere needs
// its instantiation here.
template class AtlasResourceStub<AtlasGeomChunk>;
template class AtlasResourceStub<AtlasTexChunk>;
template class AtlasResourceStub<AtlasConfigChunk>;

bool AtlasResourceConfigStub::read(Stream& stream, U32)
{
   if (!readBase(stream) || !stream.readBytes(NameSize, mName))
      return false;
   // A name that fills its 128 bytes is cut to 127 so that it ends.
   mName[NameSize - 1] = 0;
   return true;
}

bool AtlasResourceConfigStub::write(Stream& stream)
{
   // The zeroed buffer keeps leftover bytes behind the name's end out of the file and fixes the
   // record at 12 + 128 = 140 bytes.
   char padded[NameSize] = {};
   std::strncpy(padded, mName, NameSize - 1);
   return writeBase(stream) && stream.writeBytes(NameSize, padded);
}

void AtlasResourceConfigStub::copyExtraFrom(const AtlasResourceConfigStub& other)
{
   std::memcpy(mName, other.mName, NameSize);
   mName[NameSize - 1] = 0;
}

bool AtlasResourceGeomStub::read(Stream& stream, U32 version)
{
   if (!readBase(stream))
      return false;
   if (version <= 100)
   {
      // The two legacy values are read only to move the stream to the next record (12 + 8 = 20
      // bytes); mBounds keeps its previous value.
      U32 ignored[2];
      Con::errorf("AtlasResourceGeomStub::read - pre v101 file format, no bounding box data present!");
      return stream.read(&ignored[0]) && stream.read(&ignored[1]);
   }
   F32 v[6];
   for (F32& value : v)
      if (!stream.read(&value))
         return false;
   U8 sentinel = 0;
   if (!stream.read(&sentinel))
      return false;
   if (sentinel != Sentinel)
   {
      Con::errorf("AtlasResourceGeomStub::read - did not encounter valid sentinel.");
      return false;
   }
   // Assigned only once the sentinel matched. On a failure above, the bounds are unchanged, but
   // readBase has already replaced the location and write count.
   mBounds = Box3F(v[0], v[1], v[2], v[3], v[4], v[5]);
   return true;
}

bool AtlasResourceGeomStub::write(Stream& stream)
{
   const Point3F& lo = mBounds.minExtents;
   const Point3F& hi = mBounds.maxExtents;
   // The order must match read, and Sentinel must stay a U8 to take one byte: 12 + 24 + 1 = 37.
   // The chain stops at the first failed write, so part of the record may already be written when
   // this returns false.
   return writeBase(stream) && stream.write(lo.x) && stream.write(lo.y) && stream.write(lo.z) &&
          stream.write(hi.x) && stream.write(hi.y) && stream.write(hi.z) && stream.write(Sentinel);
}

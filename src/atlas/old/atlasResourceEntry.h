// AtlasResourceEntry: one chunk of a first-generation chunk file (".chu"),
// read from its 37-byte header record:
//
//   | 0  sentinel u32 0xDEADBEEF | 4  label u32 |
//   | 8  neighbour labels s32 x 4 (+x, -y, -x, +y; -1: outside) |
//   | 24 level u8 (0 = root) | 25 x s16 | 27 y s16 |
//   | 29 minimum height s16 | 31 maximum height s16 | 33 mesh record offset u32 |
//
// The records follow each other in depth-first pre-order: a chunk, then the
// whole subtree of child 0, then of children 1, 2 and 3. Child c of (L, x, y)
// is (L + 1, 2x + (c & 1), 2y + (c >> 1)); the chunk (L, x, y) has the label
// (4^L - 1)/3 + y * 2^L + x. Its box spans s = 2^(D - L - 1) leaf chunk
// sizes: (s*x - 0.001, s*y - 0.001, minimum * V) to
// (s*(x+1) + 0.001, s*(y+1) + 0.001, maximum * V).
//
// The entries live in one array owned by their AtlasResource; the resident
// geometry (an AtlasResourceInfo) and texture belong to their entry.
//
// Residency: geometry and texture are installed and dropped by the main
// thread only. The resource's loader thread asks isResident to skip loads
// that are no longer needed, so that answer is an atomic kept beside them.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "math/mBox.h"
#include "platform/types.h"

#include <atomic>

class AtlasResource;
class AtlasResourceInfo;
class Stream;

// What a chunk is loaded for: its mesh or its texture tile.
enum AtlasChunkDataType : U32
{
   AtlasChunkGeometry = 0,
   AtlasChunkTexture = 1,
};

// One terrain object's wish for one kind of an entry's data. Records come
// from one process-wide pool and sit in their entry's list, newest first.
struct AtlasChunkRequester
{
   U32 mType;               // AtlasChunkDataType
   U32 mReason;             // the caller's code, only stored
   const void* mInstance;   // the terrain object (null: the resource itself)
   F32 mPriority;
   AtlasChunkRequester* mNext;
};

class AtlasResourceEntry
{
public:
   static constexpr U32 HeaderSize = 37;
   static constexpr U32 Sentinel = 0xDEADBEEF;

   AtlasResourceEntry() = default;
   ~AtlasResourceEntry();
   AtlasResourceEntry(const AtlasResourceEntry&) = delete;
   AtlasResourceEntry& operator=(const AtlasResourceEntry&) = delete;

   // Reads this record and, while recurse > 0, the subtrees of its four
   // children from the records that follow, taking their entries from the
   // resource. False, with an error, at a bad sentinel, a label out of range
   // or met twice, or the end of the stream.
   bool read(Stream& stream, AtlasResource* resource, S32 recurse);
   // Turns the neighbour labels into entries (none for -1 or a label out of
   // range), here and in the whole subtree.
   void resolveNeighbors(AtlasResource* resource);

   // Installs a loaded mesh (prepared for drawing) in place of the resident
   // one, which is deleted.
   void installGeometry(AtlasResourceInfo* geometry);
   AtlasResourceInfo* getGeometry() const { return mGeometry; }
   // Installs a texture (null leaves the entry untextured).
   void installTexture(const GFXTexHandle& texture);
   const GFXTexHandle& getTexture() const { return mTexture; }
   bool isLeaf() const { return !mChildren[0]; }
   // Whether the geometry or texture is installed; any thread may ask.
   bool isResident(U32 type) const
   {
      return type < 2 && mResident[type].load(std::memory_order_acquire);
   }

   // --- use by terrain objects (main thread) ---------------------------------------------------
   void addRef(U32 type);
   // Drops one reference; at 0 the data is unloaded. The first requester
   // record of that type and instance goes back to the pool.
   void release(U32 type, const void* instance);
   // Deletes the geometry (0) or drops the texture (1).
   void doUnload(U32 type);
   void unloadAll();
   // The instance's record of that type gets the priority and reason; a new
   // record goes at the head of the list.
   void setRequester(U32 type, const void* instance, F32 priority, U32 reason);
   // The largest priority among the records of that type; 0 without one.
   F32 getMaxPriority(U32 type) const;
   U32 countRequesters() const;

   U32 mRefCount[2] = {0, 0}; // geometry, texture
   AtlasResourceEntry* mChildren[4] = {nullptr, nullptr, nullptr, nullptr};
   AtlasResourceEntry* mParent = nullptr;
   S32 mNeighborLabel[4] = {-1, -1, -1, -1};
   AtlasResourceEntry* mNeighbor[4] = {nullptr, nullptr, nullptr, nullptr};
   U16 mLod = 0; // level << 8
   S16 mMinHeight = 0, mMaxHeight = 0;
   Box3F mBox;
   S32 mX = 0, mY = 0;
   U8 mLevel = 0;
   U32 mLabel = 0;
   U32 mMeshOffset = 0;

private:
   void setResident(U32 type, bool resident) { mResident[type].store(resident, std::memory_order_release); }

   AtlasResourceInfo* mGeometry = nullptr; // owned
   GFXTexHandle mTexture;
   std::atomic<bool> mResident[2] = {false, false};
   AtlasChunkRequester* mRequesters = nullptr;
};

// The pool of requester records (main thread only): blocks of 16,376 bytes
// with a free list, all freed when no record is in use any more.
namespace AtlasChunkRequesterPool
{
U32 getRecordsInUse();
} // namespace AtlasChunkRequesterPool

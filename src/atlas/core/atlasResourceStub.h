// The stubs of the resource TOCs: where a chunk lies in the file, the chunk
// while it is in memory, and who wants it.
//
// Stored stub record (little-endian; level, x and y follow from the index):
//
//   field        size  content
//   offset       4     u32 file position of the framed chunk; 0: none stored
//   length       4     u32 framed size
//   write count  4     u32 completed stores
//   name         128   configuration stub only, NUL-padded
//   bounds       24    geometry stub, version > 100: six f32 (min x y z, max x y z)
//   sentinel     1     geometry stub, version > 100: 0xD0
//   (legacy)     8     geometry stub, version <= 100: two u32, ignored
//
// Records are 12 (texture), 37 (geometry) and 140 (configuration) bytes.
//
// Threads. Offset, length and write count change on the IO thread when a
// store lands and are read by the main and deserializer threads: they are
// atomics, offset and length packed into one so that a reader never sees
// the offset of one store with the length of another. Everything else of a
// stub (chunk, state, requesters) belongs to the main thread.
#pragma once

#include "atlas/core/atlasBaseTOC.h"
#include "atlas/core/atlasChunkTypes.h"
#include "math/mBox.h"

#include <atomic>

class Stream;

// One requester of a stub: a node of the stub's list, newest first. Nodes
// come from one process-wide pool (main thread only).
struct AtlasRequester
{
   void* mRequester; // the key (the requesting instance TOC)
   F32 mPriority;
   S32 mReason;      // chosen by the requester, only stored here
   AtlasRequester* mNext;
};

namespace AtlasRequesterPool
{
AtlasRequester* allocate();
void release(AtlasRequester* node);
// Nodes in use (the pool frees its blocks when this returns to 0).
U32 getNodesInUse();
U32 getBlockCount();
} // namespace AtlasRequesterPool

// Load states of a stub.
enum AtlasStubState : S32
{
   AtlasStubIdle = 0,
   AtlasStubRequested = 1,
   AtlasStubLoading = 2,
   AtlasStubLoaded = 3,
};

template <typename ChunkType>
class AtlasResourceStub : public AtlasBaseStub
{
public:
   typedef ChunkType Chunk;

   AtlasResourceStub() = default;
   ~AtlasResourceStub() override { clearRequesters(); }
   AtlasResourceStub(const AtlasResourceStub&) = delete;
   AtlasResourceStub& operator=(const AtlasResourceStub&) = delete;

   // The record of the table above; false when the stream ran short.
   virtual bool read(Stream& stream, U32 version);
   virtual bool write(Stream& stream);
   // Bytes of one stored record of a TOC of that version.
   static U32 recordSize(U32 /*version*/) { return 12; }
   // Copies the type's own stored field (name or bounds) from another stub.
   void copyExtraFrom(const AtlasResourceStub&) {}

   // --- requesters (main thread) -------------------------------------------
   void setRequester(void* requester, F32 priority, S32 reason);
   void removeRequester(void* requester);
   F32 getMaxPriority() const;
   void clearRequesters();
   U32 getRequesterCount() const { return mRequesterCount; }
   const AtlasRequester* getRequesters() const { return mRequesters; }

   // --- location in the file (any thread) ---------------------------------------
   U32 getOffset() const { return U32(mLocation.load()); }
   U32 getLength() const { return U32(mLocation.load() >> 32); }
   void setLocation(U32 offset, U32 length) { mLocation.store(U64(offset) | (U64(length) << 32)); }
   U32 getWriteCount() const { return mWriteCount.load(); }

   S32 mLevel = -1;
   S32 mX = -1;
   S32 mY = -1;
   ChunkType* mChunk = nullptr; // owned; null while not loaded
   std::atomic<U64> mLocation{0};   // offset (low 32 bits) and length (high 32 bits)
   std::atomic<U32> mWriteCount{0}; // completed stores
   std::atomic<U32> mFailedWrites{0};   // stores that did not land (the stub kept its data)
   std::atomic<U32> mStoresFinished{0}; // stores whose outcome is known (landed or failed)
   U32 mStubPosition = 0;           // file position of this stub's record; 0: not recorded

   S32 mState = AtlasStubIdle;
   // Its stored chunk could not be read or was refused (reported once): it
   // is not read again, by a request or an immediate load, until a chunk is
   // installed on it (a store).
   bool mRejected = false;
   F32 mPriority = 0.0f; // the maximum requester priority when last ranked
   F32 mActivity = 0.0f; // decaying count of recent loads and unloads

protected:
   bool readBase(Stream& stream);
   bool writeBase(Stream& stream);

   AtlasRequester* mRequesters = nullptr;
   U32 mRequesterCount = 0;
};

class AtlasResourceTexStub : public AtlasResourceStub<AtlasTexChunk>
{
public:
   static constexpr U32 RecordSize = 12;
};

class AtlasResourceConfigStub : public AtlasResourceStub<AtlasConfigChunk>
{
public:
   static constexpr U32 RecordSize = 140;
   static constexpr U32 NameSize = 128;

   bool read(Stream& stream, U32 version) override;
   bool write(Stream& stream) override;
   static U32 recordSize(U32) { return RecordSize; }
   void copyExtraFrom(const AtlasResourceConfigStub& other);

   char mName[NameSize] = {}; // NUL-terminated; empty: a free slot
};

class AtlasResourceGeomStub : public AtlasResourceStub<AtlasGeomChunk>
{
public:
   static constexpr U32 RecordSize = 37;
   static constexpr U32 LegacyRecordSize = 20; // version 100 and lower
   static constexpr U8 Sentinel = 0xD0;

   bool read(Stream& stream, U32 version) override;
   bool write(Stream& stream) override;
   static U32 recordSize(U32 version) { return version > 100 ? RecordSize : LegacyRecordSize; }
   void copyExtraFrom(const AtlasResourceGeomStub& other) { mBounds = other.mBounds; }

   // Set to the chunk's bounds whenever a chunk is installed, so that bounds
   // are known without loading the chunk.
   Box3F mBounds{-100.0f, -100.0f, -100.0f, 100.0f, 100.0f, 100.0f};
};

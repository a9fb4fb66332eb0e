// The resource TOCs: their body, the streaming life of their stubs, stores,
// rebuilding and copying. One template, instantiated for the geometry,
// texture and configuration stubs at the end of this file.
#include "atlas/core/atlasResourceTOC.h"

#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/memStream.h"
#include "platform/platformAssert.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

// --- the load request and the base TOC ---------------------------------------------

AtlasLoadRequest::~AtlasLoadRequest()
{
   // The request owns both objects, so code that hands the chunk on must clear mChunk first, or
   // the chunk would be freed twice.
   delete mReadRequest;
   delete mChunk;
}

// The callee takes the chunk over. The base class has no stub to install it on, so it can only
// free it.
void AtlasTOC::cbOnChunkReadComplete(U32, AtlasChunk* chunk)
{
   delete chunk;
}

std::string AtlasTOC::describeStub(U32 stubIndex)
{
   return "stub " + std::to_string(stubIndex);
}

// --- construction and the TOC body -------------------------------------------------

template <typename StubType>
AtlasResourceTOC<StubType>::AtlasResourceTOC(bool isQuadTree)
    : AtlasBaseTOC<StubType>(isQuadTree), mRecordMutex(Mutex::create())
{
}

// Read and write callbacks capture this table by pointer, so none may still be pending when it is
// destroyed.
template <typename StubType>
AtlasResourceTOC<StubType>::~AtlasResourceTOC()
{
   for (U32 i = 0; i < this->mStubCount; ++i)
      deleteChunk(&this->mStubs[i]);
   Mutex::destroy(mRecordMutex);
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::read(Stream& stream)
{
   U32 depth = 0, count = 0, version = 0;
   if (!readBodyPrefix(stream) || !stream.read(&depth) || !stream.read(&count) ||
       !stream.read(&version))
   {
      Con::errorf("AtlasResourceTOC<StubType>::read - the TOC body is cut short.");
      return false;
   }
   // Checked before a stub count is derived from the depth, since that count grows fourfold with
   // each level: depth 3 gives (64 - 1) / 3 = 21 stubs, while depth 17 would no longer fit in 32
   // bits.
   if (depth > U32(AtlasTOC::MaxTreeDepth))
   {
      Con::errorf("AtlasResourceTOC<StubType>::read - got a tree depth greater than our base data "
                  "types can support!");
      return false;
   }
   if (this->mIsQuadTree && count != AtlasTOC::stubCountForDepth(S32(depth)))
   {
      Con::errorf("AtlasResourceTOC<StubType>::read - a tree of depth %u holds %u stubs, not %u.",
                  depth, AtlasTOC::stubCountForDepth(S32(depth)), count);
      return false;
   }
   // Every record must be there before any is allocated.
   const U64 needed = U64(count) * StubType::recordSize(version);
   // The product is formed in 64 bits so that a huge count cannot wrap to a small one, and the min
   // keeps the unsigned subtraction at zero when the position is already at or past the end.
   if (needed > stream.getStreamSize() - std::min(stream.getStreamSize(), stream.getPosition()))
   {
      Con::errorf("AtlasResourceTOC<StubType>::read - %u stub records pass the end of the file.", count);
      return false;
   }
   this->mTreeDepth = S32(depth);
   mVersion = version;
   this->allocateStubs(count);
   for (U32 i = 0; i < count; ++i)
   {
      // Remembered so that updateStubOnDisk can later rewrite this one record in place.
      this->mStubs[i].mStubPosition = stream.getPosition();
      if (!this->mStubs[i].read(stream, version))
      {
         Con::errorf("AtlasResourceTOC<StubType>::read - stub %u of %u is cut short or damaged.", i, count);
         // Drops the records read so far, so that a failed read leaves no partly filled stubs
         // behind.
         this->allocateStubs(0);
         return false;
      }
   }
   assignNodes();
   return true;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::assignNodes()
{
   // A flat table has no tree positions; -1 in all three fields marks that.
   if (!this->mIsQuadTree)
   {
      for (U32 i = 0; i < this->mStubCount; ++i)
         this->mStubs[i].mLevel = this->mStubs[i].mX = this->mStubs[i].mY = -1;
      return;
   }
   // Level 0 is the root and each level is 1 << level nodes wide, so depth 3 visits 1 + 4 + 16 =
   // 21 stubs, the same number read insists on.
   for (S32 level = 0; level < this->mTreeDepth; ++level)
      for (S32 x = 0; x < (1 << level); ++x)
         for (S32 y = 0; y < (1 << level); ++y)
         {
            StubType& stub = this->mStubs[AtlasTOC::nodeIndex(level, x, y)];
            stub.mLevel = level;
            stub.mX = x;
            stub.mY = y;
         }
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::write(Stream& stream)
{
   bool ok = writeBodyPrefix(stream) && stream.write(U32(this->mTreeDepth)) &&
             stream.write(this->mStubCount) && stream.write(WrittenVersion);
   // Held across the whole loop so that names and bounds cannot change while the records are being
   // written.
   MutexLocker lock(mRecordMutex);
   for (U32 i = 0; ok && i < this->mStubCount; ++i)
   {
      // The record may land somewhere other than where it was read from, so later in-place
      // rewrites must use the new position.
      this->mStubs[i].mStubPosition = stream.getPosition();
      ok = this->mStubs[i].write(stream);
   }
   return ok;
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::initFromTOC(AtlasResourceTOC* other)
{
   mVersion = WrittenVersion;
   this->mTreeDepth = other->mTreeDepth;
   this->allocateStubs(other->mStubCount);
   // Copies what describes the stored data, not the streaming side: installed chunks stay with the
   // other table, which owns and deletes them, and no requester or load state is carried over.
   for (U32 i = 0; i < this->mStubCount; ++i)
   {
      StubType& to = this->mStubs[i];
      const StubType& from = other->mStubs[i];
      to.mLevel = from.mLevel;
      to.mX = from.mX;
      to.mY = from.mY;
      to.setLocation(from.getOffset(), from.getLength());
      to.mWriteCount.store(from.getWriteCount());
      to.mStubPosition = from.mStubPosition;
      to.copyExtraFrom(from);
   }
   return true;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::initEmpty(S32 depth, U32 slotCount)
{
   mVersion = WrittenVersion;
   // The clamp keeps the stub count and the level shifts within range. slotCount matters for a
   // flat table only; a quadtree derives its count from the depth.
   this->mTreeDepth = std::clamp(depth, 0, S32(AtlasTOC::MaxTreeDepth));
   this->allocateStubs(this->mIsQuadTree ? AtlasTOC::stubCountForDepth(this->mTreeDepth) : slotCount);
   assignNodes();
}

template <typename StubType>
void AtlasResourceTOC<StubType>::updateStubOnDisk(StubType* stub)
{
   // Zero means the record has never been read or written. It cannot be a real position, because
   // the file header comes before any TOC body.
   if (!stub->mStubPosition)
   {
      AssertFatal(false, "AtlasResourceTOC<StubType>::updateStubOnDisk - no stub offset stored, but "
                         "trying to update!");
      return;
   }
   // The record is built on the stack under the lock, then copied to a heap buffer of its exact
   // length. The write happens after this function has returned, so it must not refer to the
   // stack; the flags leave both the buffer and the request for the IO side to free.
   U8 record[512];
   MemStream stream(sizeof(record), record, false, true);
   {
      MutexLocker lock(mRecordMutex);
      stub->write(stream);
   }
   const U32 length = stream.getPosition();
   U8* bytes = new U8[length];
   std::copy(record, record + length, bytes);
   this->mFile->getDeferredFile().queue(new AtlasDeferredIO(
       AtlasDeferredIO::WriteDeferred, stub->mStubPosition, length, bytes,
       AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer));
}

// --- streaming ---------------------------------------------------------------------

template <typename StubType>
std::string AtlasResourceTOC<StubType>::describeStub(U32 stubIndex)
{
   StubType* stub = this->getStub(stubIndex);
   if (!stub)
      return AtlasTOC::describeStub(stubIndex);
   char text[AtlasResourceConfigStub::NameSize + 32];
   if constexpr (std::is_same_v<StubType, AtlasResourceConfigStub>)
   {
      // Takes the record lock because a store on another thread's behalf may touch the name; the
      // other stub types print only their node, which is fixed once the table is shaped.
      MutexLocker lock(mRecordMutex);
      std::snprintf(text, sizeof(text), "'%s' (slot %u)", stub->mName, stubIndex);
   }
   else
      std::snprintf(text, sizeof(text), "(%d @ %d, %d)", stub->mLevel, stub->mX, stub->mY);
   return text;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::appendChunkExtents(std::vector<AtlasChunkExtent>& out)
{
   for (U32 i = 0; i < this->mStubCount; ++i)
   {
      StubType* stub = &this->mStubs[i];
      // Stubs with an unusable location are left out, so each extent reported lies within the
      // file. The end is summed in 64 bits because offset plus length may pass 4 GB.
      if (!checkStubLocation(stub))
         out.push_back({stub->getOffset(), U64(stub->getOffset()) + stub->getLength(), this, i});
   }
}

template <typename StubType>
void AtlasResourceTOC<StubType>::rejectStub(StubType* stub, const char* where)
{
   removeCandidate(stub);
   // A stub that still has a chunk installed keeps its state, since that chunk remains usable;
   // otherwise it must not stay requested or loading.
   if (!stub->mChunk)
      stub->mState = AtlasStubIdle;
   // The flag makes the report appear once. Only instateChunk clears it, so a later rejection
   // after a good store is reported again.
   if (stub->mRejected)
      return;
   stub->mRejected = true;
   Con::errorf("AtlasResourceTOC<StubType>::%s - '%s': the %s chunk %s cannot be used; it is not "
               "read again.",
               where, this->mFile ? this->mFile->getDeferredFile().getFileName() : "", getTOCTypeName(this),
               describeStub(this->getStubIndex(stub)).c_str());
}

template <typename StubType>
void AtlasResourceTOC<StubType>::requestLoad(StubType* stub, S32, F32)
{
   // The requester must already be registered. Only the first one queues the stub: a second finds
   // a count of 2 and returns, as the stub is then already waiting, loading or loaded.
   if (stub->mRejected || stub->getRequesterCount() != 1 || stub->mState != AtlasStubIdle)
      return;
   mCandidates.push_back(stub);
   stub->mState = AtlasStubRequested;
   stub->mActivity += 0.1f;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::cancelLoad(StubType* stub, S32)
{
   // The requester must be removed before this call; while others remain, the chunk stays.
   if (stub->getRequesterCount() != 0)
      return;
   removeCandidate(stub);
   // This also returns a loading stub to idle. The read already under way is not stopped; its
   // chunk is discarded on arrival by cbOnChunkReadComplete if nobody has asked again by then.
   unloadChunk(stub);
}

template <typename StubType>
void AtlasResourceTOC<StubType>::removeCandidate(StubType* stub)
{
   auto found = std::find(mCandidates.begin(), mCandidates.end(), stub);
   if (found != mCandidates.end())
      mCandidates.erase(found);
}

template <typename StubType>
void AtlasResourceTOC<StubType>::gatherLoadCandidates(std::vector<AtlasLoadRequest*>& out, U32 maximum)
{
   // Offering a stub does not take it off the list. It leaves here, once setLoadingState has
   // marked it or a chunk has been installed by other means such as immediateLoad.
   std::erase_if(mCandidates, [](StubType* stub) { return stub->mState > AtlasStubRequested || stub->mChunk; });
   // Larger priorities are needed sooner and are offered first; equal ones
   // in the order they were asked for. Only the first `maximum` of that
   // order are wanted, so they are selected (a partial sort of the keys),
   // not the whole list sorted: this runs on every sync pass.
   mRanking.clear();
   for (U32 i = 0; i < mCandidates.size(); ++i)
   {
      mCandidates[i]->mPriority = mCandidates[i]->getMaxPriority();
      // Negating the priority makes the ascending pair sort put the largest first, with the list
      // place breaking ties. Priorities 0.2, 0.9, 0.9 give the keys (-0.2, 0), (-0.9, 1), (-0.9,
      // 2), so a maximum of 2 picks places 1 and 2.
      mRanking.emplace_back(-mCandidates[i]->mPriority, i);
   }
   // Keeps the middle iterator of the partial sort inside the list when fewer candidates wait than
   // are wanted.
   const U32 count = std::min(U32(mRanking.size()), maximum);
   std::partial_sort(mRanking.begin(), mRanking.begin() + count, mRanking.end());
   for (U32 i = 0; i < count; ++i)
      out.push_back(new AtlasLoadRequest(this, this->getStubIndex(mCandidates[mRanking[i].second])));
}

template <typename StubType>
void AtlasResourceTOC<StubType>::setLoadingState(U32 stubIndex)
{
   // Only a stub still wanted: one cancelled after its dispatch stays idle,
   // or it could never be requested again.
   StubType* stub = this->getStub(stubIndex);
   if (stub && stub->mState == AtlasStubRequested)
      stub->mState = AtlasStubLoading;
}

template <typename StubType>
const char* AtlasResourceTOC<StubType>::checkStubLocation(StubType* stub)
{
   const U32 offset = stub->getOffset(), length = stub->getLength();
   if (!offset)
      return "no chunk is stored";
   if (length < AtlasChunk::FrameOverhead || length > AtlasChunk::MaxFramedSize)
      return "its length cannot hold a frame";
   // Summed in 64 bits, or a bad location could wrap and pass: 0xFFFFFF00 + 0x200 is 0x100000100,
   // but only 0x100 in 32 bits.
   if (U64(offset) + length > this->mFile->getDeferredFile().getStreamSize())
      return "its frame passes the end of the file";
   return nullptr;
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::createReadRequest(AtlasLoadRequest* load)
{
   StubType* stub = this->getStub(load->mStubIndex);
   if (!stub)
      return false;
   if (const char* why = checkStubLocation(stub))
   {
      Con::warnf("AtlasResourceTOC<StubType>::createReadRequest - cannot load (%d @ %d, %d): %s.",
                 stub->mLevel, stub->mX, stub->mY, why);
      return false;
   }
   // No flags are set because the load request owns this one and deletes it in its destructor,
   // unlike the record rewrites, which delete themselves.
   load->mReadRequest = new AtlasDeferredIO(AtlasDeferredIO::ReadDeferred, stub->getOffset(),
                                            stub->getLength(), nullptr, 0);
   // The callback holds the load by plain pointer, so the load must outlive the read.
   load->mReadRequest->setCallback([this, load](AtlasDeferredIO& request) {
      cbOnChunkReadIOComplete(load, request);
   });
   return true;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::cbOnChunkReadIOComplete(AtlasLoadRequest* load, AtlasDeferredIO&)
{
   // The outcome of the read is not examined here and no stub is touched; the load just moves on
   // to the deserialize queue.
   this->mFile->queueForDeserialize(load);
}

template <typename StubType>
void AtlasResourceTOC<StubType>::cbOnChunkReadComplete(U32 stubIndex, AtlasChunk* chunk)
{
   StubType* stub = this->getStub(stubIndex);
   // A null chunk casts to null as well, so rejected data and a chunk of the wrong type take the
   // same path.
   ChunkType* typed = dynamic_cast<ChunkType*>(chunk);
   if (!stub || !typed)
   {
      // The data was rejected (the reason has been reported): unless
      // another read or a store has installed a chunk, the stub is not
      // read again.
      delete chunk;
      if (stub && !stub->mChunk)
         rejectStub(stub, "cbOnChunkReadComplete");
      return;
   }
   // Happens when a stub is cancelled and requested again during a read: the first read to finish
   // installs its chunk and the second arrives here.
   if (stub->mChunk)
   {
      Con::warnf("AtlasResourceTOC<StubType>::cbOnChunkReadComplete - discarding already-loaded chunk "
                 "(%d @ %d, %d)!", stub->mLevel, stub->mX, stub->mY);
      delete chunk;
      return;
   }
   // The last requester left while the read was under way. Installing the chunk now would keep it
   // in memory with no cancel to come that frees it.
   if (stub->getRequesterCount() == 0)
   {
      Con::warnf("AtlasResourceTOC<StubType>::cbOnChunkReadComplete - discarding cancelled chunk "
                 "(%d @ %d, %d)!", stub->mLevel, stub->mX, stub->mY);
      delete chunk;
      return;
   }
   instateChunk(stub, typed);
}

template <typename StubType>
void AtlasResourceTOC<StubType>::instateChunk(StubType* stub, ChunkType* chunk)
{
   // Frees the chunk installed before, so the one passed in must not already be the stub's own.
   unloadChunk(stub);
   {
      // The IO thread may be writing this stub's record, so the fields are changed under the lock;
      // prepare runs after it is released.
      MutexLocker lock(mRecordMutex);
      copyChunkFields(stub, chunk);
   }
   chunk->prepare();
   stub->mChunk = chunk;
   stub->mRejected = false;
   stub->mState = AtlasStubLoaded;
   stub->mActivity += 1.0f;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::deleteChunk(StubType* stub)
{
   // The state is left alone, so callers other than the destructor must set it themselves.
   if (!stub->mChunk)
      return;
   delete stub->mChunk;
   stub->mChunk = nullptr;
   stub->mActivity += 0.5f;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::unloadChunk(StubType* stub)
{
   deleteChunk(stub);
   // Set even when there was no chunk, which is how a requested or loading stub is brought back to
   // idle.
   stub->mState = AtlasStubIdle;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::decayActivity(F32 seconds)
{
   for (U32 i = 0; i < this->mStubCount; ++i)
   {
      F32& activity = this->mStubs[i].mActivity;
      // The cap comes before the decay, so a burst of loads fades within five seconds: 7.3 after
      // half a second becomes 4.5, and 0.2 becomes 0.
      activity = std::max(0.0f, std::min(activity, 5.0f) - seconds);
   }
}

template <typename StubType>
void AtlasResourceTOC<StubType>::dumpStub(U32 stubIndex)
{
   StubType* stub = this->getStub(stubIndex);
   if (!stub)
      return;
   Con::printf("  %s - priority %f, pos = %d@(%d, %d), refCount=%d", getTOCTypeName(this),
               stub->getMaxPriority(), stub->mLevel, stub->mX, stub->mY, stub->getRequesterCount());
}

template <typename StubType>
AtlasChunk* AtlasResourceTOC<StubType>::constructChunk()
{
   ChunkType* chunk = new ChunkType;
   chunk->mOwningTOC = this;
   return chunk;
}

// --- stores --------------------------------------------------------------------------

template <typename StubType>
bool AtlasResourceTOC<StubType>::immediateLoad(StubType* stub, S32)
{
   if (!stub->getOffset())
   {
      Con::errorf("AtlasResourceTOC<T>::immediateLoad - got an empty stub!");
      return false;
   }
   if (stub->mRejected)
      return false; // reported when it was rejected
   // The installed chunk is dropped before reading, so changes to it that were not stored are lost
   // and the stub ends up with what the file holds.
   deleteChunk(stub);
   stub->mState = AtlasStubIdle;
   if (const char* why = checkStubLocation(stub))
   {
      Con::errorf("AtlasResourceTOC<T>::immediateLoad - cannot load (%d @ %d, %d): %s.", stub->mLevel,
                  stub->mX, stub->mY, why);
      rejectStub(stub, "immediateLoad");
      return false;
   }
   ChunkType* chunk = static_cast<ChunkType*>(constructChunk());
   bool ok;
   {
      AtlasDeferredFile& file = this->mFile->getDeferredFile();
      // Position and read must happen under one lock, since the IO thread moves the same stream;
      // the chunk is installed after the lock is released.
      MutexLocker lock(file.getFileMutex());
      Stream* stream = file.getStream();
      ok = stream && stream->setPosition(stub->getOffset()) &&
           AtlasChunk::readFromStream(chunk, *stream, stub->getLength());
   }
   if (!ok)
   {
      delete chunk;
      rejectStub(stub, "immediateLoad");
      return false;
   }
   instateChunk(stub, chunk);
   return true;
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::queueChunkUpdate(StubType* stub)
{
   if (!stub->mChunk)
   {
      AssertFatal(false, "AtlasResourceTOC<StubType>::queueChunkUpdate - no chunk on stub!");
      return false;
   }
   const U32 index = this->getStubIndex(stub);
   if (index >= this->mStubCount)
   {
      AssertFatal(false, "AtlasResourceTOC<StubType>::queueChunkUpdate - invalid stub!");
      return false;
   }
   // Taken now because the finished store replaces the stub's offset with the new one.
   stub->mChunk->mPreviousOffset = stub->getOffset();
   AtlasDeferredIO* request = AtlasChunk::writeToIO(stub->mChunk);
   if (!request)
   {
      // Counted as a failure but not as a finished store: nothing was queued, and setChunk returns
      // on the false result without waiting.
      stub->mFailedWrites.fetch_add(1);
      return false;
   }
   // Runs once the write is done and finds the stub again by its index.
   request->setCallback([this, index](AtlasDeferredIO& done) { cbOnChunkWriteComplete(index, done); });
   this->mFile->getDeferredFile().queue(request);
   return true;
}

template <typename StubType>
void AtlasResourceTOC<StubType>::cbOnChunkWriteComplete(U32 stubIndex, AtlasDeferredIO& request)
{
   StubType* stub = this->getStub(stubIndex);
   if (!stub)
   {
      AssertFatal(false, "AtlasResourceTOC<StubType>::cbOnChunkWriteComplete - bad key; invalid stub!");
      return;
   }
   if (!request.succeeded())
   {
      // The stub keeps pointing at its last good data.
      Con::errorf("AtlasResourceTOC<StubType>::cbOnChunkWriteComplete - storing (%d @ %d, %d) failed; "
                  "the stub keeps its previous chunk.", stub->mLevel, stub->mX, stub->mY);
      stub->mFailedWrites.fetch_add(1);
   }
   else
   {
      // The location changes only after the chunk is in the file, so a reader gets either the old
      // frame or the complete new one. The record on disk follows as a separate queued write.
      stub->setLocation(request.mOffset, request.mLength);
      stub->mWriteCount.fetch_add(1);
      updateStubOnDisk(stub);
   }
   // Last, so that a waiting setChunk finds the record rewrite queued.
   stub->mStoresFinished.fetch_add(1);
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::setChunk(StubType* stub, ChunkType* chunk, bool wait)
{
   // Both counters are read before queueing, because the store may finish before the loop below
   // starts; a later snapshot would then wait for a store that never comes.
   const U32 finished = stub->mStoresFinished.load();
   const U32 failures = stub->mFailedWrites.load();
   instateChunk(stub, chunk);
   if (!queueChunkUpdate(stub))
      return false;
   if (!wait)
      return true;
   AtlasDeferredFile& file = this->mFile->getDeferredFile();
   while (stub->mStoresFinished.load() == finished)
   {
      // Without the IO thread the counter would never move and the loop would not end. For the
      // same reason a waiting call must not be made from that thread.
      if (!file.isRunning())
      {
         Con::errorf("AtlasResourceTOC<StubType>::setChunk - the IO thread is not running; the store "
                     "of (%d @ %d, %d) cannot land.", stub->mLevel, stub->mX, stub->mY);
         return false;
      }
      Platform::sleep(1);
   }
   // The finished counter rises for failed stores too, so the failure counter tells the outcome.
   return stub->mFailedWrites.load() == failures;
}

// --- rebuilding and copying -------------------------------------------------------------

template <typename StubType>
void AtlasResourceTOC<StubType>::regenerate(S32 x, S32 y, S32 width, S32 height)
{
   const S32 depth = this->mTreeDepth;
   // The rectangle is in nodes of the finest level, which is not rebuilt itself. Levels go from
   // fine to coarse because each is generated from the one below; a depth of 1 or less leaves
   // nothing to do.
   for (S32 level = depth - 2; level >= 0; --level)
   {
      // One node at this level spans s finest nodes. At depth 3, x = 1 and width = 2 give s = 2 on
      // level 1, so floor(1/2) = 0 to ceil(3/2) = 2 covers nodes 0 and 1; on level 0, s = 4 leaves
      // node 0.
      const S32 s = 1 << (depth - 1 - level);
      const auto floorDiv = [s](S32 v) { return S32(std::floor(F64(v) / s)); };
      const auto ceilDiv = [s](S32 v) { return S32(std::ceil(F64(v) / s)); };
      const S32 top = (1 << level);
      for (S32 xi = std::max(0, floorDiv(x)); xi < std::min(top, ceilDiv(x + width)); ++xi)
         for (S32 yi = std::max(0, floorDiv(y)); yi < std::min(top, ceilDiv(y + height)); ++yi)
            regenerateNode(level, xi, yi);
   }
}

template <typename StubType>
void AtlasResourceTOC<StubType>::regenerateNode(S32 level, S32 xi, S32 yi)
{
   // Children are ordered by x, then y: node (1, 0) takes (2, 0), (2, 1), (3, 0), (3, 1). generate
   // receives the chunks in this order.
   const S32 cx[4] = {2 * xi, 2 * xi, 2 * xi + 1, 2 * xi + 1};
   const S32 cy[4] = {2 * yi, 2 * yi + 1, 2 * yi, 2 * yi + 1};
   Con::printf(" generating (%d @ %d, %d) from (%d @ %d, %d), (%d @ %d, %d), (%d @ %d, %d), (%d @ %d, %d)",
               level, xi, yi, level + 1, cx[0], cy[0], level + 1, cx[1], cy[1], level + 1, cx[2], cy[2],
               level + 1, cx[3], cy[3]);
   StubType* children[4];
   AtlasChunk* chunks[4];
   for (int i = 0; i < 4; ++i)
   {
      children[i] = this->getStub(level + 1, cx[i], cy[i]);
      immediateLoad(children[i], 0);
      chunks[i] = children[i]->mChunk;
   }
   StubType* parent = this->getStub(level, xi, yi);
   ChunkType* chunk = static_cast<ChunkType*>(constructChunk());
   chunk->generate(chunks);
   // Waits because the next coarser level reads this chunk back from the file through the stub's
   // new location.
   setChunk(parent, chunk, true);
   unloadChunk(parent);
   for (StubType* child : children)
      unloadChunk(child);
}

template <typename StubType>
bool AtlasResourceTOC<StubType>::copyChunksToTOC(AtlasResourceTOC* destination, S32 format)
{
   // Stubs are paired by index, so tables of different size are refused before anything is copied;
   // later the first failed load or store ends the loop.
   bool ok = destination->mStubCount == this->mStubCount;
   for (U32 i = 0; ok && i < this->mStubCount; ++i)
   {
      StubType* from = &this->mStubs[i];
      StubType* to = &destination->mStubs[i];
      if (!from->getOffset())
         continue; // nothing stored, nothing to copy
      if (!immediateLoad(from, 0))
         ok = false;
      else if (AtlasChunk* copy = from->mChunk->generateCopy(format))
      {
         ChunkType* typed = dynamic_cast<ChunkType*>(copy);
         if (!typed)
         {
            delete copy;
            continue;
         }
         typed->mOwningTOC = destination;
         // Waiting for each store lets the copy be unloaded straight after, so memory use does not
         // grow with the table.
         ok = destination->setChunk(to, typed, true);
      }
      destination->unloadChunk(to);
      unloadChunk(from);
   }
   // Only the size is read: the source file is not switched into writable
   // mode for it (a read-only source would lose its stream).
   AtlasDeferredFile& file = this->mFile->getDeferredFile();
   Con::printf("   - Copied %d chunks via copyChunksToTOC, stream len approx. %d bytes", this->mStubCount,
               file.getStreamSize());
   return ok;
}

// The member bodies are in this file only and the header declares these instances extern, so a new
// stub type needs a line in both places.
template class AtlasResourceTOC<AtlasResourceGeomStub>;
template class AtlasResourceTOC<AtlasResourceTexStub>;
template class AtlasResourceTOC<AtlasResourceConfigStub>;

// AtlasFile: opening and creating streamed terrain files, the deserializer
// thread, and the main thread's sync pass over the four load queues.
#include "atlas/core/atlasFile.h"

#include "atlas/core/atlasChunk.h"
#include "atlas/core/atlasInternal.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/memStream.h"
#include "platform/platformAssert.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <algorithm>

AtlasFile::AtlasFile()
    : mDispatchedMutex(Mutex::create()), mPendingMutex(Mutex::create()),
      mDeserializeMutex(Mutex::create()), mDeserializedMutex(Mutex::create()),
      mDeserializerSemaphore(Semaphore::create(0)), mLastSync(Platform::getTickCount())
{
}

AtlasFile::~AtlasFile()
{
   waitForPendingWrites();
   stopLoaderThreads();
   // Reads never performed come back through their callbacks into the
   // deserialize queue; then every load request sits in exactly one of the
   // queues below (the dispatched queue only aliases them).
   mDeferredFile.completeLeftovers();
   mDispatched.clear();
   deleteAll(mPending);
   deleteAll(mDeserialize);
   deleteAll(mDeserialized);
   for (AtlasTOC* toc : mTOCs)
      delete toc;
   Semaphore::destroy(mDeserializerSemaphore);
   Mutex::destroy(mDeserializedMutex);
   Mutex::destroy(mDeserializeMutex);
   Mutex::destroy(mPendingMutex);
   Mutex::destroy(mDispatchedMutex);
}

void AtlasFile::deleteAll(std::vector<AtlasLoadRequest*>& queue)
{
   for (AtlasLoadRequest* load : queue)
      delete load;
   queue.clear();
}

ResourceInstance* constructAtlasFileResource(Stream&)
{
   return new AtlasFile;
}

Resource<AtlasFile> AtlasFile::load(const char* path)
{
   Resource<AtlasFile> handle(ResourceManager ? ResourceManager->load(path) : nullptr);
   AtlasFile* file = handle.getObject();
   if (!file)
   {
      Con::errorf("AtlasFile::load - cannot open atlas file '%s'.", path ? path : "");
      return Resource<AtlasFile>();
   }
   if (!file->mDeferredFile.hasStream())
   {
      Con::printf("AtlasFile::load - loading Atlas resource %p with %s", static_cast<void*>(file), path);
      // The file is streamed from disk for its whole life: a member of an
      // archive cannot be.
      ResourceObject* entry = handle.getEntry();
      if (!(entry->mFlags & ResourceObject::OnDisk) || !file->open(entry->getFullPath()))
      {
         Con::errorf("AtlasFile::load - cannot open atlas file '%s'.", path);
         return Resource<AtlasFile>();
      }
   }
   return handle;
}

namespace
{
template <typename T>
bool nthTOC(const std::vector<AtlasTOC*>& tocs, U32 n, T*& out)
{
   for (AtlasTOC* toc : tocs)
      if (T* typed = dynamic_cast<T*>(toc))
      {
         if (n == 0)
         {
            out = typed;
            return true;
         }
         --n;
      }
   return false;
}
} // namespace

bool AtlasFile::getGeomTOC(U32 n, AtlasResourceGeomTOC*& out) const
{
   return nthTOC(mTOCs, n, out);
}

bool AtlasFile::getTexTOC(U32 n, AtlasResourceTexTOC*& out) const
{
   return nthTOC(mTOCs, n, out);
}

// --- open and create ------------------------------------------------------------------

bool AtlasFile::open(const char* path)
{
   if (!mDeferredFile.initStream(path, 0))
      return false;
   bool ok;
   {
      MutexLocker lock(mDeferredFile.getFileMutex());
      ok = readHeader(*mDeferredFile.getStream());
   }
   // A file that failed is not left looking opened (a later load would
   // take it for a good file without TOCs).
   if (!ok)
      mDeferredFile.closeStream();
   return ok;
}

bool AtlasFile::readHeader(Stream& stream)
{
   U32 fourcc = 0;
   if (!stream.read(&fourcc) || fourcc != Fourcc)
   {
      Con::errorf("AtlasFile::open - encountered unexpected fourcc at start of file, aborting!");
      return false;
   }
   U8 count = 0;
   if (!stream.read(&count))
   {
      Con::errorf("AtlasFile::open - the header ends before its TOC count.");
      return false;
   }
   std::vector<AtlasTOC*> opened;
   bool ok = true;
   for (U32 i = 0; ok && i < count; ++i)
      ok = readTOC(stream, opened);
   ok = ok && chunksApart(opened);
   if (!ok)
   {
      for (AtlasTOC* toc : opened)
         delete toc;
      return false;
   }
   for (AtlasTOC* toc : opened)
      addTOC(toc);
   return true;
}

bool AtlasFile::chunksApart(const std::vector<AtlasTOC*>& tocs)
{
   // Stores append: every stub of a sound file has its own frame. Stubs
   // sharing bytes would have one frame parsed and held once per stub.
   std::vector<AtlasChunkExtent> extents;
   for (AtlasTOC* toc : tocs)
      toc->appendChunkExtents(extents);
   std::stable_sort(extents.begin(), extents.end(), [](const AtlasChunkExtent& a, const AtlasChunkExtent& b) {
      return a.mBegin < b.mBegin;
   });
   // Sorted by start (equal starts in TOC and stub order), any overlap
   // shows between neighbours.
   for (size_t i = 1; i < extents.size(); ++i)
   {
      const AtlasChunkExtent& first = extents[i - 1];
      const AtlasChunkExtent& second = extents[i];
      if (second.mBegin < first.mEnd)
      {
         Con::errorf("AtlasFile::open - '%s': the %s chunk %s and the %s chunk %s are stored in the "
                     "same bytes; the file is refused.",
                     mDeferredFile.getFileName(), getTOCTypeName(first.mTOC),
                     first.mTOC->describeStub(first.mStubIndex).c_str(), getTOCTypeName(second.mTOC),
                     second.mTOC->describeStub(second.mStubIndex).c_str());
         return false;
      }
   }
   return true;
}

bool AtlasFile::readTOC(Stream& stream, std::vector<AtlasTOC*>& opened)
{
   char name[256];
   stream.readString(name);
   if (stream.getStatus() != Stream::Ok)
   {
      Con::errorf("AtlasFile::open - the header ends inside a TOC name.");
      return false;
   }
   AtlasTOC* toc = createResourceTOC(name);
   if (!toc)
   {
      Con::warnf("AtlasFile::open - encountered unknown TOC type, attempting to skip...");
      U32 length = 0;
      if (!stream.read(&length) || U64(stream.getPosition()) + length > stream.getStreamSize() ||
          !stream.setPosition(stream.getPosition() + length))
      {
         Con::errorf("AtlasFile::open - the unknown TOC's length passes the end of the file.");
         return false;
      }
      return true;
   }
   toc->mFile = this;
   if (!toc->read(stream))
   {
      Con::errorf("AtlasFile::open - the %s TOC cannot be read.", name);
      delete toc;
      return false;
   }
   opened.push_back(toc);
   return true;
}

bool AtlasFile::createNew(const char* path)
{
   FileStream wipe;
   const bool opened = ResourceManager ? ResourceManager->openForWrite(wipe, path, Stream::Write)
                                       : wipe.open(path, Stream::Write);
   if (!opened)
   {
      Con::errorf("AtlasFile::createNew - failed to open '%s' for wipe! Are you currently using it in an "
                  "AtlasInstance2?", path ? path : "");
      return false;
   }
   wipe.close();
   if (!mDeferredFile.initStream(path, 2))
      return false;
   mDeferredFile.ensureStreamWritable();
   MutexLocker lock(mDeferredFile.getFileMutex());
   FileStream& stream = *mDeferredFile.getStream();
   bool ok = stream.write(Fourcc) && stream.write(U8(mTOCs.size()));
   for (AtlasTOC* toc : mTOCs)
   {
      const char* name = getTOCTypeName(toc);
      if (!name)
      {
         AssertFatal(false, "AtlasFile::createNew - unknown TOC type!");
         return false;
      }
      stream.writeString(name, 255);
      ok = ok && toc->write(stream);
   }
   ok = stream.flush() && ok;
   if (!ok)
      Con::errorf("AtlasFile::createNew - writing the header of '%s' failed.", path);
   return ok;
}

void AtlasFile::addTOC(AtlasTOC* toc)
{
   toc->mFile = this;
   mTOCs.push_back(toc);
}

// --- threads ------------------------------------------------------------------------------

void AtlasFile::startLoaderThreads()
{
   mDeferredFile.start();
   if (mDeserializerRunning.load())
      return;
   mDeserializerRunning.store(true);
   mDeserializerThread = new Thread(&AtlasFile::deserializerEntry, this, true);
}

void AtlasFile::stopLoaderThreads()
{
   mDeferredFile.stop();
   if (!mDeserializerThread)
      return;
   mDeserializerRunning.store(false);
   Semaphore::release(mDeserializerSemaphore);
   delete mDeserializerThread; // joins
   mDeserializerThread = nullptr;
}

S32 AtlasFile::deserializerEntry(void* self)
{
   static_cast<AtlasFile*>(self)->deserializerLoop();
   return 0;
}

void AtlasFile::deserializerLoop()
{
   // Waking this thread (a finished read) must not stop the main thread's
   // frame; it parses when the main thread waits or another core is free.
   Platform::setCurrentThreadBackground();
   for (;;)
   {
      Semaphore::acquire(mDeserializerSemaphore, true);
      if (!mDeserializerRunning.load())
         return;
      AtlasLoadRequest* load = AtlasQueue::takeFirst(mDeserialize, mDeserializeMutex);
      if (!load)
      {
         Con::warnf("AtlasFile::deserializerThread - odd, nothing in pending deserialize queue, was I "
                    "woken for nothing? Sknxx...");
         continue;
      }
      // The next read is queued before this one is parsed, so that the IO
      // thread reads while this thread parses; after parsing, once more in
      // case that read is already done.
      serviceLoadQueue(false);
      deserialize(load);
      AtlasQueue::push(mDeserialized, mDeserializedMutex, load);
      serviceLoadQueue(false);
      Platform::sleep(1);
   }
}

void AtlasFile::deserialize(AtlasLoadRequest* load)
{
   AtlasDeferredIO* read = load->mReadRequest;
   if (!read || !read->succeeded() || !read->mBuffer)
   {
      Con::warnf("AtlasFile::deserializerThread - the read of stub %u failed; the chunk is discarded.",
                 load->mStubIndex);
   }
   else
   {
      AtlasChunk* chunk = load->mTOC->constructChunk();
      MemStream stream(read->mLength, read->mBuffer, true, false);
      if (chunk && AtlasChunk::readFromStream(chunk, stream, read->mLength))
         load->mChunk = chunk;
      else
         delete chunk;
   }
   if (read)
      read->releaseBuffer();
}

void AtlasFile::queueForDeserialize(AtlasLoadRequest* load)
{
   AtlasQueue::push(mDeserialize, mDeserializeMutex, load);
   Semaphore::release(mDeserializerSemaphore);
}

// --- the main thread's pass ------------------------------------------------------------

void AtlasFile::sync()
{
   const U32 now = Platform::getTickCount();
   if (now - mLastSync < SyncIntervalMs)
      return;
   mDeferredFile.processCompleted();
   const F32 seconds = F32(now - mLastSync) * 0.001f;
   for (AtlasTOC* toc : mTOCs)
      toc->decayActivity(seconds);
   mLastSync = now;
   ++mSyncPasses;
   rankCandidates();
   installArrivedChunks();
   serviceLoadQueue(false);
}

void AtlasFile::rankCandidates()
{
   MutexLocker pending(mPendingMutex);
   MutexLocker dispatched(mDispatchedMutex);
   for (AtlasLoadRequest* load : mDispatched)
      load->mTOC->setLoadingState(load->mStubIndex);
   mDispatched.clear();

   std::vector<std::vector<AtlasLoadRequest*>> offered(mTOCs.size());
   size_t longest = 0;
   for (size_t i = 0; i < mTOCs.size(); ++i)
   {
      mTOCs[i]->gatherLoadCandidates(offered[i], CandidatesPerTOC);
      longest = std::max(longest, offered[i].size());
   }
   deleteAll(mPending);
   // By turns: the best of each TOC, then the second of each, ...
   for (size_t rank = 0; rank < longest; ++rank)
      for (auto& list : offered)
         if (rank < list.size())
            mPending.push_back(list[rank]);
}

void AtlasFile::installArrivedChunks()
{
   // The oldest arrivals first, at most the pass's budget of them; the
   // deserialized queue is given back before anything is installed.
   std::vector<AtlasLoadRequest*> arrived;
   {
      MutexLocker lock(mDeserializedMutex);
      const size_t count = std::min<size_t>(mDeserialized.size(), mInstallsPerPass);
      arrived.assign(mDeserialized.begin(), mDeserialized.begin() + count);
      mDeserialized.erase(mDeserialized.begin(), mDeserialized.begin() + count);
   }
   for (AtlasLoadRequest* load : arrived)
   {
      AtlasChunk* chunk = load->mChunk;
      load->mChunk = nullptr; // the TOC takes it over or deletes it
      load->mTOC->cbOnChunkReadComplete(load->mStubIndex, chunk);
      {
         MutexLocker dispatched(mDispatchedMutex);
         std::erase(mDispatched, load);
      }
      delete load;
   }
}

U32 AtlasFile::getArrivedCount()
{
   MutexLocker lock(mDeserializedMutex);
   return U32(mDeserialized.size());
}

// --- dispatch ------------------------------------------------------------------------------

AtlasLoadRequest* AtlasFile::takeNextPending()
{
   MutexLocker lock(mPendingMutex);
   const size_t tocs = mTOCs.size();
   if (!tocs)
      return nullptr;
   const size_t window = std::min(tocs, mPending.size());
   for (size_t tried = 0; tried < tocs; ++tried)
   {
      AtlasTOC* wanted = mTOCs[mRotatingIndex % tocs];
      mRotatingIndex = U32((mRotatingIndex + 1) % tocs);
      // The window covers `window` live entries; emptied slots do not count.
      size_t live = 0;
      for (size_t i = 0; i < mPending.size() && live < window; ++i)
      {
         AtlasLoadRequest* load = mPending[i];
         if (!load)
            continue;
         ++live;
         if (load->mTOC == wanted)
         {
            // Listed as dispatched before the pending queue is given back:
            // a ranking pass in between would otherwise find the stub still
            // requested and offer it a second time.
            mPending[i] = nullptr;
            AtlasQueue::push(mDispatched, mDispatchedMutex, load);
            return load;
         }
      }
   }
   return nullptr;
}

void AtlasFile::serviceLoadQueue(bool force)
{
   if (!force && mDeferredFile.hasPendingIO())
      return;
   AtlasLoadRequest* load = takeNextPending();
   if (!load)
      return;
   if (load->mTOC->createReadRequest(load))
   {
      mDeferredFile.queue(load->mReadRequest);
      return;
   }
   // Nothing readable: the request goes straight back to the main thread,
   // which returns its stub to idle.
   AtlasQueue::push(mDeserialized, mDeserializedMutex, load);
}

void AtlasFile::waitForPendingWrites()
{
   Con::printf("AtlasFile::waitForPendingWrites - Waiting for pending output to finish.");
   // A request the IO thread is performing counts too: its completion may
   // queue the record rewrite of a store.
   while (mDeferredFile.hasPendingIO() || mDeferredFile.isPerforming())
   {
      if (!mDeferredFile.isRunning())
      {
         Con::errorf("AtlasFile::waitForPendingWrites - the IO thread is not running; queued requests "
                     "are left undone.");
         break;
      }
      Con::printf("AtlasFile (%p) - Waiting for write IO to finish...", static_cast<void*>(this));
      Platform::sleep(32);
   }
   Con::printf("AtlasFile::waitForPendingWrites - Done!");
}

U32 AtlasFile::getPendingCount()
{
   MutexLocker lock(mPendingMutex);
   return U32(std::count_if(mPending.begin(), mPending.end(), [](AtlasLoadRequest* load) { return load; }));
}

std::vector<std::pair<AtlasTOC*, U32>> AtlasFile::getDispatched()
{
   MutexLocker lock(mDispatchedMutex);
   std::vector<std::pair<AtlasTOC*, U32>> out;
   for (AtlasLoadRequest* load : mDispatched)
      out.emplace_back(load->mTOC, load->mStubIndex);
   return out;
}

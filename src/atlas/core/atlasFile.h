// AtlasFile: a streamed terrain file (".atlas") as a resource: its header
// with the list of TOCs, the open stream (in the embedded deferred file, with
// its IO thread) and the deserializer thread that turns the bytes of
// finished reads into chunks. The main thread's `sync` ranks what the TOCs
// want, keeps one read in flight and installs the chunks that arrived.
//
// File header (at offset 0; TOC bodies follow one another without gaps):
//
//   field                 size   content
//   fourcc                4      0x534C5441 ("ATLS" on disk)
//   TOC count             1      u8
//   per TOC: type name    1 + n  length byte n, n characters ("Geom", "Tex", "Config")
//   per TOC: body                the TOC body (atlasResourceTOC.h)
//
// Chunks and later versions of stub records lie anywhere after the header:
// every store appends a framed chunk and rewrites one stub record in place,
// so no two stubs share bytes: a file whose stubs' frames overlap is refused.
//
// Threads and locks. Main thread: sync, TOC state, requests. IO thread
// (AtlasDeferredFile): transfers and their callbacks. Deserializer thread:
// chunk construction and parsing, serviceLoadQueue. Queue mutexes are held
// alone except: pending before dispatched, deserialized before dispatched.
// The file mutex is always taken alone.
//
// Ownership. The file owns the TOCs it holds (opened or added) and every
// load request in its queues.
#pragma once

#include "atlas/core/atlasDeferredIO.h"
#include "core/resManager.h"

#include <atomic>
#include <vector>

class AtlasResourceGeomTOC;
class AtlasResourceTexTOC;
class AtlasTOC;
struct AtlasLoadRequest;
class Thread;

class AtlasFile : public ResourceInstance
{
public:
   static constexpr U32 Fourcc = 0x534C5441;
   static constexpr U32 SyncIntervalMs = 10;
   static constexpr U32 CandidatesPerTOC = 5;
   // Chunks one sync pass installs at most unless told otherwise: above the
   // five a TOC can have dispatched per pass, so a backlog drains.
   static constexpr U32 DefaultInstallsPerPass = 8;

   AtlasFile();
   // Waits for pending writes, stops the threads, frees queued requests and
   // the TOCs.
   ~AtlasFile() override;
   AtlasFile(const AtlasFile&) = delete;
   AtlasFile& operator=(const AtlasFile&) = delete;

   // The resource of that path (one lock held by the handle), opened on first
   // use; an empty handle, with an error, when it cannot be opened.
   static Resource<AtlasFile> load(const char* path);

   // Reads the header and every TOC; false (stream closed again) for a
   // file that cannot be one.
   bool open(const char* path);
   bool createNew(const char* path);
   // The file takes the TOC over.
   void addTOC(AtlasTOC* toc);

   void startLoaderThreads();
   void stopLoaderThreads();

   // Main thread, at most every 10 ms: ranks, dispatches and installs.
   void sync();
   // Passes sync has made (calls within 10 ms of the last pass do nothing).
   U32 getSyncPassCount() const { return mSyncPasses; }
   // The most chunks one pass installs (at least one); chunks that arrived
   // beyond it stay queued in their order for the next passes.
   void setInstallsPerPass(U32 count) { mInstallsPerPass = count ? count : 1; }
   U32 getInstallsPerPass() const { return mInstallsPerPass; }
   // Chunks built by the deserializer and waiting for a pass to install them.
   U32 getArrivedCount();
   // Dispatches at most one pending load request (unless forced, only when
   // the IO thread has nothing queued).
   void serviceLoadQueue(bool force);
   // Blocks until the IO thread has no queued request.
   void waitForPendingWrites();

   const std::vector<AtlasTOC*>& getTOCs() const { return mTOCs; }
   // The first TOC of that class, or null.
   template <typename T>
   T* findTOC() const
   {
      for (AtlasTOC* toc : mTOCs)
         if (T* typed = dynamic_cast<T*>(toc))
            return typed;
      return nullptr;
   }

   // The n-th geometry or texture TOC of the file (counting only TOCs of
   // that class, in file order); false, out untouched, when there is none.
   bool getGeomTOC(U32 n, AtlasResourceGeomTOC*& out) const;
   bool getTexTOC(U32 n, AtlasResourceTexTOC*& out) const;

   AtlasDeferredFile& getDeferredFile() { return mDeferredFile; }

   // --- the deserializer's queues (TOC callbacks and tests) --------------------------
   // IO thread (or a request completed as failed at shutdown): a read
   // finished; the deserializer will parse it.
   void queueForDeserialize(AtlasLoadRequest* load);
   // Requests waiting to be dispatched, and the (TOC, stub index) of those
   // dispatched since the last sync in dispatch order (tests, diagnostics).
   U32 getPendingCount();
   std::vector<std::pair<AtlasTOC*, U32>> getDispatched();
   bool isDeserializerRunning() const { return mDeserializerRunning.load(); }

private:
   static S32 deserializerEntry(void* self);
   void deserializerLoop();
   void deserialize(AtlasLoadRequest* load);
   bool readHeader(Stream& stream);
   bool readTOC(Stream& stream, std::vector<AtlasTOC*>& opened);
   // False, with an error naming the file, when two stubs' frames overlap.
   bool chunksApart(const std::vector<AtlasTOC*>& tocs);
   void rankCandidates();
   void installArrivedChunks();
   // The next pending request by turns over the TOCs, listed as dispatched.
   AtlasLoadRequest* takeNextPending();
   static void deleteAll(std::vector<AtlasLoadRequest*>& queue);

   AtlasDeferredFile mDeferredFile;
   std::vector<AtlasTOC*> mTOCs; // owned, in file order

   std::vector<AtlasLoadRequest*> mDispatched; // aliases requests owned by IO or later queues
   void* mDispatchedMutex;
   std::vector<AtlasLoadRequest*> mPending;    // null entries: taken out
   void* mPendingMutex;
   std::vector<AtlasLoadRequest*> mDeserialize;
   void* mDeserializeMutex;
   std::vector<AtlasLoadRequest*> mDeserialized;
   void* mDeserializedMutex;

   Thread* mDeserializerThread = nullptr;
   std::atomic<bool> mDeserializerRunning{false};
   void* mDeserializerSemaphore;
   U32 mLastSync;
   U32 mRotatingIndex = 0; // under the pending queue's mutex
   U32 mSyncPasses = 0;
   U32 mInstallsPerPass = DefaultInstallsPerPass;
};

// The create function of ".atlas": an empty file, opened by AtlasFile::load.
ResourceInstance* constructAtlasFileResource(Stream& stream);

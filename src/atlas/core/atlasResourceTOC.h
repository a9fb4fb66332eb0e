// AtlasResourceTOC<StubType>: a table of contents of chunks stored in its
// file: it reads and writes its body, streams chunks in and out as
// requesters come and go, stores changed chunks, rebuilds coarser levels
// and copies its chunks into another TOC. The geometry, texture and
// configuration TOCs (atlasResourceTOCs.h) are its three instances.
//
// Stored TOC body (follows the TOC's type name in the file header):
//
//   field            size  content
//   decimation goal  4     geometry TOC only: u32
//   tree depth       4     u32, at most 15
//   stub count       4     u32; a quadtree TOC holds exactly (4^depth - 1) / 3
//   version          4     u32; every writer writes 140
//   stubs                  stub count records in index order (atlasResourceStub.h)
//
// Stub life (main thread): 0 idle -> 1 requested (first requester; in the
// candidate list) -> 2 loading (dispatched, marked at the next sync) -> 3
// loaded (chunk installed); the last requester's cancel, an unload or a
// rejected chunk returns it to 0. A stub whose chunk was rejected (frame or
// payload refused, location unreadable) is reported once, naming the file
// and the stub, and is never read again until a store installs a chunk on
// it: requests for it are ignored and immediate loads fail at once. Stores
// append the framed chunk at the end of the file and only then rewrite the
// stub's record (IO thread).
//
// Requesters register on a stub (setRequester / removeRequester) and then
// call requestLoad / cancelLoad; the file's sync pass asks gatherLoadCandidates
// for the best candidates and hands finished chunks to cbOnChunkReadComplete.
#pragma once

#include "atlas/core/atlasBaseTOC.h"
#include "atlas/core/atlasResourceStub.h"

#include <utility>
#include <vector>

template <typename StubType>
class AtlasResourceTOC : public AtlasBaseTOC<StubType>
{
public:
   typedef typename StubType::Chunk ChunkType;
   static constexpr U32 WrittenVersion = 140;

   explicit AtlasResourceTOC(bool isQuadTree);
   // Deletes chunks still installed; the stubs free their requesters.
   ~AtlasResourceTOC() override;

   // --- the TOC body -----------------------------------------------------------
   bool write(Stream& stream) override;
   bool read(Stream& stream) override;

   // --- streaming (main thread unless said) -------------------------------------
   void cbOnChunkReadIOComplete(AtlasLoadRequest* load, AtlasDeferredIO& request) override;
   void cbOnChunkReadComplete(U32 stubIndex, AtlasChunk* chunk) override;
   void setLoadingState(U32 stubIndex) override;
   bool createReadRequest(AtlasLoadRequest* load) override;
   void dumpStub(U32 stubIndex) override;
   void decayActivity(F32 seconds) override;
   AtlasChunk* constructChunk() override;
   void gatherLoadCandidates(std::vector<AtlasLoadRequest*>& out, U32 maximum) override;
   void appendChunkExtents(std::vector<AtlasChunkExtent>& out) override;
   std::string describeStub(U32 stubIndex) override;

   // --- stores, rebuilding and copying -------------------------------------------
   void regenerate(S32 x, S32 y, S32 width, S32 height) override;
   void cbOnChunkWriteComplete(U32 stubIndex, AtlasDeferredIO& request) override;

   // Queues an append of the stub's chunk; false (stub unchanged) when it
   // has no chunk or the chunk cannot be written.
   virtual bool queueChunkUpdate(StubType* stub);
   virtual void instateChunk(StubType* stub, ChunkType* chunk);
   virtual void unloadChunk(StubType* stub);
   // Installs the chunk (the TOC takes it over) and stores it; with wait,
   // returns once the store landed: false when it failed or cannot land
   // (no IO thread running).
   virtual bool setChunk(StubType* stub, ChunkType* chunk, bool wait);
   // Reads the stub's chunk now, on the calling thread; false (stub left
   // idle) for an empty stub or a chunk that does not parse (the stub is
   // then rejected), and at once for a rejected stub.
   virtual bool immediateLoad(StubType* stub, S32 reason);
   // Nothing for a rejected stub.
   virtual void requestLoad(StubType* stub, S32 reason, F32 priority);
   virtual void cancelLoad(StubType* stub, S32 reason);
   virtual bool initFromTOC(AtlasResourceTOC* other);
   // Shapes a new, empty TOC (tools): a quadtree of that depth, or a flat
   // list of slotCount slots; version 140, no chunk stored.
   void initEmpty(S32 depth, U32 slotCount = 0);
   virtual bool copyChunksToTOC(AtlasResourceTOC* destination, S32 format);

   // Rewrites the stub's record in place (a deferred write at its position).
   void updateStubOnDisk(StubType* stub);

   U32 getVersion() const { return mVersion; }
   // Stubs waiting in the candidate list (state 1, until pruned).
   const std::vector<StubType*>& getCandidates() const { return mCandidates; }

protected:
   // The geometry TOC's decimation goal precedes the common body.
   virtual bool readBodyPrefix(Stream&) { return true; }
   virtual bool writeBodyPrefix(Stream&) { return true; }
   // Called with the record lock held before the chunk is installed.
   virtual void copyChunkFields(StubType*, ChunkType*) {}
   // A stub whose frame cannot be right (empty, too short or long, past the
   // end of the file); the message says why, null when it is fine.
   const char* checkStubLocation(StubType* stub);
   void assignNodes();
   // Rebuilds one node from its four children and stores it.
   void regenerateNode(S32 level, S32 x, S32 y);
   void removeCandidate(StubType* stub);
   // The stub's stored chunk cannot be used: marks it rejected, takes it out
   // of the candidates and reports it (once).
   void rejectStub(StubType* stub, const char* where);
   void deleteChunk(StubType* stub);

   std::vector<StubType*> mCandidates;
   std::vector<std::pair<F32, U32>> mRanking; // (-priority, place in mCandidates), reused per pass
   U32 mVersion = U32_MAX;
   // Guards what a stub record holds besides its location (bounds, name)
   // between the main thread and the IO thread's record rewrites.
   void* mRecordMutex;
};

extern template class AtlasResourceTOC<AtlasResourceGeomStub>;
extern template class AtlasResourceTOC<AtlasResourceTexStub>;
extern template class AtlasResourceTOC<AtlasResourceConfigStub>;

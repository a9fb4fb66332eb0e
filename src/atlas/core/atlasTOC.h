// AtlasTOC: a table of contents of a streamed terrain file, the abstract base
// of the resource TOCs (atlasResourceTOC.h) and of the terrain object's
// per-instance TOCs. A TOC is an array of stubs; each stub locates one chunk
// of the file and owns it while it is in memory.
//
// Quadtree numbering (geometry and texture TOCs): the node (L, x, y) is the
// stub levelBase(L) + x * 2^L + y, levelBase(L) = (4^L - 1) / 3; a TOC of
// depth d holds (4^d - 1) / 3 stubs; the children of (L, x, y) are
// (L+1, 2x, 2y), (L+1, 2x, 2y+1), (L+1, 2x+1, 2y), (L+1, 2x+1, 2y+1), in
// this order. The configuration TOC is a flat list (level, x, y all -1).
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

class AtlasChunk;
class AtlasDeferredIO;
class AtlasFile;
class AtlasTOC;
class Stream;

// One chunk load on its way through the file's queues: created by a TOC's
// gatherLoadCandidates, ranked and dispatched by AtlasFile, read on the IO
// thread, parsed on the deserializer thread, handed back to the TOC by sync.
struct AtlasLoadRequest
{
   AtlasLoadRequest(AtlasTOC* toc, U32 stubIndex) : mTOC(toc), mStubIndex(stubIndex) {}
   // Deletes the read request and a chunk nobody took over.
   ~AtlasLoadRequest();
   AtlasLoadRequest(const AtlasLoadRequest&) = delete;
   AtlasLoadRequest& operator=(const AtlasLoadRequest&) = delete;

   AtlasTOC* mTOC;
   U32 mStubIndex;
   AtlasChunk* mChunk = nullptr;           // built from the data; null until built or when rejected
   AtlasDeferredIO* mReadRequest = nullptr; // owned; null until dispatched
};

// Where a stub's framed chunk lies in the file, [mBegin, mEnd).
struct AtlasChunkExtent
{
   U64 mBegin;
   U64 mEnd;
   AtlasTOC* mTOC;
   U32 mStubIndex;
};

class AtlasTOC
{
public:
   static constexpr S32 MaxTreeDepth = 15;

   explicit AtlasTOC(bool isQuadTree) : mIsQuadTree(isQuadTree) {}
   virtual ~AtlasTOC() = default;
   AtlasTOC(const AtlasTOC&) = delete;
   AtlasTOC& operator=(const AtlasTOC&) = delete;

   // The TOC body; false (with an error) for a body that cannot be right.
   virtual bool write(Stream&) { return false; }
   virtual bool read(Stream&) { return false; }
   // Rebuilds the coarser levels over a rectangle given in leaf chunks.
   virtual void regenerate(S32 /*x*/, S32 /*y*/, S32 /*width*/, S32 /*height*/) {}
   // IO thread: a chunk store of the stub landed (or failed).
   virtual void cbOnChunkWriteComplete(U32 /*stubIndex*/, AtlasDeferredIO& /*request*/) {}
   // Does nothing in every TOC; kept so that the operations line up.
   virtual void unusedHook(U32, U32) {}
   // IO thread: the bytes of a load were read (or the read failed).
   virtual void cbOnChunkReadIOComplete(AtlasLoadRequest* /*load*/, AtlasDeferredIO& /*request*/) {}
   // Main thread: a chunk arrived (null when its data was rejected); the
   // TOC takes it over or deletes it.
   virtual void cbOnChunkReadComplete(U32 /*stubIndex*/, AtlasChunk* chunk);
   virtual void setLoadingState(U32 /*stubIndex*/) {}
   // Attaches the load's ReadDeferred request; false when the stub locates
   // no readable chunk (then nothing is attached).
   virtual bool createReadRequest(AtlasLoadRequest* /*load*/) { return false; }
   virtual void dumpStub(U32 /*stubIndex*/) {}
   virtual void decayActivity(F32 /*seconds*/) {}
   // A new chunk of the TOC's type whose owning TOC is this one; caller owns.
   virtual AtlasChunk* constructChunk() { return nullptr; }
   // Appends at most `maximum` new load requests (the caller owns them).
   virtual void gatherLoadCandidates(std::vector<AtlasLoadRequest*>& /*out*/, U32 /*maximum*/) {}
   // Appends the extent of every stub whose location can hold a frame
   // within the file (opening refuses a file where two of them overlap).
   virtual void appendChunkExtents(std::vector<AtlasChunkExtent>& /*out*/) {}
   // The stub for messages: "(level @ x, y)", or "'name' (slot i)" in a flat TOC.
   virtual std::string describeStub(U32 stubIndex);

   // --- quadtree numbering ----------------------------------------------------
   static U32 levelBase(S32 level) { return U32(((U64(1) << (2 * level)) - 1) / 3); }
   static U32 stubCountForDepth(S32 depth) { return levelBase(depth); }
   static U32 nodeIndex(S32 level, S32 x, S32 y) { return levelBase(level) + (U32(x) << level) + U32(y); }

   S32 mTreeDepth = -1;            // -1 until set; at most MaxTreeDepth
   AtlasFile* mFile = nullptr;     // not owned
   bool mIsQuadTree;
};

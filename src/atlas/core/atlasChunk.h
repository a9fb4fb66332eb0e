// AtlasChunk: the base of every chunk a streamed terrain file stores, and the
// frame around a stored chunk.
//
// Framed chunk, at a stub's offset (little-endian):
//
//   offset  size  content
//   0       4     master sentinel 0x50535441 ("ATSP" on disk)
//   4       4     payload length N (u32)
//   8       4     head sentinel of the chunk type
//   12      N     payload, as the chunk's `write` produces it
//   12+N    4     tail sentinel of the chunk type
//
// A stub's length is the framed size N + 16, at most 8,388,608 bytes. The
// frame is outside input: a wrong sentinel, a length that disagrees with
// the stub or a payload the chunk cannot parse rejects the chunk with an
// error (readFromStream answers false) instead of stopping the process.
//
// Chunks are built on the deserializer thread and handed to the main thread,
// which owns them from then on (installed on a stub).
#pragma once

#include "platform/types.h"

class AtlasDeferredIO;
class AtlasTOC;
class Stream;

class AtlasChunk
{
public:
   static constexpr U32 MasterSentinel = 0x50535441;
   // Framing around the payload: master sentinel, length, head and tail.
   static constexpr U32 FrameOverhead = 16;
   // The largest framed chunk (the serialising buffer's size).
   static constexpr U32 MaxFramedSize = 8388608;

   virtual ~AtlasChunk() = default;

   // Payload. The base reads and writes the previous offset as u32; chunk
   // types whose payload begins with the base fields call it first. Both
   // answer false when the stream failed or the bytes make no sense.
   virtual bool write(Stream& stream);
   virtual bool read(Stream& stream);
   // Installed on its stub (main thread).
   virtual void prepare() {}
   // Builds this chunk from the four chunks of the next finer level, in the
   // child order of the quadtree numbering.
   virtual void generate(AtlasChunk* children[4]);
   // A new copy of this chunk, converted to a format where the type has one;
   // null when the type makes no copies. The caller owns the result.
   virtual AtlasChunk* generateCopy(S32 format);
   virtual U32 getHeadSentinel() { return 0xFFFFFFFF; }
   virtual U32 getTailSentinel() { return 0xFFFFFFFF; }

   // Where child i (quadtree child order) lands in its parent's texture
   // space when a parent is generated: column i & 1, row i >> 1, each half
   // the parent's size. Geometry and texture generation both place their
   // children by it, so a generated parent's geometry samples its
   // generated texture where the children did.
   static U32 childColumn(U32 i) { return i & 1; }
   static U32 childRow(U32 i) { return (i >> 1) & 1; }

   // Reads one framed chunk at the stream's position into an already
   // constructed chunk. expectedLength (the stub's length; 0: not known)
   // must equal N + 16. False, with an error, for a bad frame or payload.
   static bool readFromStream(AtlasChunk* chunk, Stream& stream, U32 expectedLength = 0);
   // A deferred append of the framed chunk (action WriteDeferred, flags
   // append, own the buffer, delete after completion), owned by the caller
   // until queued; null, with an error, when the chunk could not be written
   // whole (its frame would pass MaxFramedSize or its write failed).
   static AtlasDeferredIO* writeToIO(AtlasChunk* chunk);

   U32 mPayloadLength = 0;   // byte length of the payload as last read
   U32 mPreviousOffset = 0;  // where the chunk was stored before its latest store; 0 never
   AtlasTOC* mOwningTOC = nullptr; // set by the TOC that constructs the chunk; not owned
};

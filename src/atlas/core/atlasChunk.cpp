// Chunk framing: reading a framed chunk into a chunk object, serialising one
// into a deferred append.
#include "atlas/core/atlasChunk.h"

#include "atlas/core/atlasDeferredIO.h"
#include "console/console.h"
#include "core/memStream.h"
#include "platform/platformAssert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

bool AtlasChunk::write(Stream& stream)
{
   return stream.write(mPreviousOffset);
}

bool AtlasChunk::read(Stream& stream)
{
   return stream.read(&mPreviousOffset);
}

void AtlasChunk::generate(AtlasChunk*[4])
{
}

AtlasChunk* AtlasChunk::generateCopy(S32)
{
   return nullptr;
}

namespace
{
// A failed read and a wrong value both end in the caller's message, so the (sent1) to (sent3) tags
// in the log tell which part of the frame was bad.
bool readSentinel(Stream& stream, U32 expected, const char* message)
{
   U32 value = 0;
   if (stream.read(&value) && value == expected)
      return true;
   Con::errorf("%s", message);
   return false;
}
} // namespace

bool AtlasChunk::readFromStream(AtlasChunk* chunk, Stream& stream, U32 expectedLength)
{
   if (!readSentinel(stream, MasterSentinel,
                     "AtlasChunk::readFromStream - (sent1) invalid chunk master sentinel!"))
      return false;
   U32 length = 0;
   if (!stream.read(&length))
   {
      Con::errorf("AtlasChunk::readFromStream - the frame ends before its payload length.");
      return false;
   }
   const U32 limit = expectedLength ? expectedLength : MaxFramedSize;
   // The overhead is taken from the limit because length + 16 could wrap around for a length near
   // the U32 maximum, and the min keeps a limit under 16 from wrapping below zero. With an
   // expectedLength of 100 only a length of 84 passes; with 0, anything up to 8388592 does. This
   // also bounds the allocation below.
   if (length > limit - std::min(limit, FrameOverhead) ||
       (expectedLength && length + FrameOverhead != expectedLength))
   {
      Con::errorf("AtlasChunk::readFromStream - payload length %u does not fit the frame of %u bytes.",
                  length, limit);
      return false;
   }
   chunk->mPayloadLength = length;
   if (!readSentinel(stream, chunk->getHeadSentinel(),
                     "AtlasChunk::readFromStream - (sent2) invalid chunk head sentinel!"))
      return false;
   // These bytes are freed when this function returns, so a chunk's read must copy whatever it
   // keeps.
   std::unique_ptr<U8[]> payload(new U8[length ? length : 1]);
   if (!stream.readBytes(length, payload.get()))
   {
      Con::errorf("AtlasChunk::readFromStream - the payload of %u bytes is cut short.", length);
      return false;
   }
   // The tail is checked before parsing, so a chunk's read only runs on a payload that ends where
   // the length says.
   if (!readSentinel(stream, chunk->getTailSentinel(),
                     "AtlasChunk::readFromStream - (sent3) invalid chunk tail sentinel!"))
      return false;
   MemStream body(length, payload.get(), true, false);
   if (!chunk->read(body))
   {
      Con::errorf("AtlasChunk::readFromStream - the chunk's payload of %u bytes does not parse.", length);
      return false;
   }
   return true;
}

AtlasDeferredIO* AtlasChunk::writeToIO(AtlasChunk* chunk)
{
   // The payload is serialised into one buffer a byte longer than the
   // largest frame: a frame that reaches that last byte is too long, or was
   // cut (the stream stops at its end). Only the bytes written travel on.
   // Each thread that stores keeps its buffer (its pages are touched only
   // as far as frames reach).
   const U32 room = MaxFramedSize + 1;
   thread_local std::unique_ptr<U8, decltype(&std::free)> scratch(nullptr, &std::free);
   if (!scratch)
      scratch.reset(static_cast<U8*>(std::malloc(room)));
   if (!scratch)
   {
      Con::errorf("AtlasChunk::writeToIO - no memory for the serialising buffer.");
      return nullptr;
   }
   MemStream stream(room, scratch.get(), false, true);
   // The length goes in as 0 because the payload's size is known only once the chunk has written
   // itself; it is filled in below.
   bool ok = stream.write(MasterSentinel) && stream.write(U32(0)) &&
             stream.write(chunk->getHeadSentinel());
   ok = ok && chunk->write(stream) && stream.write(chunk->getTailSentinel());
   ok = ok && stream.getStatus() == Stream::Ok && stream.getPosition() <= MaxFramedSize;
   if (!ok)
   {
      Con::errorf("AtlasChunk::writeToIO - the chunk does not fit a frame of %u bytes; not stored.",
                  MaxFramedSize);
      return nullptr;
   }
   const U32 end = stream.getPosition();
   // Byte 4 is the length field, right behind the master sentinel. For a payload of 100 bytes end
   // is 116, and 100 is stored here.
   stream.setPosition(4);
   stream.write(U32(end - FrameOverhead));
   // The request gets a copy of its own because the next store on this thread reuses the scratch
   // buffer while this request may still be queued. It comes from new[] since the request frees it
   // with delete[].
   U8* bytes = new U8[end];
   std::memcpy(bytes, scratch.get(), end);
   // The offset 0 is a placeholder: with Append, doAction replaces it when the write is performed.
   return new AtlasDeferredIO(AtlasDeferredIO::WriteDeferred, 0, end, bytes,
                              AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer |
                                  AtlasDeferredIO::Append);
}

#include "core/zip/zipSubStream.h"

#include <algorithm>
#include <zlib.h>

ZipSubRStream::ZipSubRStream() = default;

ZipSubRStream::~ZipSubRStream()
{
   detachStream();
}

bool ZipSubRStream::attachStream(Stream* inner)
{
   if (!inner)
      return false;
   detachStream();
   mStream = inner;
   mStart = inner->getPosition();
   mZip = std::make_unique<z_stream_s>(); // zeroed: zlib's own allocators
   mInputBuffer = std::make_unique<U8[]>(InputBufferSize);
   mZip->next_in = mInputBuffer.get();
   mZip->avail_in = fillInput(InputBufferSize);
   // Negative window bits: raw deflate data, as zip members hold it.
   if (inflateInit2(mZip.get(), -MAX_WBITS) != Z_OK)
   {
      mZip.reset();
      detachStream();
      setStatus(IOError);
      return false;
   }
   setStatus(Ok);
   return true;
}

void ZipSubRStream::detachStream()
{
   if (mZip)
      inflateEnd(mZip.get());
   mZip.reset();
   mInputBuffer.reset();
   mStream = nullptr;
   mStart = 0;
   mUncompressedSize = 0;
   mUncompressedPosition = 0;
   mEndReached = false;
   setStatus(Closed);
}

bool ZipSubRStream::hasCapability(U32 capability) const
{
   return capability != 0 && (capability & ~U32(CanRead | CanPosition)) == 0;
}

// Reads up to count bytes of compressed input, cut to what the inner stream
// has left; the number read, 0 at its end or when the read fails.
U32 ZipSubRStream::fillInput(U32 count)
{
   U32 innerSize = mStream->getStreamSize();
   U32 position = mStream->getPosition();
   count = std::min(count, position < innerSize ? innerSize - position : 0);
   if (count == 0 || !mStream->readBytes(count, mInputBuffer.get()))
      return 0;
   return count;
}

// Inflates exactly size bytes into dest; produced tells how many came out.
// False when the data is corrupt or ends first. Every pass either moves data
// or leaves the loop, so a bad member cannot keep it turning.
bool ZipSubRStream::inflateInto(U8* dest, U32 size, U32& produced)
{
   mZip->next_out = dest;
   mZip->avail_out = size;
   bool ok = true;
   while (ok && mZip->avail_out > 0)
   {
      if (mEndReached)
         ok = false; // the deflate data ended before the member's size
      else if (mZip->avail_in == 0)
      {
         mZip->next_in = mInputBuffer.get();
         mZip->avail_in = fillInput(InputBufferSize);
         ok = mZip->avail_in > 0; // the compressed data ends early
      }
      else
      {
         int result = inflate(mZip.get(), Z_SYNC_FLUSH);
         mEndReached = result == Z_STREAM_END;
         // Z_BUF_ERROR with input and room left means no progress is possible.
         ok = result == Z_OK || result == Z_STREAM_END;
      }
   }
   produced = size - mZip->avail_out;
   return ok;
}

bool ZipSubRStream::readBytes(U32 size, void* buffer)
{
   if (size == 0)
      return true;
   if (!mStream || (getStatus() != Ok && getStatus() != EndOfStream))
      return false;
   U32 wanted = std::min(size, mUncompressedSize - mUncompressedPosition);
   U32 produced = 0;
   bool ok = wanted == 0 || inflateInto(static_cast<U8*>(buffer), wanted, produced);
   mUncompressedPosition += produced;
   if (!ok)
   {
      setStatus(IOError);
      return false;
   }
   setStatus(wanted < size ? EndOfStream : Ok);
   return wanted == size;
}

// Starts the member again from its first compressed byte.
bool ZipSubRStream::restart()
{
   Stream* inner = mStream;
   U32 start = mStart;
   U32 size = mUncompressedSize;
   detachStream();
   if (!inner->setPosition(start) || !attachStream(inner))
      return false;
   mUncompressedSize = size;
   return true;
}

bool ZipSubRStream::skip(U32 count)
{
   U8 scratch[2048];
   while (count > 0)
   {
      U32 piece = std::min<U32>(count, sizeof(scratch));
      if (!readBytes(piece, scratch))
         return false;
      count -= piece;
   }
   return true;
}

bool ZipSubRStream::setPosition(U32 position)
{
   if (!mStream || position > mUncompressedSize)
      return false;
   if ((position == 0 || position < mUncompressedPosition) && !restart())
      return false;
   return skip(position - mUncompressedPosition);
}

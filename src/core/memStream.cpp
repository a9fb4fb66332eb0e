/*
 * Serves reads and writes from one block of memory that never grows. A transfer reaching past the
 * end is cut short and answers false. Transfers go by the position and not by an earlier status,
 * so a stream at EndOfStream can be read again after setPosition moves it back.
 */
#include "core/memStream.h"

#include <cstring>

// Null memory makes the stream allocate size zeroed bytes and own them; memory passed in stays the
// caller's.
MemStream::MemStream(U32 size, void* memory, bool allowRead, bool allowWrite)
   : mBufferSize(size),
     mBufferBase(memory ? static_cast<U8*>(memory) : new U8[size]()),
     mOwnsMemory(memory == nullptr),
     mStreamCaps(CanPosition | (allowRead ? U32(CanRead) : 0u) | (allowWrite ? U32(CanWrite) : 0u))
{
   setStatus(Ok);
}

MemStream::~MemStream()
{
   if (mOwnsMemory)
      delete[] mBufferBase;
   mBufferBase = nullptr;
   setStatus(Closed);
}

bool MemStream::checkCapability(U32 capability)
{
   if (mStreamCaps & capability)
      return true;
   setStatus(IllegalCall);
   return false;
}

U32 MemStream::fitToEnd(U32 size) const
{
   // Cannot wrap: transfers and setPosition keep the position within the size.
   U32 available = mBufferSize - mCurrentPosition;
   return size < available ? size : available;
}

bool MemStream::readBytes(U32 size, void* buffer)
{
   if (size == 0)
      return true;
   if (!checkCapability(CanRead))
      return false;
   U32 count = fitToEnd(size);
   std::memcpy(buffer, mBufferBase + mCurrentPosition, count);
   mCurrentPosition += count;
   // Reading exactly to the end stays Ok; the next read finds 0 bytes and gives EndOfStream.
   setStatus(count < size ? EndOfStream : Ok);
   return count == size;
}

bool MemStream::writeBytes(U32 size, const void* buffer)
{
   if (size == 0)
      return true;
   if (!checkCapability(CanWrite))
      return false;
   U32 count = fitToEnd(size);
   std::memcpy(mBufferBase + mCurrentPosition, buffer, count);
   mCurrentPosition += count;
   // Unlike a read, a write that exactly fills the memory already leaves EndOfStream, though it
   // answers true.
   setStatus(mCurrentPosition == mBufferSize ? EndOfStream : Ok);
   return count == size;
}

bool MemStream::hasCapability(U32 capability) const
{
   return getStatus() != Closed && (mStreamCaps & capability) != 0;
}

bool MemStream::setPosition(U32 position)
{
   if (position > mBufferSize)
   {
      setStatus(UnknownError);
      return false;
   }
   mCurrentPosition = position;
   setStatus(position == mBufferSize ? EndOfStream : Ok);
   return true;
}

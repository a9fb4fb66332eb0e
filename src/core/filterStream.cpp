/*
 * The base class forwards reads and queries to whatever getStream returns, and answers false or 0
 * when that is null. The window class keeps an offset of its own and moves the inner stream only
 * during a read, so windows can share one inner stream if their reads do not overlap in time.
 * attachStream must come first, then setStreamOffset to narrow the window.
 */
#include "core/filterStream.h"

// --- FilterStream ----------------------------------------------------------------

bool FilterStream::readBytes(U32 size, void* buffer)
{
   Stream* inner = getStream();
   if (!inner)
      return false;
   bool result = inner->readBytes(size, buffer);
   setStatus(inner->getStatus());
   return result;
}

bool FilterStream::writeBytes(U32, const void*)
{
   return false;
}

bool FilterStream::hasCapability(U32 capability) const
{
   Stream* inner = getStream();
   return inner && inner->hasCapability(capability);
}

U32 FilterStream::getPosition() const
{
   Stream* inner = getStream();
   return inner ? inner->getPosition() : 0;
}

bool FilterStream::setPosition(U32 position)
{
   Stream* inner = getStream();
   return inner && inner->setPosition(position);
}

U32 FilterStream::getStreamSize()
{
   Stream* inner = getStream();
   return inner ? inner->getStreamSize() : 0;
}

// --- ResizeFilterStream ----------------------------------------------------------

bool ResizeFilterStream::attachStream(Stream* inner)
{
   if (!inner)
      return false;
   mStream = inner;
   mStartOffset = 0;
   mStreamLength = inner->getStreamSize();
   mCurrOffset = 0;
   setStatus(EndOfStream);
   return true;
}

void ResizeFilterStream::detachStream()
{
   mStream = nullptr;
   mStartOffset = 0;
   mStreamLength = 0;
   mCurrOffset = 0;
   setStatus(Closed);
}

bool ResizeFilterStream::setStreamOffset(U32 startOffset, U32 size)
{
   if (!mStream)
      return false;
   U32 innerSize = mStream->getStreamSize();
   // Subtracting avoids a sum that could wrap: with inner size 100 and start 90, a size of 20
   // exceeds the 10 left. A refusal keeps the old window.
   if (startOffset >= innerSize || size > innerSize - startOffset)
      return false;
   mStartOffset = startOffset;
   mStreamLength = size;
   mCurrOffset = 0;
   setStatus(size == 0 ? EndOfStream : Ok);
   return true;
}

bool ResizeFilterStream::setPosition(U32 position)
{
   if (!mStream)
      return false;
   if (position < mStreamLength)
   {
      mCurrOffset = position;
      return true;
   }
   mCurrOffset = mStreamLength;
   return false;
}

bool ResizeFilterStream::readBytes(U32 size, void* buffer)
{
   if (size == 0)
      return true;
   if (getStatus() == Closed || !mStream)
      return false;
   // Cannot wrap: the offset never passes the window's length.
   U32 left = mStreamLength - mCurrOffset;
   if (left == 0)
   {
      setStatus(EndOfStream);
      return false;
   }
   U32 savedPosition = mStream->getPosition();
   if (!mStream->setPosition(mStartOffset + mCurrOffset))
   {
      mStream->setPosition(savedPosition);
      return false;
   }
   U32 count = size < left ? size : left;
   bool result = mStream->readBytes(count, buffer);
   mCurrOffset += count;
   // Taken before the restore below, which may change the inner stream's status.
   setStatus(mStream->getStatus());
   mStream->setPosition(savedPosition);
   // With 10 bytes left, a request for 20 delivers 10; the inner read succeeded, so its status
   // need not show the end.
   if (result && count < size)
      setStatus(EndOfStream);
   return result && count == size;
}

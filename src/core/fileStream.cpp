/*
 * Requests are met from the buffer first; what remains goes to the file, either in one direct call
 * or through a newly started buffer. While the buffer is valid, mBuffPos is the stream's position;
 * once it is cleared, the file's own position counts, so dirty bytes must be flushed before the
 * buffer is cleared for reuse. The file's status is copied into the stream's after file calls, and
 * mEOF remembers an end met while buffered bytes are still unread.
 */
#include "core/fileStream.h"

#include "console/console.h"

#include <algorithm>
#include <cstring>

FileStream::FileStream() = default;

FileStream::~FileStream()
{
   close();
}

bool FileStream::open(const char* path, AccessMode mode)
{
   // Capabilities by access mode: Read, Write, ReadWrite, WriteAppend.
   static const U32 kCaps[] = {CanRead | CanPosition, CanWrite | CanPosition,
                               CanRead | CanWrite | CanPosition, CanWrite | CanPosition};
   close();
   clearBuffer();
   mEOF = false;
   mFile.open(path, mode);
   takeFileStatus();
   // kCaps is indexed by mode, so its order must follow AccessMode. A failed open leaves no
   // capability, and reads and writes then end in IllegalCall.
   mStreamCaps = getStatus() == Ok ? kCaps[mode] : 0;
   return getStatus() == Ok;
}

void FileStream::close()
{
   if (getStatus() == Closed)
      return;
   // A failed flush is only reported: the file is closed all the same and the unwritten bytes are
   // dropped.
   if (!flush())
      Con::errorf("FileStream::close - buffered bytes could not be written (%s)",
                  getStatusString(getStatus()));
   mFile.close();
   mStreamCaps = 0;
   setStatus(Closed);
   clearBuffer();
   mEOF = false;
}

void FileStream::clearBuffer()
{
   mBuffHead = BufferInvalid;
   mBuffPos = 0;
   mBuffTail = 0;
   mDirty = false;
}

bool FileStream::fileStatusIsUsable() const
{
   return mFile.getStatus() == File::Ok || mFile.getStatus() == File::EndOfStream;
}

bool FileStream::flush()
{
   if (!mDirty)
      return true;
   // After a fill the file stands past the tail, so it must go back to the head first. The write
   // then leaves it at tail + 1, from where readBytes and writeBytes carry on.
   if (mFile.getPosition() != mBuffHead)
      mFile.setPosition(mBuffHead, true);
   if (!fileStatusIsUsable())
   {
      takeFileStatus();
      return false;
   }
   mFile.write(mBuffTail - mBuffHead + 1, mBuffer + (mBuffHead & BlockMask));
   takeFileStatus();
   if (!fileStatusIsUsable())
      return false;
   mDirty = false;
   return true;
}

// --- reading -----------------------------------------------------------------------

// Copies what the buffer holds from the position on, at most remaining bytes.
void FileStream::copyFromBuffer(U8*& dest, U32& remaining)
{
   U32 available = mBuffPos > mBuffTail ? 0 : mBuffTail - mBuffPos + 1;
   U32 count = std::min(available, remaining);
   std::memcpy(dest, mBuffer + (mBuffPos & BlockMask), count);
   mBuffPos += count;
   dest += count;
   remaining -= count;
}

// A read is done: true when nothing remains wanted, else the end was met.
bool FileStream::endRead(U32 remaining)
{
   if (remaining == 0)
      return true;
   setStatus(EndOfStream);
   mEOF = true;
   return false;
}

// Loads the rest of start's block from start on. A start at or past the end
// of the file leaves the buffer empty and the end reached.
bool FileStream::fillBuffer(U32 start)
{
   if (mFile.getPosition() != start)
      mFile.setPosition(start, true);
   if (!fileStatusIsUsable())
   {
      takeFileStatus();
      return false;
   }
   if (mFile.getStatus() == File::EndOfStream)
   {
      clearBuffer();
      mEOF = true;
      return true;
   }
   // Offset and index stay aligned: start 10000 gives index 1808 and a read of at most 6384 bytes,
   // ending at offset 16383.
   U32 index = start & BlockMask;
   U32 bytesRead = 0;
   mFile.read(BufferSize - index, mBuffer + index, &bytesRead);
   takeFileStatus();
   clearBuffer();
   if (!fileStatusIsUsable() || bytesRead == 0)
   {
      mEOF = bytesRead == 0;
      return fileStatusIsUsable();
   }
   mBuffHead = mBuffPos = start;
   mBuffTail = start + bytesRead - 1;
   if (getStatus() == EndOfStream)
   {
      // The request may still be met from what was read.
      setStatus(Ok);
      // Keeps readBytes from asking the file again once these bytes are used up.
      mEOF = true;
   }
   return true;
}

bool FileStream::readDirect(U8* dest, U32 size)
{
   clearBuffer();
   U32 bytesRead = 0;
   mFile.read(size, dest, &bytesRead);
   takeFileStatus();
   if (!fileStatusIsUsable())
      return false;
   return endRead(size - bytesRead);
}

bool FileStream::readBytes(U32 size, void* buffer)
{
   if (!hasCapability(CanRead))
   {
      setStatus(IllegalCall);
      return false;
   }
   if (getStatus() != Ok)
      return false;
   U8* dest = static_cast<U8*>(buffer);
   U32 remaining = size;
   if (isBufferValid())
   {
      copyFromBuffer(dest, remaining);
      if (remaining == 0)
         return true;
      // The buffer is used up and more is wanted.
      if (!flush())
         return false;
      // The position is now tail + 1, where the file stands too, so dropping the buffer loses
      // nothing.
      clearBuffer();
   }
   if (mEOF || remaining == 0)
      return endRead(remaining);
   U32 position = mFile.getPosition();
   // From position 8000 the block has 191 bytes before its last one: a request for 191 is
   // buffered, one for 192 goes direct.
   if (remaining > blockEnd(position) - position)
      return readDirect(dest, remaining);
   if (!fillBuffer(position))
      return false;
   if (isBufferValid())
      copyFromBuffer(dest, remaining);
   return endRead(remaining);
}

// --- writing -----------------------------------------------------------------------

bool FileStream::writeBytes(U32 size, const void* buffer)
{
   if (!hasCapability(CanWrite))
   {
      setStatus(IllegalCall);
      return false;
   }
   // EndOfStream is accepted here, unlike in readBytes, because writing at the end is how a file
   // grows.
   if (getStatus() != Ok && getStatus() != EndOfStream)
      return false;
   const U8* src = static_cast<const U8*>(buffer);
   U32 remaining = size;
   if (isBufferValid())
   {
      // Fill the buffer's block from the position on.
      U32 last = blockEnd(mBuffHead);
      U32 count = std::min(mBuffPos > last ? 0 : last - mBuffPos + 1, remaining);
      std::memcpy(mBuffer + (mBuffPos & BlockMask), src, count);
      mBuffPos += count;
      src += count;
      remaining -= count;
      // Overwriting inside the buffer keeps the tail: with tail 499, 50 bytes written at 100 only
      // move the position to 150.
      mBuffTail = std::max(mBuffTail, mBuffPos - 1);
      mDirty = mDirty || count > 0;
   }
   if (remaining == 0)
      return true;
   if (!flush())
      return false;
   U32 position = mFile.getPosition();
   if (remaining > blockEnd(position) - position)
   {
      clearBuffer();
      mFile.write(remaining, src);
      takeFileStatus();
      return fileStatusIsUsable();
   }
   // The block is not read first: only the bytes from position on count as valid, and flush writes
   // just those.
   std::memcpy(mBuffer + (position & BlockMask), src, remaining);
   mBuffHead = position;
   mBuffPos = position + remaining;
   mBuffTail = mBuffPos - 1;
   mDirty = true;
   return true;
}

// --- position and size ---------------------------------------------------------------

bool FileStream::hasCapability(U32 capability) const
{
   return (mStreamCaps & capability) != 0;
}

U32 FileStream::getPosition() const
{
   return isBufferValid() ? mBuffPos : mFile.getPosition();
}

bool FileStream::setPosition(U32 position)
{
   if (isBufferValid() && mBuffHead <= position && position <= mBuffTail)
   {
      // Bytes lie ahead in the buffer, so an earlier end no longer holds.
      mBuffPos = position;
      if (getStatus() == EndOfStream)
         setStatus(Ok);
      return true;
   }
   // Tail + 1 also comes this way, and the file's status then tells whether it is the end. A
   // failed flush leaves the buffer and the position as they were.
   if (!flush())
      return false;
   clearBuffer();
   mFile.setPosition(position, true);
   takeFileStatus();
   mEOF = getStatus() == EndOfStream;
   return fileStatusIsUsable();
}

U32 FileStream::getStreamSize()
{
   U32 size = mFile.getSize();
   // Dirty bytes may reach past the file's end: a 100-byte file with a dirty tail at 149 counts as
   // 150.
   return mDirty ? std::max(size, mBuffTail + 1) : size;
}

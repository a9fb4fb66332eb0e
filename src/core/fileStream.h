// FileStream: a file read and written through an 8 KB buffer.
//
// The buffer mirrors part of one 8192-byte-aligned block of the file: file
// offset o belongs to the block [o & ~8191, o | 8191] and sits at buffer index
// o & 8191. While the buffer is valid it holds the file's bytes head..tail
// (all in one block) and the stream's position lies in head..tail + 1;
// written bytes may wait there (dirty) until a flush, a move out of the
// buffer, a read past it, or close. Requests that would reach the block's last
// byte bypass the buffer and go to the file in one call.
//
// Reads answer true only when every byte asked for was delivered; a read that
// meets the end of the file delivers what there is, answers false and leaves
// EndOfStream, which stays until the stream is repositioned.
#pragma once

#include "core/stream.h"
#include "platform/platformFile.h"

class FileStream : public Stream
{
public:
   static constexpr U32 BufferSize = 8192;

   FileStream();
   ~FileStream() override;
   FileStream(const FileStream&) = delete;
   FileStream& operator=(const FileStream&) = delete;

   // Closes a stream still open (writing its buffer), then opens path. Read
   // gives CanRead|CanPosition; Write and WriteAppend CanWrite|CanPosition;
   // ReadWrite all three. The position starts at 0 in every mode: to append,
   // set it to getStreamSize().
   bool open(const char* path, AccessMode mode);
   // Writes a dirty buffer, closes the file; status Closed.
   void close();
   // Writes the buffered bytes to the file if they are dirty.
   bool flush();

   bool readBytes(U32 size, void* buffer) override;
   bool writeBytes(U32 size, const void* buffer) override;
   bool hasCapability(U32 capability) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getStreamSize() override;

private:
   static constexpr U32 BufferInvalid = U32_MAX;
   static constexpr U32 BlockMask = BufferSize - 1;
   static U32 blockEnd(U32 offset) { return offset | BlockMask; }

   bool isBufferValid() const { return mBuffHead != BufferInvalid; }
   void clearBuffer();
   void copyFromBuffer(U8*& dest, U32& remaining);
   bool fillBuffer(U32 start);
   bool readDirect(U8* dest, U32 size);
   bool endRead(U32 remaining);
   void takeFileStatus() { setStatus(mFile.getStatus()); }
   bool fileStatusIsUsable() const;

   File mFile;
   U32 mStreamCaps = 0;
   U8 mBuffer[BufferSize];
   U32 mBuffHead = BufferInvalid; // file offset of the first valid byte
   U32 mBuffPos = 0;              // the stream's position while the buffer is valid
   U32 mBuffTail = 0;             // file offset of the last valid byte
   bool mDirty = false;           // the buffer holds bytes the file lacks
   bool mEOF = false;             // the file's end was met at the buffer's tail
};

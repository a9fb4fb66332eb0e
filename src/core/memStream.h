// MemStream: a stream over one memory block of fixed size, the caller's or
// its own. Reads and writes never go past the block: a request that would is
// cut at its end, answers false and leaves EndOfStream. The position never
// exceeds the size (a refused setPosition leaves it where it was).
#pragma once

#include "core/stream.h"

class MemStream : public Stream
{
public:
   // Over the caller's block (not owned, must outlive the stream), or, for a
   // null memory, over a zeroed block of `size` bytes that the stream owns.
   MemStream(U32 size, void* memory = nullptr, bool allowRead = true, bool allowWrite = true);
   ~MemStream() override;
   MemStream(const MemStream&) = delete;
   MemStream& operator=(const MemStream&) = delete;

   bool readBytes(U32 size, void* buffer) override;
   bool writeBytes(U32 size, const void* buffer) override;
   bool hasCapability(U32 capability) const override;
   U32 getPosition() const override { return mCurrentPosition; }
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mBufferSize; }

   // The block (owned by the stream or by whoever passed it).
   void* getBuffer() const { return mBufferBase; }

private:
   // True with the capability; otherwise IllegalCall and false.
   bool checkCapability(U32 capability);
   // The part of a request of size bytes that fits before the end.
   U32 fitToEnd(U32 size) const;

   U32 mBufferSize;
   U8* mBufferBase;
   bool mOwnsMemory;
   U32 mStreamCaps;
   U32 mCurrentPosition = 0;
};

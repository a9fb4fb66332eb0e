// ZipSubRStream: the read stream of a deflated zip member. It is attached to
// the archive's file stream standing at the member's compressed data and
// inflates raw deflate data (no zlib header) through zlib, reading compressed
// input in 4096-byte blocks. Positions are in uncompressed bytes; moving
// backwards restarts the inflation from the member's start, so members are
// best read in order. Member CRC-32 values are not verified.
//
// Reads behave as the engine's other streams: a read answers true only when
// every byte asked for was delivered. A read that meets the member's end
// delivers what is left, answers false and leaves EndOfStream. Compressed
// data that is corrupt or ends before the member's size is reached fails the
// read with IOError; the stream never repeats an inflate call that cannot
// progress.
#pragma once

#include "core/filterStream.h"

#include <memory>

struct z_stream_s;

class ZipSubRStream : public FilterStream
{
public:
   static constexpr U32 InputBufferSize = 4096;

   ZipSubRStream();
   ~ZipSubRStream() override;
   ZipSubRStream(const ZipSubRStream&) = delete;
   ZipSubRStream& operator=(const ZipSubRStream&) = delete;

   // Keeps inner (not owned) and its position as the member's start; status
   // Ok. False for null, or when zlib cannot be set up (status IOError).
   bool attachStream(Stream* inner) override;
   void detachStream() override;
   Stream* getStream() const override { return mStream; }

   // The member's uncompressed size; the resource manager sets it right after
   // attaching. Reads never deliver more.
   void setUncompressedSize(U32 size) { mUncompressedSize = size; }

   bool readBytes(U32 size, void* buffer) override;
   bool hasCapability(U32 capability) const override;
   U32 getPosition() const override { return mUncompressedPosition; }
   // Within 0..size; false beyond it or when skipping fails.
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mUncompressedSize; }

private:
   U32 fillInput(U32 count);
   bool inflateInto(U8* dest, U32 size, U32& produced);
   bool restart();
   bool skip(U32 count);

   Stream* mStream = nullptr;
   U32 mStart = 0;
   U32 mUncompressedSize = 0;
   U32 mUncompressedPosition = 0;
   bool mEndReached = false; // zlib reported the end of the deflate data
   std::unique_ptr<z_stream_s> mZip;
   std::unique_ptr<U8[]> mInputBuffer;
};

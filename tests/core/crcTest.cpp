/*
 * Checks calculateCRC on bytes in memory and calculateCRCStream on streams. The memory tests pin
 * known values, which lets the stream tests take calculateCRC over the same bytes as their
 * expected result. ByteStream stands in for a file, and its log of read sizes, its failing read
 * and its switch for repositioning make the block sizes, the rewind and the early stops visible as
 * well as the sum.
 */
#include "core/crc.h"

#include "core/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A readable, positionable stream over bytes, recording the reads asked of it.
// failAtRead makes that read (counting from 0) fail.
class ByteStream : public Stream
{
public:
   explicit ByteStream(std::vector<U8> bytes) : mBytes(std::move(bytes)) { setStatus(Ok); }

   bool readBytes(U32 size, void* buffer) override
   {
      readSizes.push_back(size);
      // The request is logged before it can be refused, so failAtRead = 1 leaves two entries in
      // readSizes. Comparing with the bytes left cannot wrap, because mPosition stays at or below
      // the size.
      if (S32(readSizes.size()) - 1 == failAtRead || size > mBytes.size() - mPosition)
      {
         setStatus(IOError);
         return false;
      }
      std::memcpy(buffer, mBytes.data() + mPosition, size);
      mPosition += size;
      return true;
   }
   bool writeBytes(U32, const void*) override { return false; }
   bool hasCapability(U32 capability) const override
   {
      return capability == CanRead || (capability == CanPosition && positionable);
   }
   U32 getPosition() const override { return mPosition; }
   bool setPosition(U32 position) override
   {
      if (!positionable || position > mBytes.size())
         return false;
      mPosition = position;
      return true;
   }
   U32 getStreamSize() override { return U32(mBytes.size()); }

   std::vector<U32> readSizes;
   S32 failAtRead = -1;
   bool positionable = true;

private:
   std::vector<U8> mBytes;
   U32 mPosition = 0;
};

std::vector<U8> patternBytes(U32 count)
{
   std::vector<U8> bytes(count);
   // The fixed seed gives the same bytes on every run.
   U32 x = 12345;
   for (U8& b : bytes)
   {
      x = x * 1103515245u + 12345u;
      b = U8(x >> 16);
   }
   return bytes;
}
} // namespace

TEST(CalculateCRC, HasNoFinalInversion)
{
   // The published CRC-32 of "abc" is 0x352441C2, of "123456789" 0xCBF43926;
   // the engine keeps their complements.
   EXPECT_EQ(0xCADBBE3Du, calculateCRC("abc", 3, 0xFFFFFFFFu));
   EXPECT_EQ(0x340BC6D9u, calculateCRC("123456789", 9));
}

TEST(CalculateCRC, SingleBytesFromZeroGiveTableEntries)
{
   struct Case
   {
      U8 byte;
      U32 entry;
   } cases[] = {{0x00, 0}, {0x01, 0x77073096u}, {0x80, 0xEDB88320u}, {0xFF, 0x2D02EF8Du}};
   for (const Case& c : cases)
      EXPECT_EQ(c.entry, calculateCRC(&c.byte, 1, 0)) << "byte " << U32(c.byte);
}

TEST(CalculateCRC, EmptyDataAndChaining)
{
   EXPECT_EQ(0x12345678u, calculateCRC("", 0, 0x12345678u));
   // Chaining works because the result is not inverted: it can be passed straight back in as the
   // next start value.
   EXPECT_EQ(calculateCRC("abc", 3), calculateCRC("c", 1, calculateCRC("ab", 2)));
}

TEST(CalculateCRCStream, ReadsWholeStreamInBlocksAndRewinds)
{
   std::vector<U8> bytes = patternBytes(10000);
   ByteStream stream(bytes);
   // Starting in the middle proves that the function rewinds by itself; without that only 5000
   // bytes would be summed.
   stream.setPosition(5000);
   EXPECT_EQ(calculateCRC(bytes.data(), U32(bytes.size())), calculateCRCStream(stream));
   EXPECT_EQ((std::vector<U32>{4096, 4096, 1808}), stream.readSizes);
   EXPECT_EQ(0u, stream.getPosition());
}

TEST(CalculateCRCStream, EmptyStreamGivesStartValue)
{
   ByteStream stream({});
   EXPECT_EQ(0xABCDEF01u, calculateCRCStream(stream, 0xABCDEF01u));
   EXPECT_TRUE(stream.readSizes.empty());
}

TEST(CalculateCRCStream, FailedReadStopsAndLeavesStatus)
{
   std::vector<U8> bytes = patternBytes(9000);
   ByteStream stream(bytes);
   stream.failAtRead = 1;
   // Only the first 4096 bytes count, and the stream is still put back to 0 after the failure.
   EXPECT_EQ(calculateCRC(bytes.data(), 4096), calculateCRCStream(stream));
   EXPECT_EQ(2u, stream.readSizes.size()) << "no read after the failed one";
   EXPECT_EQ(Stream::IOError, stream.getStatus());
   EXPECT_EQ(0u, stream.getPosition());
}

TEST(CalculateCRCStream, StreamThatCannotRewindIsNotRead)
{
   ByteStream stream(patternBytes(100));
   stream.positionable = false;
   EXPECT_EQ(InitialCRCValue, calculateCRCStream(stream));
   EXPECT_TRUE(stream.readSizes.empty());
}

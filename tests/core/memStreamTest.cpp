/*
 * Checks MemStream over blocks lent by the caller and over one it allocates itself. The tests
 * follow how a transfer moves the position, how much a short transfer copies, and which status is
 * left behind. Several blocks carry marker bytes such as 0xAA, so that a copy running too far
 * shows up.
 */
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemStream, ReadingToTheEndIsOkThenEndOfStream)
{
   U8 block[4] = {1, 2, 3, 4};
   MemStream stream(sizeof(block), block, true, false);
   U8 out[4] = {};
   EXPECT_TRUE(stream.readBytes(4, out));
   // Reading exactly to the end still leaves Ok; the next read that finds nothing sets
   // EndOfStream.
   EXPECT_EQ(Stream::Ok, stream.getStatus());
   EXPECT_EQ(0, std::memcmp(block, out, 4));
   EXPECT_FALSE(stream.readBytes(1, out));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
}

TEST(MemStream, ShortReadCopiesWhatIsThere)
{
   U8 block[4] = {1, 2, 3, 4};
   MemStream stream(sizeof(block), block, true, false);
   // From position 2 two of the four bytes asked for exist, so 3 and 4 arrive and out[2] keeps its
   // 9.
   stream.setPosition(2);
   U8 out[4] = {9, 9, 9, 9};
   EXPECT_FALSE(stream.readBytes(4, out));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
   EXPECT_EQ(4u, stream.getPosition());
   EXPECT_EQ(3, out[0]);
   EXPECT_EQ(4, out[1]);
   EXPECT_EQ(9, out[2]);
}

TEST(MemStream, WritingPastTheEndCopiesWhatFits)
{
   U8 block[4] = {0, 0, 0xAA, 0xAA};
   // The stream is told of 2 bytes out of 4, so the last two are guards.
   MemStream stream(2, block);
   const U8 data[3] = {1, 2, 3};
   EXPECT_FALSE(stream.writeBytes(3, data));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
   EXPECT_EQ(2u, stream.getPosition());
   EXPECT_EQ(1, block[0]);
   EXPECT_EQ(2, block[1]);
   EXPECT_EQ(0xAA, block[2]) << "nothing written past the stream's size";

   stream.setPosition(0);
   EXPECT_TRUE(stream.writeBytes(1, data));
   EXPECT_EQ(Stream::Ok, stream.getStatus());
   // Unlike a read, a write that fills the last byte succeeds and sets EndOfStream at once.
   EXPECT_TRUE(stream.writeBytes(1, data));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus()) << "a write that reaches the end exactly";
}

TEST(MemStream, CapabilitiesGateReadsAndWrites)
{
   U8 block[4] = {};
   MemStream readOnly(sizeof(block), block, true, false);
   EXPECT_TRUE(readOnly.hasCapability(Stream::CanRead));
   EXPECT_TRUE(readOnly.hasCapability(Stream::CanPosition));
   EXPECT_FALSE(readOnly.hasCapability(Stream::CanWrite));
   EXPECT_FALSE(readOnly.writeBytes(1, block));
   EXPECT_EQ(Stream::IllegalCall, readOnly.getStatus());

   MemStream writeOnly(sizeof(block), block, false, true);
   EXPECT_TRUE(writeOnly.readBytes(0, nullptr)) << "reading nothing needs no capability";
   EXPECT_FALSE(writeOnly.readBytes(1, block));
   EXPECT_EQ(Stream::IllegalCall, writeOnly.getStatus());
}

TEST(MemStream, RefusedPositionKeepsAccessInsideTheBlock)
{
   U8 block[8] = {1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA};
   MemStream stream(4, block);
   ASSERT_TRUE(stream.setPosition(3));
   EXPECT_FALSE(stream.setPosition(5));
   EXPECT_EQ(Stream::UnknownError, stream.getStatus());
   EXPECT_EQ(3u, stream.getPosition());

   const U8 data[4] = {7, 7, 7, 7};
   // The refused move left the position at 3, so one byte fits, in block[3]; had 5 been taken, the
   // write would land in the guard bytes.
   EXPECT_FALSE(stream.writeBytes(4, data));
   U8 out[4] = {};
   EXPECT_FALSE(stream.readBytes(4, out));
   for (U32 i = 4; i < 8; ++i)
      EXPECT_EQ(0xAA, block[i]) << "byte " << i;

   EXPECT_TRUE(stream.setPosition(4));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus()) << "a position at the size is the end";
}

TEST(MemStream, OwnedBlockStartsZeroed)
{
   MemStream stream(16);
   EXPECT_EQ(Stream::Ok, stream.getStatus());
   EXPECT_EQ(16u, stream.getStreamSize());
   U8 out[16];
   // The buffer starts as 0xFF, so the zeros found below must come from the stream.
   std::memset(out, 0xFF, sizeof(out));
   EXPECT_TRUE(stream.readBytes(16, out));
   for (U8 b : out)
      EXPECT_EQ(0, b);
}

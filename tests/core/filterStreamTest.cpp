/*
 * Checks ResizeFilterStream over a 20-byte MemStream whose byte values equal their offsets, so a
 * value read through the window tells where in the inner stream it came from. The tests attach the
 * window, narrow it where needed with setStreamOffset, then compare positions, statuses and
 * refusals, which all count from the window's start.
 */
#include "core/filterStream.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

namespace
{
// A 20-byte inner stream holding the bytes 0..19, read-only.
struct Inner
{
   U8 bytes[20];
   MemStream stream;
   // The stream is built before the loop fills the bytes; this works because MemStream reads the
   // caller's block itself, not a copy.
   Inner() : stream(sizeof(bytes), bytes, true, false)
   {
      for (U8 i = 0; i < 20; ++i)
         bytes[i] = i;
   }
};
} // namespace

TEST(ResizeFilterStream, AttachShowsTheWholeInnerStream)
{
   Inner inner;
   ResizeFilterStream window;
   EXPECT_EQ(Stream::Closed, window.getStatus());
   ASSERT_TRUE(window.attachStream(&inner.stream));
   EXPECT_EQ(&inner.stream, window.getStream());
   EXPECT_EQ(20u, window.getStreamSize());
   // A fresh attach reports EndOfStream even though 20 bytes are in view; setStreamOffset with a
   // non-empty range turns the status to Ok.
   EXPECT_EQ(Stream::EndOfStream, window.getStatus());
   EXPECT_FALSE(window.attachStream(nullptr));
}

TEST(ResizeFilterStream, WindowBounds)
{
   // A range must end by byte 20: 5 + 10 = 15 fits, 15 + 6 = 21 does not. 1 + U32_MAX wraps to 0
   // in 32 bits, so a plain sum would wrongly pass.
   struct Case
   {
      U32 start, size;
      bool accepted;
      Stream::Status status;
   } cases[] = {
      {10, 0, true, Stream::EndOfStream}, {20, 0, false, Stream::EndOfStream},
      {5, 10, true, Stream::Ok},          {15, 6, false, Stream::EndOfStream},
      {0, 20, true, Stream::Ok},          {1, U32_MAX, false, Stream::EndOfStream},
   };
   for (const Case& c : cases)
   {
      Inner inner;
      ResizeFilterStream window;
      window.attachStream(&inner.stream);
      EXPECT_EQ(c.accepted, window.setStreamOffset(c.start, c.size)) << c.start << "+" << c.size;
      EXPECT_EQ(c.status, window.getStatus()) << c.start << "+" << c.size;
   }
   ResizeFilterStream detached;
   EXPECT_FALSE(detached.setStreamOffset(0, 0));
}

TEST(ResizeFilterStream, ReadsInsideTheWindowAndRestoresTheInnerPosition)
{
   Inner inner;
   ResizeFilterStream window;
   window.attachStream(&inner.stream);
   ASSERT_TRUE(window.setStreamOffset(5, 10));
   // Position 17 lies outside the window, so the read has to seek to byte 5 and then put 17 back.
   inner.stream.setPosition(17);

   U8 out[4] = {};
   EXPECT_TRUE(window.readBytes(4, out));
   EXPECT_EQ((std::vector<U8>{5, 6, 7, 8}), std::vector<U8>(out, out + 4));
   EXPECT_EQ(4u, window.getPosition());
   EXPECT_EQ(17u, inner.stream.getPosition());

   // Window position 8 is inner byte 5 + 8 = 13, so 13 and 14 are left before the window ends at
   // 15.
   ASSERT_TRUE(window.setPosition(8));
   U8 tail[4] = {0xAA, 0xAA, 0xAA, 0xAA};
   EXPECT_FALSE(window.readBytes(4, tail)) << "the window ends two bytes on";
   EXPECT_EQ(Stream::EndOfStream, window.getStatus());
   EXPECT_EQ((std::vector<U8>{13, 14, 0xAA, 0xAA}), std::vector<U8>(tail, tail + 4));
   EXPECT_EQ(10u, window.getPosition());
   EXPECT_FALSE(window.readBytes(1, tail));
}

TEST(ResizeFilterStream, PositionsAndRefusals)
{
   Inner inner;
   ResizeFilterStream window;
   EXPECT_FALSE(window.setPosition(0));
   EXPECT_EQ(0u, window.getPosition());
   window.attachStream(&inner.stream);
   window.setStreamOffset(2, 6);
   EXPECT_TRUE(window.setPosition(5));
   // The size itself is refused as a position, yet the window still moves there; 100 is cut to 6
   // likewise.
   EXPECT_FALSE(window.setPosition(6));
   EXPECT_EQ(6u, window.getPosition());
   EXPECT_FALSE(window.setPosition(100));
   EXPECT_EQ(6u, window.getPosition());

   U8 byte = 1;
   EXPECT_FALSE(window.writeBytes(1, &byte)) << "filter streams are read-only";
   EXPECT_TRUE(window.hasCapability(Stream::CanRead));
   EXPECT_FALSE(window.hasCapability(Stream::CanWrite)) << "taken from the inner stream";

   window.detachStream();
   EXPECT_EQ(Stream::Closed, window.getStatus());
   EXPECT_EQ(nullptr, window.getStream());
   EXPECT_FALSE(window.readBytes(1, &byte));
   EXPECT_TRUE(window.readBytes(0, &byte));
}

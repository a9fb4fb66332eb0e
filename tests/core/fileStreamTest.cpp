// FileStream against files written and read through the C library.
#include "core/fileStream.h"

#include "../fileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A recognisable byte for every offset, so a byte in the wrong place shows.
std::vector<U8> pattern(U32 size)
{
   std::vector<U8> bytes(size);
   // i * 7 alone would repeat every 251 bytes. Adding i / 251 shifts each run by one, so byte 0 is
   // 0 but byte 251 is 1, and data from a wrong block does not match.
   for (U32 i = 0; i < size; ++i)
      bytes[i] = U8((i * 7 + i / 251) % 251);
   return bytes;
}

std::vector<U8> readAllByteByByte(FileStream& stream)
{
   std::vector<U8> bytes;
   U8 c;
   // Stops at the first read that fails and leaves the stream's status as that read set it, for
   // the caller to check.
   while (stream.readBytes(1, &c))
      bytes.push_back(c);
   return bytes;
}
} // namespace

TEST(FileStream, ClosedUntilOpened)
{
   TempDir dir;
   FileStream stream;
   EXPECT_EQ(Stream::Closed, stream.getStatus());
   EXPECT_FALSE(stream.hasCapability(Stream::CanRead | Stream::CanWrite | Stream::CanPosition));
   U8 byte;
   // Even a read of 0 bytes fails on a closed stream.
   EXPECT_FALSE(stream.readBytes(0, &byte));
   EXPECT_FALSE(stream.open((dir / "missing").c_str(), Stream::Read));
   EXPECT_EQ(Stream::IOError, stream.getStatus());
}

TEST(FileStream, CapabilitiesByMode)
{
   TempDir dir;
   struct Case
   {
      Stream::AccessMode mode;
      bool read, write;
   } cases[] = {{Stream::Read, true, false},
                {Stream::Write, false, true},
                {Stream::ReadWrite, true, true},
                {Stream::WriteAppend, false, true}};
   for (const Case& c : cases)
   {
      // Written anew for each case, because opening with Write empties the file and the readable
      // modes need a byte to read.
      writeFileText(dir / "f", "abc");
      FileStream stream;
      ASSERT_TRUE(stream.open((dir / "f").c_str(), c.mode));
      EXPECT_EQ(c.read, stream.hasCapability(Stream::CanRead)) << c.mode;
      EXPECT_EQ(c.write, stream.hasCapability(Stream::CanWrite)) << c.mode;
      EXPECT_TRUE(stream.hasCapability(Stream::CanPosition));
      U8 byte = 'x';
      EXPECT_EQ(c.read, stream.readBytes(1, &byte)) << c.mode;
      // A read the mode does not allow changes the status to IllegalCall, although the open itself
      // succeeded.
      EXPECT_EQ(c.read ? Stream::Ok : Stream::IllegalCall, stream.getStatus()) << c.mode;
   }
   FileStream reader;
   ASSERT_TRUE(reader.open((dir / "f").c_str(), Stream::Read));
   EXPECT_FALSE(reader.writeBytes(1, "x"));
   EXPECT_EQ(Stream::IllegalCall, reader.getStatus());
}

TEST(FileStream, ByteWritesAcrossTheBlockBoundaryMatchOneWrite)
{
   TempDir dir;
   const std::vector<U8> expected = pattern(20000);
   {
      // The inner scope destroys the three streams, which writes out their buffers, before the
      // files are compared below.
      FileStream single, bytewise, mixed;
      ASSERT_TRUE(single.open((dir / "single").c_str(), Stream::Write));
      ASSERT_TRUE(bytewise.open((dir / "bytewise").c_str(), Stream::Write));
      ASSERT_TRUE(mixed.open((dir / "mixed").c_str(), Stream::Write));
      EXPECT_TRUE(single.writeBytes(U32(expected.size()), expected.data()));
      for (U8 b : expected)
         ASSERT_TRUE(bytewise.writeBytes(1, &b));
      // Pieces that end just before, at, and across block ends.
      const U32 pieces[] = {8190, 1, 1, 3, 8188, 2, 3615};
      U32 at = 0;
      // The pieces end at 8190, 8191, 8192, 8195, 16383, 16385 and 20000, around the block ends at
      // 8192 and 16384.
      for (U32 size : pieces)
      {
         ASSERT_TRUE(mixed.writeBytes(size, expected.data() + at));
         at += size;
      }
      ASSERT_EQ(expected.size(), at);
      EXPECT_EQ(20000u, bytewise.getStreamSize()) << "buffered bytes count in the size";
      EXPECT_EQ(20000u, bytewise.getPosition());
   }
   EXPECT_EQ(expected, readFileBytes(dir / "single"));
   EXPECT_EQ(expected, readFileBytes(dir / "bytewise"));
   EXPECT_EQ(expected, readFileBytes(dir / "mixed"));
}

TEST(FileStream, ReadsAcrossBlocks)
{
   TempDir dir;
   const std::vector<U8> expected = pattern(20000);
   writeFileBytes(dir / "f", expected);
   FileStream stream;
   ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::Read));
   EXPECT_EQ(20000u, stream.getStreamSize());
   EXPECT_EQ(expected, readAllByteByByte(stream));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());

   // Chunks of 3000 cross both block ends; the last comes up short.
   ASSERT_TRUE(stream.setPosition(0));
   EXPECT_EQ(Stream::Ok, stream.getStatus());
   std::vector<U8> chunked;
   U8 chunk[3000];
   for (U32 i = 0; i < 6; ++i)
   {
      ASSERT_TRUE(stream.readBytes(sizeof(chunk), chunk)) << "chunk " << i;
      chunked.insert(chunked.end(), chunk, chunk + sizeof(chunk));
      EXPECT_EQ((i + 1) * 3000, stream.getPosition());
   }
   // A read that comes up short returns false but still delivers what there was. Six chunks make
   // 18000 bytes, so the last 2000 of the 20000 are now at the front of chunk.
   EXPECT_FALSE(stream.readBytes(sizeof(chunk), chunk));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
   chunked.insert(chunked.end(), chunk, chunk + 2000);
   EXPECT_EQ(expected, chunked);
   EXPECT_FALSE(stream.readBytes(1, chunk)) << "nothing more until repositioned";
}

TEST(FileStream, EndOfStreamClearsWhenMovedBack)
{
   TempDir dir;
   writeFileText(dir / "f", "abcdef");
   FileStream stream;
   ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::Read));
   U8 out[8] = {};
   EXPECT_FALSE(stream.readBytes(8, out));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
   EXPECT_FALSE(stream.readBytes(0, out)) << "a stream at its end reads nothing, not even 0 bytes";
   // Moving back clears the end status, which is why the same 0-byte read that just failed now
   // succeeds.
   ASSERT_TRUE(stream.setPosition(2));
   EXPECT_TRUE(stream.readBytes(0, out));
   // Bytes 2 to 5 are exactly the rest of the file. Reaching the end this way is still a success;
   // only the next read reports the end.
   EXPECT_TRUE(stream.readBytes(4, out));
   EXPECT_EQ(0, std::memcmp(out, "cdef", 4));
   EXPECT_FALSE(stream.readBytes(1, out));
   ASSERT_TRUE(stream.setPosition(5)) << "inside the buffer";
   EXPECT_TRUE(stream.readBytes(1, out));
   EXPECT_EQ('f', out[0]);
}

TEST(FileStream, EmptyFileReadsNothing)
{
   TempDir dir;
   writeFileText(dir / "empty", "");
   FileStream stream;
   ASSERT_TRUE(stream.open((dir / "empty").c_str(), Stream::Read));
   U8 byte;
   EXPECT_FALSE(stream.readBytes(1, &byte));
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
   // Position 0 is valid in an empty file, but the read after it fails again and leaves the
   // position where it was.
   EXPECT_TRUE(stream.setPosition(0));
   EXPECT_FALSE(stream.readBytes(1, &byte));
   EXPECT_EQ(0u, stream.getPosition());
}

TEST(FileStream, WriteAppendStartsAtZero)
{
   TempDir dir;
   writeFileText(dir / "f", "abcdef");
   {
      FileStream stream;
      ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::WriteAppend));
      EXPECT_EQ(0u, stream.getPosition());
      // This mode keeps the old content but does not move to its end, so "XY" replaces "ab".
      EXPECT_TRUE(stream.writeBytes(2, "XY"));
   }
   EXPECT_EQ((std::vector<U8>{'X', 'Y', 'c', 'd', 'e', 'f'}), readFileBytes(dir / "f"));
   {
      FileStream stream;
      ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::WriteAppend));
      // To really append, the caller has to move to the end first.
      ASSERT_TRUE(stream.setPosition(stream.getStreamSize()));
      EXPECT_TRUE(stream.writeBytes(1, "Z"));
   }
   EXPECT_EQ((std::vector<U8>{'X', 'Y', 'c', 'd', 'e', 'f', 'Z'}), readFileBytes(dir / "f"));
}

TEST(FileStream, WriteTruncatesAndCloseWritesTheBuffer)
{
   TempDir dir;
   writeFileText(dir / "f", "a much longer old text");
   FileStream stream;
   ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::Write));
   EXPECT_TRUE(stream.write(U32(0x01020304)));
   EXPECT_FALSE(stream.readBytes(0, nullptr)) << "a write-only stream cannot read";
   // Opening has already cut the old text, while the four new bytes wait in memory until close, so
   // the file on disk is empty at this point.
   EXPECT_TRUE(readFileBytes(dir / "f").empty()) << "still in the buffer";
   stream.close();
   EXPECT_EQ(Stream::Closed, stream.getStatus());
   EXPECT_EQ((std::vector<U8>{4, 3, 2, 1}), readFileBytes(dir / "f"));
}

TEST(FileStream, ReadWriteMixesBufferedReadsAndWrites)
{
   TempDir dir;
   std::vector<U8> expected = pattern(10000);
   writeFileBytes(dir / "f", expected);
   {
      FileStream stream;
      ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::ReadWrite));
      U8 head[100];
      // This read loads the start of the file into the buffer, so the write at 50 changes bytes
      // that are already held there.
      ASSERT_TRUE(stream.readBytes(sizeof(head), head));
      ASSERT_TRUE(stream.setPosition(50));
      ASSERT_TRUE(stream.writeBytes(4, "WXYZ"));
      U8 after[4];
      // The read goes on at 54, directly behind the written bytes, and must find the old content
      // there.
      ASSERT_TRUE(stream.readBytes(4, after));
      EXPECT_EQ(0, std::memcmp(after, expected.data() + 54, 4));
      ASSERT_TRUE(stream.setPosition(8190));
      // Covers bytes 8190 to 8193, two on each side of the block end at 8192.
      ASSERT_TRUE(stream.writeBytes(4, "abcd")) << "across the block end";
      ASSERT_TRUE(stream.setPosition(9998));
      // Replaces the last two bytes and adds two, so the size grows from 10000 to 10002.
      ASSERT_TRUE(stream.writeBytes(4, "1234")) << "past the old end";
      EXPECT_EQ(10002u, stream.getStreamSize());
      ASSERT_TRUE(stream.setPosition(48));
      U8 back[8];
      // Starts two bytes before the write at 50, so "WXYZ" is expected at offset 2. The buffer has
      // served other blocks since, so the change must have survived that.
      ASSERT_TRUE(stream.readBytes(8, back));
      EXPECT_EQ(0, std::memcmp(back + 2, "WXYZ", 4));
   }
   std::memcpy(&expected[50], "WXYZ", 4);
   std::memcpy(&expected[8190], "abcd", 4);
   // Drops the two overwritten bytes, so that the four new ones can be added at 9998.
   expected.resize(9998);
   expected.insert(expected.end(), {'1', '2', '3', '4'});
   EXPECT_EQ(expected, readFileBytes(dir / "f"));
}

TEST(FileStream, TypedValuesLandLittleEndianInTheFile)
{
   TempDir dir;
   {
      FileStream stream;
      ASSERT_TRUE(stream.open((dir / "f").c_str(), Stream::Write));
      // The expected bytes show each format: the U16 low byte first, -1.0f as 0xBF800000 low byte
      // first, the string as a length byte and its text without a terminator, and the line with CR
      // LF after it.
      stream.write(U16(0xBEEF));
      stream.write(-1.0f);
      stream.writeString("ok", 255);
      stream.writeLine(reinterpret_cast<const U8*>("x"));
   }
   EXPECT_EQ((std::vector<U8>{0xEF, 0xBE, 0x00, 0x00, 0x80, 0xBF, 2, 'o', 'k', 'x', '\r', '\n'}),
             readFileBytes(dir / "f"));
   FileStream in;
   ASSERT_TRUE(in.open((dir / "f").c_str(), Stream::Read));
   U16 u16;
   F32 f32;
   char text[256];
   U8 line[8];
   // The values carry no type marks in the file, so they must be read in the order they were
   // written.
   ASSERT_TRUE(in.read(&u16) && in.read(&f32));
   in.readString(text);
   in.readLine(line, sizeof(line));
   EXPECT_EQ(0xBEEF, u16);
   EXPECT_EQ(-1.0f, f32);
   EXPECT_STREQ("ok", text);
   EXPECT_STREQ("x", reinterpret_cast<char*>(line));
}

TEST(FileStream, ReopenWritesTheOldBufferFirst)
{
   TempDir dir;
   FileStream stream;
   ASSERT_TRUE(stream.open((dir / "a").c_str(), Stream::Write));
   ASSERT_TRUE(stream.writeBytes(3, "abc"));
   writeFileText(dir / "b", "b");
   // Opened without a close in between. The stream is still alive when file "a" is checked, so it
   // is this open and not the destructor that writes "abc".
   ASSERT_TRUE(stream.open((dir / "b").c_str(), Stream::Read));
   EXPECT_EQ((std::vector<U8>{'a', 'b', 'c'}), readFileBytes(dir / "a"));
}

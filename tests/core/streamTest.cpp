// The Stream base's typed values, strings and lines, checked against bytes
// written by hand from the formats (little-endian, length-prefixed, CR LF).
#include "core/memStream.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies from the start of the stream's buffer, whatever the current position is. The count must
// not exceed the bytes already written, because nothing here checks it.
std::vector<U8> written(const MemStream& stream, U32 count)
{
   const U8* base = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(base, base + count);
}
} // namespace

// The values go in back to back with no padding, so one wrong width would shift every byte after
// it. The sizes add up to 1+1+1+2+2+4+4+8+8+4+8 = 43, which fits the 64-byte stream. Negative
// values show that the sign survives as two's complement.
TEST(StreamValues, WriteLittleEndianBytes)
{
   MemStream stream(64);
   EXPECT_TRUE(stream.write(U8(0x12)));
   EXPECT_TRUE(stream.write(S8(-2)));
   EXPECT_TRUE(stream.write(true));
   EXPECT_TRUE(stream.write(U16(0x3456)));
   EXPECT_TRUE(stream.write(S16(-2)));
   EXPECT_TRUE(stream.write(U32(0x89ABCDEF)));
   EXPECT_TRUE(stream.write(S32(-123456)));
   EXPECT_TRUE(stream.write(U64(0x0102030405060708ull)));
   EXPECT_TRUE(stream.write(S64(-2)));
   EXPECT_TRUE(stream.write(1.5f));
   EXPECT_TRUE(stream.write(-2.25));
   const std::vector<U8> expected = {
      0x12,                                           // U8
      0xFE,                                           // S8 -2
      0x01,                                           // bool
      0x56, 0x34,                                     // U16
      0xFE, 0xFF,                                     // S16 -2
      0xEF, 0xCD, 0xAB, 0x89,                         // U32
      0xC0, 0x1D, 0xFE, 0xFF,                         // S32 -123456 = 0xFFFE1DC0
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // U64
      0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // S64 -2
      0x00, 0x00, 0xC0, 0x3F,                         // F32 1.5 = 0x3FC00000
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, // F64 -2.25 = 0xC002000000000000
   };
   EXPECT_EQ(expected.size(), stream.getPosition());
   EXPECT_EQ(expected, written(stream, U32(expected.size())));
}

TEST(StreamValues, ReadLittleEndianBytes)
{
   // Bytes in the order of the reads below: bool, U16, S16, S32, F32, F64, S64, 29 in all. The
   // bool is stored as 7 rather than 1, and the last byte, 0x81, is the top byte of the S64, so
   // its sign bit is set.
   U8 bytes[] = {0x07, 0x56, 0x34, 0xFF, 0x7F, 0xC0, 0x1D, 0xFE, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 0x08, 0x07, 0x06, 0x05,
                 0x04, 0x03, 0x02, 0x81};
   MemStream stream(sizeof(bytes), bytes, true, false);
   bool flag = false;
   U16 u16 = 0;
   S16 s16 = 0;
   S32 s32 = 0;
   F32 f32 = 0;
   F64 f64 = 0;
   S64 s64 = 0;
   // The && chain runs the reads from left to right and stops at the first failure. It is an
   // ASSERT because the checks below mean nothing unless every read succeeded.
   ASSERT_TRUE(stream.read(&flag) && stream.read(&u16) && stream.read(&s16) &&
               stream.read(&s32) && stream.read(&f32) && stream.read(&f64) && stream.read(&s64));
   EXPECT_TRUE(flag) << "any non-zero byte reads as true";
   EXPECT_EQ(0x3456, u16);
   EXPECT_EQ(0x7FFF, s16);
   EXPECT_EQ(-123456, s32);
   EXPECT_EQ(1.5f, f32);
   EXPECT_EQ(-2.25, f64);
   EXPECT_EQ(S64(0x8102030405060708ull), s64);
}

TEST(StreamValues, ShortReadFailsAndLeavesTheValue)
{
   U8 bytes[] = {0x01, 0x02, 0x03};
   MemStream stream(sizeof(bytes), bytes, true, false);
   // A recognisable start value: had the three available bytes been copied in before the failure,
   // it would no longer compare equal.
   U32 value = 0xDEADBEEF;
   EXPECT_FALSE(stream.read(&value));
   EXPECT_EQ(0xDEADBEEFu, value);
   EXPECT_EQ(Stream::EndOfStream, stream.getStatus());
}

TEST(StreamStrings, WriteStringCutsToMaxLen)
{
   std::string text;
   for (int i = 0; i < 300; ++i)
      text += char('A' + i % 26);
   // The length prefix is a single byte, so 255 is the ceiling even when maxLen is 1000. A null
   // text and a negative maxLen both give the lone length byte 0.
   struct Case
   {
      const char* text;
      S32 maxLen;
      U32 expectedLength;
   } cases[] = {
      {text.c_str(), 255, 255}, {text.c_str(), 1000, 255}, {"hello", 3, 3},
      {"hello", 255, 5},        {nullptr, 255, 0},         {"hello", -1, 0},
   };
   for (const Case& c : cases)
   {
      MemStream stream(512);
      stream.writeString(c.text, c.maxLen);
      std::vector<U8> expected = {U8(c.expectedLength)};
      // For the null text only the length byte is expected, and the guard avoids building a range
      // from a null pointer.
      if (c.text)
         expected.insert(expected.end(), c.text, c.text + c.expectedLength);
      EXPECT_EQ(expected, written(stream, stream.getPosition())) << "maxLen " << c.maxLen;
   }
}

TEST(StreamStrings, ReadStringOfThe255CharacterText)
{
   std::string text(300, 'x');
   for (size_t i = 0; i < text.size(); ++i)
      text[i] = char('a' + i % 26);
   MemStream stream(512);
   stream.writeString(text.c_str(), 255);
   stream.setPosition(0);
   // Room for the longest possible string, 255 characters, plus the terminator that readString
   // adds. The position ends at 256 for another reason: one length byte and 255 characters.
   char buffer[256];
   stream.readString(buffer);
   EXPECT_EQ(text.substr(0, 255), std::string(buffer));
   EXPECT_EQ(256u, stream.getPosition());
}

TEST(StreamStrings, ReadStringFromHandBytes)
{
   // The 'z' after the three counted characters shows that the length, not the end of the data,
   // stops the read.
   U8 good[] = {3, 'a', 'b', 'c', 'z'};
   MemStream stream(sizeof(good), good, true, false);
   char buffer[256];
   stream.readString(buffer);
   EXPECT_STREQ("abc", buffer);

   U8 truncated[] = {5, 'a', 'b'};
   MemStream cut(sizeof(truncated), truncated, true, false);
   // The buffer still holds "abc" from the read above, so an empty result proves that the failed
   // read cleared it.
   cut.readString(buffer);
   EXPECT_STREQ("", buffer) << "a length beyond the data leaves the empty text";
}

TEST(StreamStrings, ReadInternedStringInternsCaseAsAsked)
{
   // Entries are compared as pointers here. The read that ignores case must find this mixed-case
   // entry, so it comes first, before the exact read adds the upper-case spelling as a second
   // entry.
   StringTableEntry first = StringTable::insert("StreamInternProbe", true);
   U8 bytes[] = {17, 'S', 'T', 'R', 'E', 'A', 'M', 'I', 'N', 'T', 'E', 'R', 'N', 'P', 'R', 'O', 'B', 'E'};
   MemStream stream(sizeof(bytes), bytes, true, false);
   EXPECT_EQ(first, stream.readInternedString(false));
   stream.setPosition(0);
   StringTableEntry exact = stream.readInternedString(true);
   EXPECT_NE(first, exact);
   EXPECT_STREQ("STREAMINTERNPROBE", exact);
}

TEST(StreamStrings, LongStringFormat)
{
   MemStream out(32);
   // The limit cuts the eight characters to five, and the four-byte length records 5, the count
   // after the cut. With no terminator stored, that makes 4 + 5 = 9 bytes.
   EXPECT_TRUE(out.writeLongString(5, "abcdefgh"));
   EXPECT_EQ((std::vector<U8>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'}), written(out, 9));

   U8 bytes[] = {3, 0, 0, 0, 'x', 'y', 'z'};
   MemStream in(sizeof(bytes), bytes, true, false);
   char buffer[8];
   // The limit counts characters without the terminator, so 7 is the most that an 8-byte buffer
   // can take.
   EXPECT_TRUE(in.readLongString(7, buffer));
   EXPECT_STREQ("xyz", buffer);

   in.setPosition(0);
   // The stored length 3 is above the limit 2. The buffer held "xyz" until now, so the empty text
   // checked below comes from this failing call.
   EXPECT_FALSE(in.readLongString(2, buffer));
   EXPECT_EQ(Stream::IOError, in.getStatus());
   EXPECT_EQ(4u, in.getPosition()) << "nothing is read after a length above the limit";
   EXPECT_STREQ("", buffer);
}

TEST(StreamText, ReadLineSkipsLeadingAndInnerCarriageReturns)
{
   // Carriage returns are dropped wherever they stand, but the leading space is kept. The line
   // feed ends the first line, the end of the data ends the second, and a further read gives an
   // empty line.
   U8 bytes[] = {'\r', '\r', ' ', 'a', 'b', 'c', '\r', '\n', 'd', 'e', 'f'};
   MemStream stream(sizeof(bytes), bytes, true, false);
   U8 line[64];
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ(" abc", reinterpret_cast<char*>(line));
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("def", reinterpret_cast<char*>(line));
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("", reinterpret_cast<char*>(line));
}

TEST(StreamText, ReadLineLeavesTheRestOfALongLine)
{
   U8 bytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', '\n', 'h'};
   MemStream stream(sizeof(bytes), bytes, true, false);
   // Four bytes hold three characters and the terminator, so the seven-character line arrives as
   // "abc", "def" and "g". The third read also consumes the line feed, which is why the fourth
   // starts at "h".
   U8 line[4] = {0xAA, 0xAA, 0xAA, 0xAA};
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("abc", reinterpret_cast<char*>(line));
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("def", reinterpret_cast<char*>(line));
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("g", reinterpret_cast<char*>(line));
   stream.readLine(line, sizeof(line));
   EXPECT_STREQ("h", reinterpret_cast<char*>(line));

   stream.setPosition(0);
   // One byte has room for the terminator alone; the non-zero start value shows that it is really
   // written.
   U8 tiny[1] = {0xAA};
   stream.readLine(tiny, 1);
   EXPECT_EQ(0, tiny[0]);
   EXPECT_EQ(0u, stream.getPosition()) << "a one-byte buffer takes nothing from the stream";
}

TEST(StreamText, WriteLineEndsWithCarriageReturnLineFeed)
{
   MemStream stream(16);
   EXPECT_TRUE(stream.writeLine(reinterpret_cast<const U8*>("hi")));
   // The text's own terminating zero is not written, so the line takes exactly four bytes.
   EXPECT_EQ((std::vector<U8>{'h', 'i', '\r', '\n'}), written(stream, stream.getPosition()));
}

TEST(StreamStatus, Names)
{
   EXPECT_STREQ("Ok", Stream::getStatusString(Stream::Ok));
   EXPECT_STREQ("EndOfStream", Stream::getStatusString(Stream::EndOfStream));
   EXPECT_STREQ("UnknownError", Stream::getStatusString(Stream::UnknownError));
   // The cast makes a status value without a name of its own, which must still yield a printable
   // text.
   EXPECT_STREQ("InvalidStatus", Stream::getStatusString(Stream::Status(6)));
}

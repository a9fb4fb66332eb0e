// Bit streams against bytes worked out by hand from the bit order (least
// significant bit first) and the encodings' rules.
#include "core/bitStream.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// A stream over a zeroed buffer of n bytes, with the bytes for checking.
struct Bits
{
   explicit Bits(U32 n, U8 fill = 0) : bytes(n, fill), stream(bytes.data(), S32(n)) {}
   // Must stay declared before stream: members are built in declaration order, and stream is given
   // the address of these bytes. The vector must not be resized afterwards, or stream would write
   // to freed memory.
   std::vector<U8> bytes;
   BitStream stream;
};

// The first n bytes, so that a test can ignore the unused tail of its buffer; n must not exceed
// bytes.size().
std::vector<U8> prefix(const std::vector<U8>& bytes, U32 n)
{
   return std::vector<U8>(bytes.begin(), bytes.begin() + n);
}

TEST(BitStreamBits, FlagsAreStoredFromTheLowestBit)
{
   // Flags 1, 0, 1 land in bits 0, 1 and 2, which makes 1 + 4 = 5. getCurPos counts bits, while
   // getPosition counts bytes and rounds a started byte up, so 3 bits give position 1.
   Bits b(1);
   b.stream.writeFlag(true);
   b.stream.writeFlag(false);
   b.stream.writeFlag(true);
   EXPECT_EQ(5, b.bytes[0]);
   EXPECT_EQ(1u, b.stream.getPosition());
   EXPECT_EQ(3, b.stream.getCurPos());
}

TEST(BitStreamBits, NibblesReadLowFirst)
{
   U8 byte = 0xAB;
   BitStream stream(&byte, 1);
   EXPECT_EQ(0xB, stream.readInt(4));
   EXPECT_EQ(0xA, stream.readInt(4));
   EXPECT_FALSE(stream.hasError());
}

TEST(BitStreamBits, WriteKeepsLowerBitsAndClearsHigherOnesOfTheLastByte)
{
   // With all bits set beforehand, the result shows which ones a write touches. Bits 0 to 2 stay
   // (0x07), 0b10 puts 0 in bit 3 and 1 in bit 4 (0x10), and bits 5 to 7 are cleared: 0x17.
   Bits inOne(2, 0xFF);
   inOne.stream.setCurPos(3);
   inOne.stream.writeInt(0b10, 2);
   EXPECT_EQ((std::vector<U8>{0x17, 0xFF}), inOne.bytes);

   // Five bits from bit 6 cross a byte border. The low two, 01, go to bits 6 and 7 of byte 0 (0x3F
   // + 0x40 = 0x7F), the other three, 101, become 0x05 in byte 1, and byte 2 is not touched.
   Bits spanning(3, 0xFF);
   spanning.stream.setCurPos(6);
   spanning.stream.writeInt(0b10101, 5);
   EXPECT_EQ((std::vector<U8>{0x7F, 0x05, 0xFF}), spanning.bytes);
}

TEST(BitStreamBits, WritePastTheLimitChangesNothingAndLaterFittingWritesSucceed)
{
   Bits b(1);
   // Nine bits do not fit in eight, and the write is refused as a whole: neither the byte nor the
   // position moves, so the two bits written next still start at bit 0.
   b.stream.writeInt(0x1FF, 9);
   EXPECT_TRUE(b.stream.hasError());
   EXPECT_EQ(0, b.bytes[0]);
   EXPECT_EQ(0, b.stream.getCurPos());
   b.stream.writeInt(3, 2);
   EXPECT_EQ(3, b.bytes[0]);
   EXPECT_TRUE(b.stream.hasError()); // the flag stays
}

TEST(BitStreamBits, ReadingAtTheLimitFailsWithTheErrorFlag)
{
   U8 byte = 0xFF;
   BitStream stream(&byte, 1);
   // Standing exactly at the end is a legal position; only the read from there fails.
   stream.setCurPos(8);
   EXPECT_FALSE(stream.readFlag());
   EXPECT_TRUE(stream.hasError());

   stream.setBuffer(&byte, 1);
   EXPECT_FALSE(stream.hasError()); // a new buffer clears it
   // Four bits are left and five are asked for: the read gives 0 and consumes nothing, so the
   // position stays at 4.
   stream.setCurPos(4);
   EXPECT_EQ(0, stream.readInt(5));
   EXPECT_TRUE(stream.hasError());
   EXPECT_EQ(4, stream.getCurPos());
}

TEST(BitStreamBits, ByteReadsPastTheLimitFailAndLeaveTypedValuesAlone)
{
   U8 bytes[3] = {1, 2, 3};
   BitStream stream(bytes, 3);
   // A marker value that a partial read of the three bytes would change.
   U32 value = 0xCAFEF00D;
   EXPECT_FALSE(stream.read(&value));
   EXPECT_EQ(0xCAFEF00Du, value);
   EXPECT_TRUE(stream.hasError());
   // The failed read consumed nothing, so this one starts at byte 0 and gets 1 and 2, low byte
   // first: 0x0201.
   U16 half = 0;
   EXPECT_TRUE(stream.read(&half));
   EXPECT_EQ(0x0201, half);
}

TEST(BitStreamBits, PositionsBeyondTheBufferAreRefused)
{
   Bits b(2);
   EXPECT_TRUE(b.stream.setPosition(2));
   EXPECT_FALSE(b.stream.setPosition(3));
   EXPECT_FALSE(b.stream.setCurPos(17));
   // The buffer ends at bit 16. Both refused calls leave the position where setPosition(2) had put
   // it.
   EXPECT_EQ(16, b.stream.getCurPos());
   b.stream.setCurPos(3);
   EXPECT_EQ(1, b.stream.remainingReadBytes()); // byte 0 is touched
}

// --- integers and floats -------------------------------------------------------------

TEST(BitStreamNumbers, SignedIntegersAreAFlagAndTheMagnitude)
{
   Bits b(1);
   // The sign takes one of the five bits and the magnitude the other four. From bit 0 up that is
   // 1, 1, 0, 1, 0, or 1 + 2 + 8 = 0x0B.
   b.stream.writeSignedInt(-5, 5);
   EXPECT_EQ(0x0B, b.bytes[0]); // 1, then 5 = 1,0,1,0
   b.stream.setCurPos(0);
   EXPECT_EQ(-5, b.stream.readSignedInt(5));

   Bits extreme(5);
   // The lowest value that fits: its magnitude 0x7FFFFFFF fills the 31 bits beside the sign, while
   // that of S32_MIN would need 32.
   extreme.stream.writeSignedInt(S32_MIN + 1, 32);
   extreme.stream.setCurPos(0);
   EXPECT_EQ(S32_MIN + 1, extreme.stream.readSignedInt(32));
}

TEST(BitStreamNumbers, RangedValuesUseTheRangesPowerOfTwoWidth)
{
   Bits b(8);
   b.stream.writeRangedU32(7, 5, 9); // 5 values -> 8 -> 3 bits of 2
   EXPECT_EQ(3, b.stream.getCurPos());
   EXPECT_EQ(0x02, b.bytes[0]);
   // The number of values, U32_MAX + 1, wraps to 0, and the width comes out as 31 bits. 0x7FFFFFFF
   // is the largest value that fits them, and the position moves from 3 to 3 + 31 = 34.
   b.stream.writeRangedU32(0x7FFFFFFF, 0, U32_MAX); // size 0 in 32 bits -> 31 bits
   EXPECT_EQ(34, b.stream.getCurPos());
   b.stream.setCurPos(0);
   EXPECT_EQ(7u, b.stream.readRangedU32(5, 9));
   EXPECT_EQ(0x7FFFFFFFu, b.stream.readRangedU32(0, U32_MAX));
   EXPECT_FALSE(b.stream.hasError());
}

TEST(BitStreamNumbers, RangedValuesAboveTheRangeAreRefused)
{
   U8 byte = 6; // 3 bits of 6: 5 + 6 = 11, beyond 9
   BitStream stream(&byte, 1);
   // The reader answers with the lower bound instead of the decoded 11, so the result stays within
   // the range and only the error flag tells the failure.
   EXPECT_EQ(5u, stream.readRangedU32(5, 9));
   EXPECT_TRUE(stream.hasError());
}

TEST(BitStreamNumbers, FloatsQuantiseToTheBitCount)
{
   Bits b(1);
   b.stream.writeFloat(1.0f, 8);
   EXPECT_EQ(255, b.bytes[0]);
   b.stream.setCurPos(0);
   // The signed reading maps 0..255 onto -1..1: 255 gives 255 / 255 * 2 - 1 = 1, and a stored 0
   // gives -1.
   EXPECT_EQ(1.0f, b.stream.readSignedFloat(8));
   U8 zero = 0;
   BitStream low(&zero, 1);
   EXPECT_EQ(-1.0f, low.readSignedFloat(8));

   Bits half(1);
   half.stream.writeSignedFloat(0.0f, 8); // 0.5 * 255 = 127.5 -> 127
   half.stream.writeFloat(7.0f, 0);       // nothing for 0 bits
   EXPECT_EQ(127, half.bytes[0]);
}

TEST(BitStreamNumbers, ClassIndexesEqualToTheCountAreRejected)
{
   Bits b(1);
   // Three bits can hold 5, 6 and 7 although a count of 5 allows only indexes 0 to 4. The reader
   // turns the 5 into -1 but still consumes its bits, so the 4 behind it is read correctly.
   b.stream.writeClassIndex(5, 3);
   b.stream.writeClassIndex(4, 3);
   b.stream.setCurPos(0);
   EXPECT_EQ(-1, b.stream.readClassIndex(3, 5));
   EXPECT_EQ(4, b.stream.readClassIndex(3, 5));
}

// --- geometry -----------------------------------------------------------------------------

TEST(BitStreamGeometry, PackedPointsPickTheirSizeClass)
{
   Bits near(8);
   near.stream.writePackedPoint(Point3F(3.0f, -2.0f, 1.0f), 0.5f); // 6, -4, 2 in 16-bit signed integers
   // Two bits for the size class and three times 16 for the components. In each component the sign
   // comes first: x is 6 << 3 = 0x30 in byte 0, and y is its sign bit 0x04 plus 4 << 3 = 0x24 in
   // byte 2.
   EXPECT_EQ(50, near.stream.getCurPos());
   EXPECT_EQ((std::vector<U8>{0x30, 0x00, 0x24, 0x00, 0x10, 0x00, 0x00}), prefix(near.bytes, 7));

   Bits far(8);
   // 40000 is more than the 32767 that 15 magnitude bits hold. Behind two class bits and the sign
   // it is stored as 40000 << 3 = 0x4E200, which with class 1 gives the bytes 01 E2 04; the length
   // is 2 + 3 * 18 = 56 bits.
   far.stream.writePackedPoint(Point3F(40000.0f, 0.0f, 0.0f), 1.0f); // class 1: 18-bit components
   EXPECT_EQ(56, far.stream.getCurPos());
   EXPECT_EQ((std::vector<U8>{0x01, 0xE2, 0x04, 0x00, 0x00, 0x00, 0x00}), prefix(far.bytes, 7));

   Point3F read;
   near.stream.setCurPos(0);
   near.stream.readPackedPoint(&read, 0.5f);
   EXPECT_EQ(Point3F(3.0f, -2.0f, 1.0f), read);
}

TEST(BitStreamGeometry, DistantPointsGoAsRawFloatsRelativeToNothing)
{
   Bits b(16);
   const Point3F point(1e6f, 0.5f, -1.0f);
   b.stream.setPackOrigin(Point3F(10.0f, 0.0f, 0.0f));
   // With a scale of 1.0 a component sent as an integer would lose the 0.5 of y. The exact
   // equality below therefore also shows that raw floats were sent.
   b.stream.writePackedPoint(point, 1.0f);
   EXPECT_EQ(2 + 96, b.stream.getCurPos());
   EXPECT_EQ(3, b.bytes[0] & 3);
   Point3F read;
   b.stream.setCurPos(0);
   b.stream.readPackedPoint(&read, 1.0f);
   EXPECT_EQ(point, read);
}

TEST(BitStreamGeometry, NormalVectorsAsTwoAngles)
{
   Bits b(8);
   // Both angles are zero, the middle of their range: 0.5 * 511 = 255.5 is cut to 255, and 0.5 *
   // 255 to 127. Bit 8 is the clear top bit of phi, so theta starts at bit 9 and byte 1 is 127 <<
   // 1 = 0xFE.
   b.stream.writeNormalVector(Point3F(0.0f, 1.0f, 0.0f), 8); // phi 255 in 9 bits, theta 127 in 8
   EXPECT_EQ(17, b.stream.getCurPos());
   EXPECT_EQ((std::vector<U8>{0xFF, 0xFE, 0x00}), prefix(b.bytes, 3));

   const Point3F slanted(0.6f, 0.0f, -0.8f);
   Bits c(8);
   c.stream.writeNormalVector(slanted, 12);
   c.stream.writeNormalVector(slanted, 10, 10);
   c.stream.setCurPos(0);
   Point3F a, z;
   c.stream.readNormalVector(&a, 12);
   c.stream.readNormalVector(&z, 10, 10);
   // The tolerances follow the angle widths. A full turn in 1023 steps moves about 0.006 radians a
   // step, so the 10-bit form needs the wider one.
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_NEAR(slanted[i], a[i], 0.002f) << i;
      EXPECT_NEAR(slanted[i], z[i], 0.01f) << i;
   }
}

// Builds a matrix from 16 elements in row order, which puts the translation at indexes 3, 7 and
// 11. The list must hold at least 16 values.
MatrixF matrixOf(const std::vector<F32>& elements)
{
   MatrixF m;
   for (U32 i = 0; i < 16; ++i)
      m[i] = elements[i];
   return m;
}

TEST(BitStreamGeometry, TransformsAreTranslationThenQuaternion)
{
   MatrixF placed = matrixOf({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
   Bits b(32);
   b.stream.writeTransform(placed);
   // Six floats of 32 bits, for the translation and the x, y and z of the quaternion, then one bit
   // for the sign of w: 6 * 32 + 1 = 193, so the last bit falls into byte 24.
   EXPECT_EQ(193, b.stream.getCurPos());
   // The floats 1, 2 and 3 with their low bytes first, then 13 zero bytes: without a rotation x, y
   // and z are 0, and the sign bit is clear.
   const std::vector<U8> expected = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00,
                                     0x00, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
   EXPECT_EQ(expected, prefix(b.bytes, 25));

   // A quarter turn about z: right axis (0, 1, 0), forward (-1, 0, 0).
   MatrixF turned = matrixOf({0, -1, 0, 5, 1, 0, 0, -6, 0, 0, 1, 7, 0, 0, 0, 1});
   Bits t(32);
   t.stream.writeTransform(turned);
   // trace 1: w = sqrt(2) / 2, z = (m1 - m4) * 0.5 / sqrt(2) = -sqrt(2) / 2.
   F32 z;
   // The z of the quaternion follows 12 bytes of translation and 8 bytes for x and y. It can be
   // copied out directly because nothing written before it breaks the byte alignment.
   std::memcpy(&z, t.bytes.data() + 20, 4);
   EXPECT_NEAR(-0.70710678f, z, 1e-6f);
   EXPECT_EQ(0, t.bytes[24] & 1); // w is not negative
   t.stream.setCurPos(0);
   MatrixF read;
   // Only the sign of w is in the stream, so its size has to come from the unit length of the
   // quaternion: sqrt(1 - 0.5) = 0.7071 here.
   t.stream.readTransform(&read);
   for (U32 i = 0; i < 16; ++i)
      EXPECT_NEAR(turned[i], read[i], 1e-6f) << i;
}

// --- strings ----------------------------------------------------------------------------------

TEST(BitStreamStrings, FrequentTextIsHuffmanCoded)
{
   // flag 1, length 3, then e = 1111, a = 1001, t = 0000 (first bit lowest).
   Bits b(8);
   b.stream.writeString("eat");
   // 1 flag bit, 8 length bits and three codes of 4 bits make 21. The codes start at bit 9, so e
   // fills bits 1 to 4 of byte 1 (0x1E), and a spans bytes 1 and 2.
   EXPECT_EQ(21, b.stream.getCurPos());
   EXPECT_EQ((std::vector<U8>{0x07, 0x3E, 0x01}), prefix(b.bytes, 3));
   char text[256];
   b.stream.setCurPos(0);
   b.stream.readString(text);
   EXPECT_STREQ("eat", text);
}

TEST(BitStreamStrings, RareBytesAreWrittenRaw)
{
   Bits b(8);
   b.stream.writeString("\xC8\xC9");
   // A clear flag, 8 bits of length and two whole bytes: 25 bits. The text starts at bit 9, so
   // each character appears shifted by one: 0xC8 << 1 = 0x190 gives 0x90 and carries a 1 into the
   // next byte.
   EXPECT_EQ(25, b.stream.getCurPos());
   EXPECT_EQ((std::vector<U8>{0x04, 0x90, 0x93, 0x01}), prefix(b.bytes, 4));
   Bits none(4);
   // A null text is written like an empty one: the clear flag and a length of 0, nine zero bits.
   none.stream.writeString(nullptr);
   EXPECT_EQ(9, none.stream.getCurPos());
   EXPECT_EQ(0, none.bytes[0]);
}

TEST(BitStreamStrings, EveryByteValueSurvivesTheCode)
{
   std::mt19937 random(1234);
   SCOPED_TRACE("seed 1234");
   for (S32 round = 0; round < 50; ++round)
   {
      // Lengths run from 0 to 255, the most that the 8-bit length can tell.
      std::string text(size_t(random() % 256), 'x');
      // The characters run from 1 to 255. A 0 would end the C string early, and the comparison
      // would fail for a reason outside the stream.
      for (char& c : text)
         c = char(1 + random() % 255);
      // Odd rounds use only frequent letters, so that the Huffman form is exercised as well as the
      // raw one. The literal has 13 characters, so the index never reaches its terminating zero.
      if (round % 2)
         for (char& c : text)
            c = "etaoin shrdlu"[random() % 13];
      // Enough for the longest raw text: 1 + 8 + 255 * 8 = 2049 bits, or 257 bytes.
      Bits b(300);
      b.stream.writeString(text.c_str());
      char read[256];
      b.stream.setCurPos(0);
      b.stream.readString(read);
      ASSERT_FALSE(b.stream.hasError());
      EXPECT_EQ(text.substr(0, 255), read);
   }
}

TEST(BitStreamStrings, SharedPrefixOfMoreThanTwoBytesIsSentAsACount)
{
   char buffer[256] = "abcdef";
   Bits two(16);
   two.stream.setStringBuffer(buffer);
   two.stream.writeString("abXYZ");
   // Only "ab" is shared, which is too short for a count, so the flag is clear. The buffer still
   // takes over the new text for the next write.
   EXPECT_EQ(0, two.bytes[0] & 1);
   EXPECT_STREQ("abXYZ", buffer);

   // The write above replaced the buffer, so the earlier text is put back for the second case.
   std::strcpy(buffer, "abcdef");
   Bits three(16);
   three.stream.setStringBuffer(buffer);
   three.stream.writeString("abcXYZ");
   EXPECT_EQ(1, three.bytes[0] & 1);
   // Behind the flag the 8-bit count covers bits 1 to 8: seven bits in byte 0 and the top one in
   // byte 1.
   EXPECT_EQ(3, (three.bytes[0] >> 1) | ((three.bytes[1] & 1) << 7));

   // The reader takes the first three characters from its own buffer, which must hold the same
   // earlier text as the writer's did. The writer's buffer has moved on to "abcXYZ" by now.
   char readBuffer[256] = "abcdef";
   char text[256];
   three.stream.setStringBuffer(readBuffer);
   three.stream.setCurPos(0);
   three.stream.readString(text);
   EXPECT_STREQ("abcXYZ", text);
   EXPECT_STREQ("abcXYZ", readBuffer);
}

// A prefix count followed by a raw length: the bits of flag, 8-bit count,
// flag 0 and 8-bit length.
std::vector<U8> prefixedHeader(U32 shared, U32 length)
{
   std::vector<U8> bytes(4, 0);
   BitStream stream(bytes.data(), 4);
   stream.writeFlag(true);
   stream.writeInt(S32(shared), 8);
   stream.writeFlag(false);
   stream.writeInt(S32(length), 8);
   return bytes;
}

TEST(BitStreamStrings, PrefixedTextsThatWouldOverrunAreRefused)
{
   struct Case
   {
      U32 shared;
      U32 length;
   };
   // 3 + 253 = 256 characters leave no room for the terminator in a 256-byte text. A count of 7
   // reaches beyond the six characters of "abcdef", even with nothing to follow.
   for (Case c : {Case{3, 253}, Case{7, 0}})
   {
      SCOPED_TRACE(testing::Message() << "shared " << c.shared << " length " << c.length);
      std::vector<U8> bytes = prefixedHeader(c.shared, c.length);
      char buffer[256] = "abcdef";
      // Old contents show that a refused read really empties the output.
      char text[256] = "stale";
      BitStream stream(bytes.data(), 4);
      stream.setStringBuffer(buffer);
      stream.readString(text);
      EXPECT_TRUE(stream.hasError());
      EXPECT_STREQ("", text);
   }
}

TEST(BitStreamStrings, TruncatedTextIsEmptyWithTheErrorFlag)
{
   Bits b(8);
   b.stream.writeString("a longer text");
   // Three bytes hold the 9 header bits and the start of the text, so the read fails inside the
   // characters, after a valid length.
   BitStream cut(b.bytes.data(), 3);
   char text[256];
   cut.readString(text);
   EXPECT_TRUE(cut.hasError());
   EXPECT_STREQ("", text);
}

// --- growing streams and the packet stream ------------------------------------------------

TEST(BitStreamResize, InfiniteStreamGrowsAndWritesWhatItHolds)
{
   InfiniteBitStream stream;
   EXPECT_EQ(3000u, stream.getStreamSize());
   // 5000 bytes go well beyond the initial 3000, so the stream has to grow while it is being
   // written.
   for (U32 i = 0; i < 5000; ++i)
      stream.writeInt(S32(i & 0xFF), 8);
   stream.writeFlag(true);
   EXPECT_FALSE(stream.hasError());
   // The flag starts byte 5000, which makes 5001 bytes held; at least 1500 more must be free
   // behind them.
   EXPECT_GE(stream.getStreamSize(), 5001u + 1500u);
   U8 out[5001] = {};
   MemStream copy(sizeof(out), out);
   EXPECT_TRUE(stream.writeToStream(copy));
   EXPECT_EQ(0x00, out[0]);
   EXPECT_EQ(0xFF, out[255]);
   EXPECT_EQ(U8(4999 & 0xFF), out[4999]);
   EXPECT_EQ(1, out[5000]);
   // Compacting resizes to the bytes held plus the initial 3000, and the contents must survive the
   // move.
   stream.compact();
   EXPECT_EQ(5001u + 3000u, stream.getStreamSize());
   EXPECT_EQ(0xFF, stream.getBuffer()[255]);
}

TEST(BitStreamResize, ResizeStreamGrowsOnlyWhenAsked)
{
   ResizeBitStream stream(10);
   EXPECT_EQ(20u, stream.getStreamSize());
   // 15 of the 20 bytes are used, so fewer than the requested 10 remain free; the stream does not
   // grow until ensureSpace is called.
   for (S32 i = 0; i < 15; ++i)
      stream.writeInt(i, 8);
   stream.ensureSpace(); // 15 + 10 > 20
   // The new size is the 15 bytes used plus twice the requested 10.
   EXPECT_EQ(35u, stream.getStreamSize());
   stream.writeInt(0x1234, 16);
   // Goes back to the last byte written before the growth, to show that old and new contents join
   // without a gap.
   stream.setCurPos(14 * 8);
   EXPECT_EQ(14, stream.readInt(8));
   EXPECT_EQ(0x1234, stream.readInt(16));
   EXPECT_FALSE(stream.hasError());
}

TEST(BitStreamPacket, PacketStreamReadsToTheSizeAndWritesToTheWholeBuffer)
{
   BitStream* stream = BitStream::preparePacketStream(10);
   EXPECT_EQ(80, stream->getReadLimitBits());
   // The given size of 10 limits only reading. Writing may fill all 1500 bytes, after which not
   // even one more bit fits.
   std::vector<U8> data(1500, 0x5A);
   EXPECT_TRUE(stream->writeBytes(1500, data.data()));
   EXPECT_FALSE(stream->writeFlag(true));
   EXPECT_TRUE(stream->hasError());
   // Preparing again clears the error, and without a size the read limit is the whole buffer.
   stream = BitStream::preparePacketStream();
   EXPECT_FALSE(stream->hasError());
   EXPECT_EQ(1500 * 8, stream->getReadLimitBits());
}
} // namespace

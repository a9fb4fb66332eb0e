// Stream reads and writes of math values and colours, checked against bytes
// written by hand from the formats (little-endian IEEE floats and integers,
// colours as four bytes r g b a).
#include "byteStream.h"
#include "core/color.h"
#include "core/memStream.h"
#include "math/mMatrix.h"
#include "math/mRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<U8> written(const MemStream& stream)
{
   const U8* base = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(base, base + stream.getPosition());
}

std::string bytes(std::initializer_list<U8> list)
{
   return std::string(list.begin(), list.end());
}
} // namespace

TEST(StreamMath, PointRectAndColourBytes)
{
   MemStream stream(64);
   EXPECT_TRUE(stream.writePoint3F(Point3F(1.0f, -2.0f, 0.5f)));
   EXPECT_TRUE(stream.writeRectI(RectI(1, -1, 256, 0x01020304)));
   EXPECT_TRUE(stream.writeColorI(ColorI(10, 20, 30, 40)));
   EXPECT_TRUE(stream.writeColorF(ColorF(0.0f, 0.5f, 1.0f, 2.0f)));
   const std::vector<U8> expected = {
       0x00, 0x00, 0x80, 0x3F, // 1.0f
       0x00, 0x00, 0x00, 0xC0, // -2.0f
       0x00, 0x00, 0x00, 0x3F, // 0.5f
       0x01, 0x00, 0x00, 0x00, // point x 1
       0xFF, 0xFF, 0xFF, 0xFF, // point y -1
       0x00, 0x01, 0x00, 0x00, // extent x 256
       0x04, 0x03, 0x02, 0x01, // extent y
       10,   20,   30,   40,   // ColorI
       0,    128,  255,  254,  // ColorF: channel * 255 + 0.5, low 8 bits (2.0 -> 510 -> 254)
   };
   EXPECT_EQ(expected, written(stream));
}

TEST(StreamMath, MatrixIsSixteenFloatsInElementOrder)
{
   MatrixF m;
   for (U32 i = 0; i < 16; ++i)
      m[i] = F32(i);
   MemStream stream(64);
   EXPECT_TRUE(stream.writeMatrixF(m));
   const std::vector<U8> out = written(stream);
   ASSERT_EQ(64u, out.size());
   // Element 3 (row 0, column 3: the x translation) is 3.0f = 0x40400000.
   EXPECT_EQ((std::vector<U8>{0x00, 0x00, 0x40, 0x40}),
             std::vector<U8>(out.begin() + 12, out.begin() + 16));
   // Element 15 is 15.0f = 0x41700000.
   EXPECT_EQ((std::vector<U8>{0x00, 0x00, 0x70, 0x41}),
             std::vector<U8>(out.begin() + 60, out.end()));

   MemStream back(64, const_cast<U8*>(out.data()), true, false);
   MatrixF read;
   read.setIdentity();
   EXPECT_TRUE(back.readMatrixF(&read));
   EXPECT_EQ(m, read);
}

TEST(StreamMath, ReadsFromHandBytes)
{
   ByteStream stream(
       bytes({0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x00,
              0x05, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00,
              0x20, 0x00, 0x00, 0x00, 1,    2,    3,    4,    255,  0,    51,   255}));
   Point3F p;
   EXPECT_TRUE(stream.readPoint3F(&p));
   EXPECT_EQ(Point3F(-1.0f, 10.0f, 0.0f), p);
   RectI r;
   EXPECT_TRUE(stream.readRectI(&r));
   EXPECT_EQ(RectI(5, -2, 16, 32), r);
   ColorI c;
   EXPECT_TRUE(stream.readColorI(&c));
   EXPECT_EQ(ColorI(1, 2, 3, 4), c);
   ColorF f;
   EXPECT_TRUE(stream.readColorF(&f));
   EXPECT_FLOAT_EQ(1.0f, f.red);
   EXPECT_FLOAT_EQ(0.0f, f.green);
   EXPECT_FLOAT_EQ(0.2f, f.blue);
   EXPECT_FLOAT_EQ(1.0f, f.alpha);
}

TEST(StreamMath, ShortReadsFailAndLeaveTheValue)
{
   // Each value is cut one byte short: the read answers false and the value
   // keeps what it held (no part of it is stored).
   ByteStream point(bytes({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80}));
   Point3F p(7, 8, 9);
   EXPECT_FALSE(point.readPoint3F(&p));
   EXPECT_EQ(Point3F(7, 8, 9), p);

   ByteStream colour(bytes({1, 2, 3}));
   ColorI c(9, 9, 9, 9);
   EXPECT_FALSE(colour.readColorI(&c)) << "three of four bytes is a failure";
   EXPECT_EQ(ColorI(9, 9, 9, 9), c);

   ByteStream matrix(std::string(63, '\0'));
   MatrixF m;
   EXPECT_FALSE(matrix.readMatrixF(&m));
   EXPECT_EQ(MatrixF(), m);

   ByteStream rect(bytes({1, 0, 0, 0}));
   RectI r(1, 2, 3, 4);
   EXPECT_FALSE(rect.readRectI(&r));
   EXPECT_EQ(RectI(1, 2, 3, 4), r);
}

TEST(StreamMath, WritesToAFullStreamFail)
{
   U8 block[3];
   MemStream stream(sizeof(block), block, false, true);
   EXPECT_FALSE(stream.writeColorI(ColorI(1, 2, 3, 4)));
   MemStream none(2, block, false, true);
   EXPECT_FALSE(none.writePoint3F(Point3F(1, 2, 3)));
}

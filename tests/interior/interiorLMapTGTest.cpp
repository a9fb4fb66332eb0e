// The light-map texture generation of a surface: a code word (y exponent,
// x exponent, axis code) and two distances, from bytes written here.
#include "interiorTestSupport.h"

#include <cmath>

namespace
{
// Ten bytes in all, each value low byte first: 0x0041 becomes 0x41, 0x00, and the four bytes of
// each distance follow.
std::vector<U8> codeBytes(U16 code, F32 distX, F32 distY)
{
   std::vector<U8> bytes = {U8(code & 0xFF), U8(code >> 8)};
   for (F32 value : {distX, distY})
   {
      // Copying the float's bits into an integer and shifting them out fixes the byte order,
      // whatever the host's own is.
      U32 bits;
      std::memcpy(&bits, &value, 4);
      for (U32 i = 0; i < 4; ++i)
         bytes.push_back(U8(bits >> (8 * i)));
   }
   return bytes;
}

bool decode(U16 code, F32 distX, F32 distY, PlaneF& x, PlaneF& y)
{
   // The stream is given a pointer into this vector, so the vector has to stay alive until the
   // read is done.
   std::vector<U8> bytes = codeBytes(code, distX, distY);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   return Interior::readLMapTG(stream, x, y);
}

F32 component(const PlaneF& plane, U32 axis)
{
   return axis == 0 ? plane.x : axis == 1 ? plane.y : plane.z;
}
} // namespace

// 0x0041 is 1 << 6 | 1: axis code 0 and both exponents 1. A scale is 2 to the minus exponent, here
// 0.5, and the distances arrive in d unscaled.
TEST(InteriorLMapTG, Code0x0041GivesHalfScalesOnXAndY)
{
   PlaneF x, y;
   ASSERT_TRUE(decode(0x0041, 0.5f, 0.25f, x, y));
   EXPECT_EQ(PlaneF(0.5f, 0, 0, 0.5f), x);
   EXPECT_EQ(PlaneF(0, 0.5f, 0, 0.25f), y);
}

TEST(InteriorLMapTG, EachAxisCodePutsTheScalesOnItsAxes)
{
   struct Case
   {
      U32 axisCode, xAxis, yAxis;
   };
   const Case cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 1, 0}, {3, 1, 2}, {4, 2, 0}, {5, 2, 1}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.axisCode);
      PlaneF x, y;
      // x exponent 2 (1/4), y exponent 3 (1/8).
      ASSERT_TRUE(decode(U16(c.axisCode << 13 | 2 << 6 | 3), 1.5f, -2.0f, x, y));
      for (U32 axis = 0; axis < 3; ++axis)
      {
         EXPECT_EQ(axis == c.xAxis ? 0.25f : 0.0f, component(x, axis)) << axis;
         EXPECT_EQ(axis == c.yAxis ? 0.125f : 0.0f, component(y, axis)) << axis;
      }
      EXPECT_EQ(1.5f, x.d);
      EXPECT_EQ(-2.0f, y.d);
   }
}

TEST(InteriorLMapTG, ExponentsOf32AndMoreAreTakenModulo32)
{
   struct Case
   {
      U32 xExp, yExp;
      F32 xScale, yScale;
   };
   // An exponent field has six bits, so 63 is its largest value. 33 becomes 1 and gives 1/2, 40
   // becomes 8 and gives 1/256, and 63 gives the same scale as 31.
   const Case cases[] = {{32, 33, 1.0f, 0.5f}, {63, 31, std::ldexp(1.0f, -31), std::ldexp(1.0f, -31)},
                         {40, 0, 1.0f / 256.0f, 1.0f}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.xExp);
      PlaneF x, y;
      ASSERT_TRUE(decode(U16(c.xExp << 6 | c.yExp), 0, 0, x, y));
      EXPECT_EQ(c.xScale, x.x);
      EXPECT_EQ(c.yScale, y.y);
   }
}

TEST(InteriorLMapTG, AxisCodesSixAndSevenFailWithTheirMessage)
{
   for (U32 axisCode : {6u, 7u})
   {
      PlaneF x, y;
      ConsoleCapture capture;
      // The axis code sits in the top three bits, so 6 and 7 are the two values left without a
      // pair of axes.
      EXPECT_FALSE(decode(U16(axisCode << 13 | 0x41), 0.5f, 0.25f, x, y)) << axisCode;
      EXPECT_EQ(std::vector<std::string>{"Invalid st coord encoding in Interior::readLMapTG"},
                capture.errors());
   }
}

TEST(InteriorLMapTG, AShortStreamFails)
{
   std::vector<U8> bytes = codeBytes(0x0041, 0.5f, 0.25f);
   // Nine of the ten bytes remain, which cuts the second distance.
   bytes.pop_back();
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   PlaneF x, y;
   EXPECT_FALSE(Interior::readLMapTG(stream, x, y));
}

// Bit-stream geometry: packed points, compressed normals and transforms.
#include "core/bitStream.h"

#include "math/mMathFn.h"
#include "math/mQuat.h"

#include <cmath>

namespace
{
// Size classes of packed points: the bound (|offset| / scale strictly
// below it) and the bits of each signed component. Beyond the last bound the
// point goes as three raw floats.
constexpr F32 kPackBounds[3] = {32768.0f, 131072.0f, 524288.0f};
// One bit of each width is the sign flag: 16 bits leave 15 for the magnitude, which holds values
// below 32768, the matching bound. The other two pairs fit likewise.
constexpr S32 kPackBits[3] = {16, 18, 20};
} // namespace

void BitStream::writePackedPoint(const Point3F& point, F32 scale)
{
   Point3F offset = point - mPackOrigin;
   F32 distance = offset.len() / scale;
   // No component exceeds the offset's length, so a bound on the length covers all three. A scaled
   // length of 40000 fails the first bound and takes class 1, in 2 + 3 x 18 = 56 bits.
   S32 sizeClass = 0;
   while (sizeClass < 3 && !(distance < kPackBounds[sizeClass])) // NaN goes raw
      ++sizeClass;
   writeInt(sizeClass, 2);
   for (U32 i = 0; i < 3; ++i)
   {
      if (sizeClass == 3)
         writeRawF32(point[i]);
      else
         writeSignedInt(S32(offset[i] / scale), kPackBits[sizeClass]);
   }
}

void BitStream::readPackedPoint(Point3F* point, F32 scale)
{
   // Two bits give 0 to 3, and 3 never reaches kPackBits. Scale and pack origin must match the
   // writer's.
   S32 sizeClass = readInt(2);
   for (U32 i = 0; i < 3; ++i)
   {
      if (sizeClass == 3)
         (*point)[i] = readRawF32();
      else
         (*point)[i] = F32(readSignedInt(kPackBits[sizeClass])) * scale + mPackOrigin[i];
   }
}

void BitStream::writeNormalVector(const Point3F& v, S32 bitCount)
{
   // phi spans a full turn and theta half a turn, so phi's extra bit gives both about the same
   // angular step.
   F32 phi = std::atan2(v.x, v.y) / M_PI_F;
   F32 theta = std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) / (M_PI_F * 0.5f);
   writeSignedFloat(phi, bitCount + 1);
   writeSignedFloat(theta, bitCount);
}

void BitStream::readNormalVector(Point3F* v, S32 bitCount)
{
   F32 phi = readSignedFloat(bitCount + 1) * M_PI_F;
   F32 theta = readSignedFloat(bitCount) * (M_PI_F * 0.5f);
   v->set(std::cos(theta) * std::sin(phi), std::cos(theta) * std::cos(phi), std::sin(theta));
}

void BitStream::writeNormalVector(const Point3F& v, S32 angleBitCount, S32 zBitCount)
{
   // z goes first although its width is the last parameter; the reader keeps that order.
   writeSignedFloat(v.z < -1.0f ? -1.0f : (v.z > 1.0f ? 1.0f : v.z), zBitCount);
   // Near the z axis the angle is meaningless, so 0 is sent.
   bool vertical = std::fabs(v.x) <= 0.00001f && std::fabs(v.y) <= 0.00001f;
   writeSignedFloat(vertical ? 0.0f : std::atan2(v.x, v.y) / M_2PI_F, angleBitCount);
}

void BitStream::readNormalVector(Point3F* v, S32 angleBitCount, S32 zBitCount)
{
   F32 z = readSignedFloat(zBitCount);
   F32 angle = readSignedFloat(angleBitCount) * M_2PI_F;
   // Deriving the radius from z restores unit length; the test below keeps a negative remainder
   // out of the square root.
   F32 rSquared = 1.0f - z * z;
   F32 r = rSquared > 0.0f ? std::sqrt(rSquared) : 0.0f;
   v->set(r * std::sin(angle), r * std::cos(angle), z);
}

void BitStream::writeTransform(const MatrixF& matrix)
{
   Point3F position = matrix.getPosition();
   for (U32 i = 0; i < 3; ++i)
      writeRawF32(position[i]);
   QuatF q(matrix);
   writeRawF32(q.x);
   writeRawF32(q.y);
   writeRawF32(q.z);
   writeFlag(q.w < 0.0f);
}

void BitStream::readTransform(MatrixF* matrix)
{
   Point3F position;
   for (U32 i = 0; i < 3; ++i)
      position[i] = readRawF32();
   QuatF q;
   q.x = readRawF32();
   q.y = readRawF32();
   q.z = readRawF32();
   // In a unit quaternion the squares add up to 1, so w follows from the other three except for
   // its sign. Capping the sum at 1 keeps the root real when rounding pushes it higher.
   F32 sum = q.x * q.x + q.y * q.y + q.z * q.z;
   q.w = std::sqrt(1.0f - (sum < 1.0f ? sum : 1.0f)); // NaN sums count as 1
   if (readFlag())
      q.w = -q.w;
   q.toMatrix(*matrix);
   matrix->setPosition(position);
}

// Bit-stream geometry: packed points, compressed normals and transforms.
// Points are x, y, z runs of floats; matrices 16 floats row by row, the
// translation in elements 3, 7 and 11 (the math types' layouts).
#include "core/bitStream.h"

#include <cmath>

namespace
{
constexpr F32 kPi = 3.14159265358979323846f;

// Size classes of packed points: the bound (|offset| / scale strictly
// below it) and the bits of each signed component. Beyond the last bound the
// point goes as three raw floats.
constexpr F32 kPackBounds[3] = {32768.0f, 131072.0f, 524288.0f};
constexpr S32 kPackBits[3] = {16, 18, 20};

// The rotation block as a normalised quaternion (x, y, z, w): the largest of
// trace and diagonal picks the stable formula.
void quatFromMatrix(const F32 m[16], F32 q[4])
{
   F32 trace = m[0] + m[5] + m[10];
   if (trace > 0.0f)
   {
      F32 s = std::sqrt(trace + 1.0f);
      q[3] = s * 0.5f;
      s = 0.5f / s;
      q[0] = (m[6] - m[9]) * s, q[1] = (m[8] - m[2]) * s, q[2] = (m[1] - m[4]) * s;
   }
   else
   {
      S32 i = m[5] > m[0] ? 1 : 0;
      if (m[10] > m[5 * i])
         i = 2;
      S32 j = (i + 1) % 3, k = (j + 1) % 3;
      F32 s = std::sqrt(m[5 * i] - (m[5 * k] + m[5 * j]) + 1.0f);
      q[i] = s * 0.5f;
      s = 0.5f / s;
      q[j] = (m[4 * j + i] + m[4 * i + j]) * s;
      q[k] = (m[4 * k + i] + m[4 * i + k]) * s;
      q[3] = (m[4 * j + k] - m[4 * k + j]) * s;
   }
   F32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
   F32 scale = length == 0.0f ? 0.0f : 1.0f / length;
   for (S32 n = 0; n < 4; ++n)
      q[n] *= scale;
   if (length == 0.0f)
      q[3] = 1.0f;
}

// The rotation matrix of a quaternion; the identity for a vanishing vector part.
void matrixFromQuat(const F32 q[4], F32 m[16])
{
   F32 x = q[0], y = q[1], z = q[2], w = q[3];
   for (S32 n = 0; n < 16; ++n)
      m[n] = n % 5 == 0 ? 1.0f : 0.0f;
   if (x * x + y * y + z * z < 1e-19f)
      return;
   m[0] = 1 - 2 * y * y - 2 * z * z, m[1] = 2 * x * y + 2 * z * w, m[2] = 2 * x * z - 2 * y * w;
   m[4] = 2 * x * y - 2 * z * w, m[5] = 1 - 2 * x * x - 2 * z * z, m[6] = 2 * y * z + 2 * x * w;
   m[8] = 2 * x * z + 2 * y * w, m[9] = 2 * y * z - 2 * x * w, m[10] = 1 - 2 * x * x - 2 * y * y;
}
} // namespace

void BitStream::setPackOrigin(const F32 origin[3])
{
   for (S32 i = 0; i < 3; ++i)
      mPackOrigin[i] = origin[i];
}

void BitStream::clearPackOrigin()
{
   mPackOrigin[0] = mPackOrigin[1] = mPackOrigin[2] = 0.0f;
}

void BitStream::writePackedPoint(const F32 point[3], F32 scale)
{
   F32 d[3] = {point[0] - mPackOrigin[0], point[1] - mPackOrigin[1], point[2] - mPackOrigin[2]};
   F32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / scale;
   S32 sizeClass = 0;
   while (sizeClass < 3 && !(distance < kPackBounds[sizeClass])) // NaN goes raw
      ++sizeClass;
   writeInt(sizeClass, 2);
   for (S32 i = 0; i < 3; ++i)
   {
      if (sizeClass == 3)
         writeRawF32(point[i]);
      else
         writeSignedInt(S32(d[i] / scale), kPackBits[sizeClass]);
   }
}

void BitStream::readPackedPoint(F32 point[3], F32 scale)
{
   S32 sizeClass = readInt(2);
   for (S32 i = 0; i < 3; ++i)
   {
      if (sizeClass == 3)
         point[i] = readRawF32();
      else
         point[i] = F32(readSignedInt(kPackBits[sizeClass])) * scale + mPackOrigin[i];
   }
}

void BitStream::writeNormalVector(const F32 v[3], S32 bitCount)
{
   F32 phi = std::atan2(v[0], v[1]) / kPi;
   F32 theta = std::atan2(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1])) / (kPi * 0.5f);
   writeSignedFloat(phi, bitCount + 1);
   writeSignedFloat(theta, bitCount);
}

void BitStream::readNormalVector(F32 v[3], S32 bitCount)
{
   F32 phi = readSignedFloat(bitCount + 1) * kPi;
   F32 theta = readSignedFloat(bitCount) * (kPi * 0.5f);
   v[0] = std::cos(theta) * std::sin(phi);
   v[1] = std::cos(theta) * std::cos(phi);
   v[2] = std::sin(theta);
}

void BitStream::writeNormalVector(const F32 v[3], S32 angleBitCount, S32 zBitCount)
{
   writeSignedFloat(v[2] < -1.0f ? -1.0f : (v[2] > 1.0f ? 1.0f : v[2]), zBitCount);
   bool vertical = std::fabs(v[0]) <= 0.00001f && std::fabs(v[1]) <= 0.00001f;
   writeSignedFloat(vertical ? 0.0f : std::atan2(v[0], v[1]) / (kPi * 2.0f), angleBitCount);
}

void BitStream::readNormalVector(F32 v[3], S32 angleBitCount, S32 zBitCount)
{
   v[2] = readSignedFloat(zBitCount);
   F32 angle = readSignedFloat(angleBitCount) * (kPi * 2.0f);
   F32 rSquared = 1.0f - v[2] * v[2];
   F32 r = rSquared > 0.0f ? std::sqrt(rSquared) : 0.0f;
   v[0] = r * std::sin(angle);
   v[1] = r * std::cos(angle);
}

void BitStream::writeTransform(const F32 matrix[16])
{
   writeRawF32(matrix[3]);
   writeRawF32(matrix[7]);
   writeRawF32(matrix[11]);
   F32 q[4];
   quatFromMatrix(matrix, q);
   for (S32 i = 0; i < 3; ++i)
      writeRawF32(q[i]);
   writeFlag(q[3] < 0.0f);
}

void BitStream::readTransform(F32 matrix[16])
{
   F32 position[3], q[4];
   for (S32 i = 0; i < 3; ++i)
      position[i] = readRawF32();
   for (S32 i = 0; i < 3; ++i)
      q[i] = readRawF32();
   F32 sum = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
   q[3] = std::sqrt(1.0f - (sum < 1.0f ? sum : 1.0f)); // NaN sums count as 1
   if (readFlag())
      q[3] = -q[3];
   matrixFromQuat(q, matrix);
   matrix[3] = position[0], matrix[7] = position[1], matrix[11] = position[2];
}

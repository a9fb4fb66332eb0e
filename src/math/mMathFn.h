// The math routine table and the scalar math helpers.
//
// The table is a set of process-wide routine pointers, one per heavier vector
// and matrix operation, so that variants for the processor found at start-up
// can be installed without touching a caller. Every entry holds the plain
// version from program load (constant-initialised), so the table is usable
// before Math::init runs. Math::init (mMath.h) reinstalls it; it is written
// only there, on the main thread, and read everywhere without locks.
//
// This platform has one portable set of routines: every processor selection
// installs it. Matrices follow MatrixF's conventions (mMatrix.h).
#pragma once

#include "math/mPoint.h"

#include <bit>
#include <cmath>

class MatrixF;
class PlaneF;
class Box3F;

// --- the math routine table ---------------------------------------------------
// a * b in 64 bits divided by c, truncating (signed / unsigned).
extern S32 (*mMulDivS32)(S32 a, S32 b, S32 c);
extern U32 (*mMulDivU32)(S32 a, S32 b, U32 c);
// 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (3 p1 - 3 p2 + p3 - p0) t^3)
extern F32 (*mCatmullRom)(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);
// The 2D and double-precision normalisations have no zero check.
extern void (*mPoint2FNormalize)(Point2F& p);
extern void (*mPoint2FNormalizeTo)(Point2F& p, F32 len);
extern void (*mPoint2DNormalize)(Point2D& p);
extern void (*mPoint2DNormalizeTo)(Point2D& p, F64 len);
// A vector whose squared length is exactly 0 becomes (0, 0, 1).
extern void (*mPoint3FNormalize)(Point3F& p);
// Scales to length len; undefined for a zero vector.
extern void (*mPoint3FNormalizeTo)(Point3F& p, F32 len);
// out = (1 - t) a + t b.
extern void (*mPoint3FInterpolate)(const Point3F& a, const Point3F& b, F32 t, Point3F& out);
extern void (*mPoint3DNormalize)(Point3D& p);
extern void (*mPoint3DNormalizeTo)(Point3D& p, F64 len);
extern void (*mPoint3DInterpolate)(const Point3D& a, const Point3D& b, F64 t, Point3D& out);
// out[i] = p . v(i), v(0) at first and each next Point3F stride bytes on.
extern void (*mPoint3FBulkDot)(const Point3F& p, const void* first, U32 count, U32 stride,
                               F32* out);
// out[i] = p . v(indices[i]), v(k) being the Point3F at base + k * stride bytes.
extern void (*mPoint3FBulkDotIndexed)(const Point3F& p, const void* base, U32 count, U32 stride,
                                      const U32* indices, F32* out);
extern void (*mQuatToMatrix)(F32 x, F32 y, F32 z, F32 w, MatrixF& out);
extern void (*mMatrixFromEuler)(const EulerF& e, MatrixF& out);
extern void (*mMatrixFromEulerPoint)(const EulerF& e, const Point3F& p, MatrixF& out);
extern void (*mMatrixIdentity)(MatrixF& out);
extern void (*mMatrixInverse)(MatrixF& m);
extern void (*mMatrixAffineInverse)(MatrixF& m);
extern void (*mMatrixTranspose)(MatrixF& m);
extern void (*mMatrixScale)(MatrixF& m, const Point3F& s);
extern void (*mMatrixNormalize)(MatrixF& m);
extern F32 (*mMatrixDeterminant)(const MatrixF& m);
// out = a * b; out may be a or b.
extern void (*mMatrixMultiply)(const MatrixF& a, const MatrixF& b, MatrixF& out);
extern void (*mMatrixMulPoint4F)(const MatrixF& m, const Point4F& p, Point4F& out);
// The plane moved by m after scaling by scale; out may be plane.
extern void (*mTransformPlane)(const MatrixF& m, const Point3F& scale, const PlaneF& plane,
                               PlaneF& out);
// In place: the axis-aligned bound of the box transformed by m.
extern void (*mMatrixMulBox)(const MatrixF& m, Box3F& box);

// The polynomial solvers (mSolver.h): coefficients highest power first, the
// real roots ascending in x[0..count-1]; later elements are not written.
extern U32 (*mSolveQuadratic)(F32 a, F32 b, F32 c, F32* x);
extern U32 (*mSolveCubic)(F32 a, F32 b, F32 c, F32 d, F32* x);
extern U32 (*mSolveQuartic)(F32 a, F32 b, F32 c, F32 d, F32 e, F32* x);

// --- scalar helpers -------------------------------------------------------------
constexpr F32 M_PI_F = 3.14159265358979323846f;
constexpr F32 M_2PI_F = 2.0f * M_PI_F;
constexpr F64 M_PI_D = 3.14159265358979323846;

// The runtime library's functions evaluated in double precision.
inline F32 floatSqrt(F32 x)
{
   return F32(std::sqrt(F64(x)));
}
inline F32 floatSin(F32 x)
{
   return F32(std::sin(F64(x)));
}
inline F32 floatAbs(F32 x)
{
   return F32(std::fabs(F64(x)));
}
inline F32 floatFloor(F32 x)
{
   return F32(std::floor(F64(x)));
}
inline F32 floatCeil(F32 x)
{
   return F32(std::ceil(F64(x)));
}
// The nearest integer, halves away from zero: 2.5 gives 3, -2.5 gives -3.
inline F32 floatRound(F32 x)
{
   return x > 0.0f ? F32(std::trunc(F64(x) + 0.5)) : F32(std::trunc(F64(x) - 0.5));
}

inline F32 mDegToRad(F32 degrees)
{
   return degrees * (M_PI_F / 180.0f);
}
inline F32 mRadToDeg(F32 radians)
{
   return radians * (180.0f / M_PI_F);
}
inline F32 mClampF(F32 v, F32 lo, F32 hi)
{
   return v < lo ? lo : (v > hi ? hi : v);
}
// a + b held at the ends of the S32 range instead of overflowing.
constexpr S32 mAddSaturated(S32 a, S32 b)
{
   const S64 sum = S64(a) + S64(b);
   return sum > S32_MAX ? S32_MAX : sum < S32_MIN ? S32_MIN : S32(sum);
}

// --- powers of two and bit widths ---------------------------------------------
// These size bit fields and textures.

// The index of the highest set bit of n; -1 for 0.
constexpr S32 floorLog2(U32 n)
{
   return S32(std::bit_width(n)) - 1;
}

// The smallest power of two that is at least n; a power of two gives itself.
// 0 gives 2^31. Above 2^31 no 32-bit power of two is large enough: those values
// give 2^31, the largest there is, so callers must keep n at most 2^31.
constexpr U32 nextPowerOfTwo(U32 n)
{
   if (n == 0 || n > 0x80000000u)
      return 0x80000000u;
   S32 bits = floorLog2(n - 1) + 1; // at most 31 here
   return U32(1) << bits;
}

// The number of bits needed to write n: floorLog2(n) + 1, and 1 for 0.
constexpr S32 bitWidth(U32 n)
{
   return n ? floorLog2(n) + 1 : 1;
}

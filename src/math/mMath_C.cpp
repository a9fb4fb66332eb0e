// The plain routines of the math routine table, and the table itself.
#include "math/mBox.h"
#include "math/mMathInternal.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "platform/platformAssert.h"

#include <cstring>
#include <utility>

// The table, each entry starting with its plain routine.
#define MATH_DEFINE_ENTRY(name) decltype(name) name = MathC::name;
// decltype takes each entry's type from its earlier declaration, so a MathC routine that no longer
// matches its entry fails to compile here.
MATH_ROUTINE_TABLE(MATH_DEFINE_ENTRY)
#undef MATH_DEFINE_ENTRY

// --- scalars and points ----------------------------------------------------------

S32 MathC::mMulDivS32(S32 a, S32 b, S32 c)
{
   AssertFatal(c != 0, "mMulDivS32 - division by zero");
   // The product is formed in 64 bits, so 100000 * 100000 / 50000 gives 200000 although the
   // product exceeds 32 bits. The quotient is truncated towards zero.
   return c == 0 ? 0 : S32(S64(a) * S64(b) / c);
}

U32 MathC::mMulDivU32(S32 a, S32 b, U32 c)
{
   AssertFatal(c != 0, "mMulDivU32 - division by zero");
   // Negative a and b are reinterpreted as unsigned: -1 counts as 4294967295. The product of two
   // 32-bit values fits in 64 bits, but the quotient keeps only its low 32.
   return c == 0 ? 0 : U32(U64(U32(a)) * U64(U32(b)) / c);
}

F32 MathC::mCatmullRom(F32 t, F32 p0, F32 p1, F32 p2, F32 p3)
{
   const F32 t2 = t * t;
   const F32 t3 = t2 * t;
   // The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents. Evenly
   // spaced values 0, 1, 2, 3 at t = 0.5 give 1.5.
   return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                  (3.0f * p1 - 3.0f * p2 + p3 - p0) * t3);
}

void MathC::mPoint2FNormalize(Point2F& p)
{
   // The length must not be zero. For (3, 4) the factor is 0.2 and the result (0.6, 0.8).
   const F32 factor = 1.0f / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

void MathC::mPoint2FNormalizeTo(Point2F& p, F32 len)
{
   // Scales in one step, without normalising first: (3, 4) with len 10 has factor 2 and becomes
   // (6, 8). A negative len reverses the direction.
   const F32 factor = len / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

void MathC::mPoint2DNormalize(Point2D& p)
{
   mPoint2DNormalizeTo(p, 1.0);
}

void MathC::mPoint2DNormalizeTo(Point2D& p, F64 len)
{
   const F64 factor = len / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

void MathC::mPoint3FNormalize(Point3F& p)
{
   const F32 squared = p.x * p.x + p.y * p.y + p.z * p.z;
   // Tested before the division, so callers such as mTransformPlane still get a unit vector from a
   // zero one. Components around 1e-23 also end here, because their squares underflow to 0.
   if (squared == 0.0f)
   {
      p.set(0.0f, 0.0f, 1.0f);
      return;
   }
   p *= 1.0f / std::sqrt(squared);
}

void MathC::mPoint3FNormalizeTo(Point3F& p, F32 len)
{
   p *= len / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

void MathC::mPoint3FInterpolate(const Point3F& a, const Point3F& b, F32 t, Point3F& out)
{
   // t is not clamped, so values outside 0..1 extrapolate. The new components are computed before
   // out is written, which lets out be a or b.
   const F32 s = 1.0f - t;
   out.set(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}

void MathC::mPoint3DNormalize(Point3D& p)
{
   mPoint3DNormalizeTo(p, 1.0);
}

void MathC::mPoint3DNormalizeTo(Point3D& p, F64 len)
{
   const F64 factor = len / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
   p.x *= factor;
   p.y *= factor;
   p.z *= factor;
}

void MathC::mPoint3DInterpolate(const Point3D& a, const Point3D& b, F64 t, Point3D& out)
{
   const F64 s = 1.0 - t;
   out = Point3D(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}

namespace
{
// The Point3F at a byte address, which need not be aligned.
Point3F loadPoint(const void* address)
{
   Point3F p;
   // Copying the bytes avoids reading through a misaligned Point3F pointer.
   std::memcpy(&p, address, sizeof(p));
   return p;
}
} // namespace

void MathC::mPoint3FBulkDot(const Point3F& p, const void* first, U32 count, U32 stride, F32* out)
{
   // stride counts bytes from the start of one point to the start of the next, so other vertex
   // data may lie between them.
   const U8* at = static_cast<const U8*>(first);
   for (U32 i = 0; i < count; ++i, at += stride)
      out[i] = mDot(p, loadPoint(at));
}

void MathC::mPoint3FBulkDotIndexed(const Point3F& p, const void* base, U32 count, U32 stride,
                                   const U32* indices, F32* out)
{
   const U8* bytes = static_cast<const U8*>(base);
   // Results are packed in the order of indices: out[i] belongs to point indices[i]. Widening the
   // index to size_t before multiplying keeps large byte offsets from wrapping at 32 bits where
   // size_t is 64 bits wide.
   for (U32 i = 0; i < count; ++i)
      out[i] = mDot(p, loadPoint(bytes + size_t(indices[i]) * stride));
}

// --- rotations -------------------------------------------------------------------

void MathC::mQuatToMatrix(F32 x, F32 y, F32 z, F32 w, MatrixF& out)
{
   F32* m = out.m;
   // Expects a unit quaternion. The signs give the matrix of q^-1 p q, matching QuatF::mulPoint: z
   // = w = sqrt(0.5) makes m1 = 1 and m4 = -1, which takes (0, 1, 0) to (1, 0, 0).
   m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
   m[1] = 2.0f * x * y + 2.0f * z * w;
   m[2] = 2.0f * x * z - 2.0f * y * w;
   m[4] = 2.0f * x * y - 2.0f * z * w;
   m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
   m[6] = 2.0f * y * z + 2.0f * x * w;
   m[8] = 2.0f * x * z + 2.0f * y * w;
   m[9] = 2.0f * y * z - 2.0f * x * w;
   m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
   m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
   m[15] = 1.0f;
}

namespace
{
// The rotation block of Euler angles, general form:
//   m0 = cy cz - sx sy sz   m1 = sx sy cz + cy sz   m2 = -cx sy
//   m4 = -cx sz             m5 = cx cz              m6 = sx
//   m8 = sy cz + sx cy sz   m9 = sy sz - sx cy cz   m10 = cx cy
void eulerBlock(const EulerF& e, F32* m)
{
   const F32 cx = std::cos(e.x), sx = std::sin(e.x);
   const F32 cy = std::cos(e.y), sy = std::sin(e.y);
   const F32 cz = std::cos(e.z), sz = std::sin(e.z);
   // These nine elements are the product Ry * Rx * Rz of the single-axis matrices, so a point is
   // turned about z first, then x, then y. MatrixF::toEuler depends on this order.
   m[0] = cy * cz - sx * sy * sz;
   m[1] = sx * sy * cz + cy * sz;
   m[2] = -cx * sy;
   m[4] = -cx * sz;
   m[5] = cx * cz;
   m[6] = sx;
   m[8] = sy * cz + sx * cy * sz;
   m[9] = sy * sz - sx * cy * cz;
   m[10] = cx * cy;
}

// A rotation about one axis (0, 1, 2) written directly: the general form with
// the other angles 0, without its negative zeros.
void singleAxisBlock(U32 axis, F32 angle, F32* m)
{
   const F32 c = std::cos(angle), s = std::sin(angle);
   // The turned plane in cyclic order (y z, z x, x y): m[a][b] = s, m[b][a] = -s.
   const U32 a = (axis + 1) % 3, b = (axis + 2) % 3;
   // Index a * 5 is a diagonal element. For axis 2, a = 0 and b = 1, so m0 = m5 = c, m1 = s and m4
   // = -s. The other elements are left alone and must already hold the identity.
   m[a * 5] = c;
   m[b * 5] = c;
   m[a * 4 + b] = s;
   m[b * 4 + a] = -s;
}
} // namespace

void MathC::mMatrixFromEuler(const EulerF& e, MatrixF& out)
{
   // Needed before either block writer, since neither touches column 3 or the bottom row.
   out.setIdentity();
   const U32 nonZero = (e.x != 0.0f) + (e.y != 0.0f) + (e.z != 0.0f);
   if (nonZero == 0) return;
   if (nonZero == 1)
   {
      const U32 axis = e.x != 0.0f ? 0 : (e.y != 0.0f ? 1 : 2);
      singleAxisBlock(axis, e[axis], out.m);
      return;
   }
   eulerBlock(e, out.m);
}

void MathC::mMatrixFromEulerPoint(const EulerF& e, const Point3F& p, MatrixF& out)
{
   mMatrixFromEuler(e, out);
   // Must follow the rotation, which resets column 3 to zero.
   out.setColumn(3, p);
}

// --- matrices ----------------------------------------------------------------------

void MathC::mMatrixIdentity(MatrixF& out)
{
   for (U32 i = 0; i < 16; ++i)
      out.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

F32 MathC::mMatrixDeterminant(const MatrixF& m)
{
   // Expanded along column 0. The result is the volume factor of the block, negative when it
   // mirrors: a pure scale of (2, 3, 4) gives 24.
   return m[0] * (m[5] * m[10] - m[6] * m[9]) + m[4] * (m[2] * m[9] - m[1] * m[10]) +
          m[8] * (m[1] * m[6] - m[2] * m[5]);
}

void MathC::mMatrixInverse(MatrixF& m)
{
   // The inverse of the 3x3 block: its adjugate (transposed cofactors) over
   // the determinant. Then column 3 becomes -(inverse * old column 3).
   const F32 invDet = 1.0f / mMatrixDeterminant(m);
   // Each cofactor reads the old block, so the results collect here before m is overwritten. The
   // determinant must not be zero.
   F32 r[9];
   r[0] = (m[5] * m[10] - m[6] * m[9]) * invDet;
   r[1] = (m[2] * m[9] - m[1] * m[10]) * invDet;
   r[2] = (m[1] * m[6] - m[2] * m[5]) * invDet;
   r[3] = (m[6] * m[8] - m[4] * m[10]) * invDet;
   r[4] = (m[0] * m[10] - m[2] * m[8]) * invDet;
   r[5] = (m[2] * m[4] - m[0] * m[6]) * invDet;
   r[6] = (m[4] * m[9] - m[5] * m[8]) * invDet;
   r[7] = (m[1] * m[8] - m[0] * m[9]) * invDet;
   r[8] = (m[0] * m[5] - m[1] * m[4]) * invDet;
   // Copied because the loop overwrites column 3 row by row while later rows still need all of it.
   // A uniform scale of 2 with translation (4, 0, 0) inverts to scale 0.5 and translation (-2, 0,
   // 0).
   const Point3F t = m.getColumn(3);
   for (U32 row = 0; row < 3; ++row)
   {
      for (U32 col = 0; col < 3; ++col)
         m(row, col) = r[row * 3 + col];
      m(row, 3) = -(r[row * 3] * t.x + r[row * 3 + 1] * t.y + r[row * 3 + 2] * t.z);
   }
}

void MathC::mMatrixAffineInverse(MatrixF& m)
{
   const Point3F t = m.getColumn(3);
   // For an orthonormal block the transpose is the inverse, which saves the determinant. The swaps
   // must precede the loop, which reads the already transposed rows.
   std::swap(m[1], m[4]);
   std::swap(m[2], m[8]);
   std::swap(m[6], m[9]);
   for (U32 row = 0; row < 3; ++row)
      m(row, 3) = -(m(row, 0) * t.x + m(row, 1) * t.y + m(row, 2) * t.z);
}

void MathC::mMatrixTranspose(MatrixF& m)
{
   // Transposes all sixteen elements, so the translation trades places with the bottom row.
   std::swap(m[1], m[4]);
   std::swap(m[2], m[8]);
   std::swap(m[3], m[12]);
   std::swap(m[6], m[9]);
   std::swap(m[7], m[13]);
   std::swap(m[11], m[14]);
}

void MathC::mMatrixScale(MatrixF& m, const Point3F& s)
{
   // Multiplying on the right by a diagonal scales columns, so the scale acts before the rotation
   // and the translation in column 3 stays as it was.
   for (U32 row = 0; row < 4; ++row)
   {
      m(row, 0) *= s.x;
      m(row, 1) *= s.y;
      m(row, 2) *= s.z;
   }
}

void MathC::mMatrixNormalize(MatrixF& m)
{
   Point3F x = m.getColumn(0);
   Point3F y = m.getColumn(1);
   // Column 0 keeps its direction, z becomes perpendicular to both inputs, and y is rebuilt from z
   // and x. With x = (1, 0, 0) and y = (1, 1, 0), y ends as (0, 1, 0). Since z is recomputed, a
   // mirrored block comes out right-handed.
   Point3F z = mCross(x, y);
   y = mCross(z, x);
   mPoint3FNormalize(x);
   mPoint3FNormalize(y);
   mPoint3FNormalize(z);
   m.setColumn(0, x);
   m.setColumn(1, y);
   m.setColumn(2, z);
}

void MathC::mMatrixMultiply(const MatrixF& a, const MatrixF& b, MatrixF& out)
{
   // Collected apart from out, because MatrixF::mul passes the same matrix as an operand and as
   // out.
   F32 r[16];
   for (U32 row = 0; row < 4; ++row)
      for (U32 col = 0; col < 4; ++col)
         r[row * 4 + col] = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) +
                            a(row, 3) * b(3, col);
   std::memcpy(out.m, r, sizeof(r));
}

void MathC::mMatrixMulPoint4F(const MatrixF& m, const Point4F& p, Point4F& out)
{
   // Lets out be p, as every row reads all four old components.
   F32 r[4];
   for (U32 row = 0; row < 4; ++row)
      r[row] = m(row, 0) * p.x + m(row, 1) * p.y + m(row, 2) * p.z + m(row, 3) * p.w;
   out.set(r[0], r[1], r[2], r[3]);
}

// --- planes and boxes ------------------------------------------------------------

void MathC::mTransformPlane(const MatrixF& m, const Point3F& scale, const PlaneF& plane,
                            PlaneF& out)
{
   // The normal turned by the rotation after an inverse scale; a point of the
   // plane (the one nearest the origin) moved by the scaled transform.
   const Point3F n = plane.getNormal();
   // Normals scale inversely to points so that they stay perpendicular to the stretched surface.
   // No component of scale may be zero, and m itself should carry rotation without scale.
   Point3F normal(n.x / scale.x, n.y / scale.y, n.z / scale.z);
   m.mulVectorInPlace(normal);
   mPoint3FNormalize(normal);
   // With a unit normal, n * -d satisfies the plane equation, since n . p + d = -d + d = 0.
   const Point3F p = n * -plane.d;
   Point3F moved;
   p.mulComponents(scale, moved);
   m.mulPointInPlace(moved);
   out.set(normal.x, normal.y, normal.z, -mDot(normal, moved));
}

void MathC::mMatrixMulBox(const MatrixF& m, Box3F& box)
{
   const Point3F oldMin = box.minExtents;
   const Point3F oldMax = box.maxExtents;
   // Both corners start at the translation, then gather the smallest and largest contribution of
   // each element, which avoids transforming eight corners.
   box.minExtents = box.maxExtents = m.getColumn(3);
   for (U32 row = 0; row < 3; ++row)
      for (U32 col = 0; col < 3; ++col)
      {
         const F32 a = m(row, col) * oldMin[col];
         const F32 b = m(row, col) * oldMax[col];
         // A negative element swaps the ends: -1 over the range 2..5 gives a = -2 and b = -5, so
         // -5 goes to the minimum and -2 to the maximum.
         box.minExtents[row] += a < b ? a : b;
         box.maxExtents[row] += a < b ? b : a;
      }
}

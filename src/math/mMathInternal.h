// Shared inside src/math only: the plain (portable) routines behind the math
// routine table, which Math::init installs and the table starts with.
#pragma once

#include "math/mMathFn.h"

// Every table entry with its plain routine, in the table's order.
#define MATH_ROUTINE_TABLE(X)                                                                      \
   X(mMulDivS32)                                                                                   \
   X(mMulDivU32)                                                                                   \
   X(mCatmullRom)                                                                                  \
   X(mPoint2FNormalize)                                                                            \
   X(mPoint2FNormalizeTo)                                                                          \
   X(mPoint2DNormalize)                                                                            \
   X(mPoint2DNormalizeTo)                                                                          \
   X(mPoint3FNormalize)                                                                            \
   X(mPoint3FNormalizeTo)                                                                          \
   X(mPoint3FInterpolate)                                                                          \
   X(mPoint3DNormalize)                                                                            \
   X(mPoint3DNormalizeTo)                                                                          \
   X(mPoint3DInterpolate)                                                                          \
   X(mPoint3FBulkDot)                                                                              \
   X(mPoint3FBulkDotIndexed)                                                                       \
   X(mQuatToMatrix)                                                                                \
   X(mMatrixFromEuler)                                                                             \
   X(mMatrixFromEulerPoint)                                                                        \
   X(mMatrixIdentity)                                                                              \
   X(mMatrixInverse)                                                                               \
   X(mMatrixAffineInverse)                                                                         \
   X(mMatrixTranspose)                                                                             \
   X(mMatrixScale)                                                                                 \
   X(mMatrixNormalize)                                                                             \
   X(mMatrixDeterminant)                                                                           \
   X(mMatrixMultiply)                                                                              \
   X(mMatrixMulPoint4F)                                                                            \
   X(mTransformPlane)                                                                              \
   X(mMatrixMulBox)                                                                                \
   X(mSolveQuadratic)                                                                              \
   X(mSolveCubic)                                                                                  \
   X(mSolveQuartic)

// The plain routine of entry NAME is MathC::NAME.
namespace MathC
{
// Math::install assigns each routine to the table pointer of the same name, so a signature changed
// here must change in mMathFn.h too. The wide product lets 100000 * 100000 / 50000 give 200000
// although the product exceeds S32.
S32 mMulDivS32(S32 a, S32 b, S32 c);
U32 mMulDivU32(S32 a, S32 b, U32 c);
// The curve passes through p1 at t = 0 and p2 at t = 1, so successive segments join. p0 and p3
// shape the slopes: at t = 0 the slope is (p2 - p0) / 2.
F32 mCatmullRom(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);
// The caller must rule out a zero vector, unlike with mPoint3FNormalize.
void mPoint2FNormalize(Point2F& p);
void mPoint2FNormalizeTo(Point2F& p, F32 len);
void mPoint2DNormalize(Point2D& p);
void mPoint2DNormalizeTo(Point2D& p, F64 len);
// The zero case matters to the script functions: writeTransform relies on it for the axis, while
// vectorNormalize steps around it.
void mPoint3FNormalize(Point3F& p);
// Keeps the direction: (3, 0, 4) with len 10 becomes (6, 0, 8).
void mPoint3FNormalizeTo(Point3F& p, F32 len);
// The weights sum to 1, so going from 0 to 8 with t = 0.25 gives 2.
void mPoint3FInterpolate(const Point3F& a, const Point3F& b, F32 t, Point3F& out);
void mPoint3DNormalize(Point3D& p);
void mPoint3DNormalizeTo(Point3D& p, F64 len);
void mPoint3DInterpolate(const Point3D& a, const Point3D& b, F64 t, Point3D& out);
// A stride in bytes lets the vectors sit inside larger records; for a packed Point3F array it is
// sizeof(Point3F). out needs room for count values.
void mPoint3FBulkDot(const Point3F& p, const void* first, U32 count, U32 stride, F32* out);
// Results are packed in the order of indices: with indices 4 and 1, out[0] belongs to v(4) and
// out[1] to v(1).
void mPoint3FBulkDotIndexed(const Point3F& p, const void* base, U32 count, U32 stride,
                            const U32* indices, F32* out);
void mQuatToMatrix(F32 x, F32 y, F32 z, F32 w, MatrixF& out);
void mMatrixFromEuler(const EulerF& e, MatrixF& out);
void mMatrixFromEulerPoint(const EulerF& e, const Point3F& p, MatrixF& out);
void mMatrixIdentity(MatrixF& out);
// Overwrites m, so a caller that still needs the original must copy it first.
void mMatrixInverse(MatrixF& m);
void mMatrixAffineInverse(MatrixF& m);
void mMatrixTranspose(MatrixF& m);
void mMatrixScale(MatrixF& m, const Point3F& s);
void mMatrixNormalize(MatrixF& m);
F32 mMatrixDeterminant(const MatrixF& m);
// With column vectors, out applies b first and then a.
void mMatrixMultiply(const MatrixF& a, const MatrixF& b, MatrixF& out);
void mMatrixMulPoint4F(const MatrixF& m, const Point4F& p, Point4F& out);
// The scale acts before m, so it works along the plane's own axes and not along the rotated ones.
void mTransformPlane(const MatrixF& m, const Point3F& scale, const PlaneF& plane, PlaneF& out);
// A rotation can enlarge the box: a unit cube turned 45 degrees about z becomes about 1.414 wide
// in x and y. Repeated calls on one box add up that growth, so start from the original box each
// time.
void mMatrixMulBox(const MatrixF& m, Box3F& box);
// In mSolver.cpp.
U32 mSolveQuadratic(F32 a, F32 b, F32 c, F32* x);
// x needs room for three roots even if fewer are found. Callers that read past the count must fill
// x beforehand, as MathScript::solveCubic does with zeros.
U32 mSolveCubic(F32 a, F32 b, F32 c, F32 d, F32* x);
// x needs room for four roots, and the returned count tells how many were written.
U32 mSolveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32* x);
} // namespace MathC

// MatrixF: a 4x4 float matrix, the engine's transform.
//
// Conventions every transform in the engine relies on:
// - Element k lies in row k/4, column k%4; the 16 floats are stored (and
//   streamed) row by row in element order.
// - Points are column vectors to the right of the matrix: p' = M * p, so
//   x' = m0*x + m1*y + m2*z + m3. A product A * B applies B first.
// - The upper-left 3x3 block holds rotation and scale; the translation is
//   column 3 (elements 3, 7, 11); a rigid transform's bottom row is 0 0 0 1.
// - Columns 0, 1, 2 are the object's right (x), forward (y) and up (z) axes
//   in the parent space; world up is +z.
//
//    | m0  m1  m2  m3  |     column 0 = right, 1 = forward, 2 = up
//    | m4  m5  m6  m7  |     column 3 = position
//    | m8  m9  m10 m11 |
//    | m12 m13 m14 m15 |
//
// The heavier operations go through the math routine table (mMathFn.h).
#pragma once

#include "math/mPoint.h"

class MatrixF
{
public:
   F32 m[16];

   // The identity.
   MatrixF() { setIdentity(); }
   // The rotation of Euler angles (mMatrixFromEuler), optionally placed at p.
   explicit MatrixF(const EulerF& e);
   MatrixF(const EulerF& e, const Point3F& p);

   static U32 idx(U32 row, U32 col) { return row * 4 + col; }
   F32& operator[](U32 i) { return m[i]; }
   F32 operator[](U32 i) const { return m[i]; }
   F32& operator()(U32 row, U32 col) { return m[idx(row, col)]; }
   F32 operator()(U32 row, U32 col) const { return m[idx(row, col)]; }
   bool operator==(const MatrixF& other) const;
   // No element is NaN or infinite.
   bool isFinite() const;

   // Elements 0, 5, 10, 15 are 1, all others 0.
   MatrixF& setIdentity();
   MatrixF& set(const EulerF& e);
   MatrixF& set(const EulerF& e, const Point3F& p);

   // this = this * other; returns this.
   MatrixF& mul(const MatrixF& other);
   // this = a * b; either may be this.
   MatrixF& mul(const MatrixF& a, const MatrixF& b);
   // out = M * p with translation; out may be p.
   void mulPoint(const Point3F& p, Point3F& out) const;
   void mulPointInPlace(Point3F& p) const { mulPoint(p, p); }
   // out = the rotation block times v (no translation); out may be v.
   void mulVector(const Point3F& v, Point3F& out) const;
   void mulVectorInPlace(Point3F& v) const { mulVector(v, v); }
   // All four rows and components.
   void mul(const Point4F& p, Point4F& out) const;

   void transposeTo(MatrixF& out) const;
   MatrixF& transpose();
   // The general inverse of the 3x3 block with the translation undone; the
   // bottom row is not touched.
   MatrixF& inverse();
   // The inverse of a rigid transform (orthonormal rotation).
   MatrixF& affineInverse();
   // Determinant of the 3x3 block.
   F32 determinant() const;
   // this = this * diag(s.x, s.y, s.z, 1).
   MatrixF& scale(const Point3F& s);
   // Re-orthonormalises the rotation block.
   MatrixF& normalize();

   void getColumn(U32 col, Point3F& out) const;
   Point3F getColumn(U32 col) const;
   void setColumn(U32 col, const Point3F& p);
   void getRow(U32 row, Point3F& out) const;
   void setRow(U32 row, const Point3F& p);
   Point3F getPosition() const { return getColumn(3); }
   void setPosition(const Point3F& p) { setColumn(3, p); }

   // The Euler angles of the rotation block; inverts set(EulerF) for |x| < pi/2.
   EulerF toEuler() const;
};

static_assert(sizeof(MatrixF) == 64);

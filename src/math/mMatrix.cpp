/*
 * Builds, combines and takes apart 4x4 transforms. Euler construction, products, inverses, scaling
 * and normalising go through the math routine table, while point and vector transforms, row and
 * column access and toEuler work on the elements directly. Operations that return a reference
 * return this matrix, so calls can be chained.
 */
#include "math/mMatrix.h"

#include "math/mMathFn.h"

#include <cstring>

MatrixF::MatrixF(const EulerF& e)
{
   set(e);
}
MatrixF::MatrixF(const EulerF& e, const Point3F& p)
{
   set(e, p);
}

bool MatrixF::operator==(const MatrixF& other) const
{
   // Exact comparison: 0 equals -0, and a matrix holding a NaN is unequal even to itself.
   for (U32 i = 0; i < 16; ++i)
      if (m[i] != other.m[i]) return false;
   return true;
}

bool MatrixF::isFinite() const
{
   for (F32 element : m)
      if (!std::isfinite(element))
         return false;
   return true;
}

MatrixF& MatrixF::setIdentity()
{
   for (U32 i = 0; i < 16; ++i)
      m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
   return *this;
}

MatrixF& MatrixF::set(const EulerF& e)
{
   mMatrixFromEuler(e, *this);
   return *this;
}

MatrixF& MatrixF::set(const EulerF& e, const Point3F& p)
{
   mMatrixFromEulerPoint(e, p, *this);
   return *this;
}

MatrixF& MatrixF::mul(const MatrixF& other)
{
   // This matrix is both operand and output, so a routine in this table entry must finish reading
   // before it writes.
   mMatrixMultiply(*this, other, *this);
   return *this;
}

MatrixF& MatrixF::mul(const MatrixF& a, const MatrixF& b)
{
   mMatrixMultiply(a, b, *this);
   return *this;
}

void MatrixF::mulPoint(const Point3F& p, Point3F& out) const
{
   // The copy lets out be p; otherwise the new x would feed into y and z.
   const Point3F in = p;
   out.x = m[0] * in.x + m[1] * in.y + m[2] * in.z + m[3];
   out.y = m[4] * in.x + m[5] * in.y + m[6] * in.z + m[7];
   out.z = m[8] * in.x + m[9] * in.y + m[10] * in.z + m[11];
}

void MatrixF::mulVector(const Point3F& v, Point3F& out) const
{
   const Point3F in = v;
   out.x = m[0] * in.x + m[1] * in.y + m[2] * in.z;
   out.y = m[4] * in.x + m[5] * in.y + m[6] * in.z;
   out.z = m[8] * in.x + m[9] * in.y + m[10] * in.z;
}

void MatrixF::mul(const Point4F& p, Point4F& out) const
{
   mMatrixMulPoint4F(*this, p, out);
}

void MatrixF::transposeTo(MatrixF& out) const
{
   // out must be another matrix, since writes would overtake elements still to be read;
   // transpose() works in place.
   for (U32 row = 0; row < 4; ++row)
      for (U32 col = 0; col < 4; ++col)
         out.m[idx(col, row)] = m[idx(row, col)];
}

MatrixF& MatrixF::transpose()
{
   mMatrixTranspose(*this);
   return *this;
}

MatrixF& MatrixF::inverse()
{
   mMatrixInverse(*this);
   return *this;
}

MatrixF& MatrixF::affineInverse()
{
   mMatrixAffineInverse(*this);
   return *this;
}

F32 MatrixF::determinant() const
{
   return mMatrixDeterminant(*this);
}

MatrixF& MatrixF::scale(const Point3F& s)
{
   mMatrixScale(*this, s);
   return *this;
}

MatrixF& MatrixF::normalize()
{
   mMatrixNormalize(*this);
   return *this;
}

void MatrixF::getColumn(U32 col, Point3F& out) const
{
   out.set(m[col], m[col + 4], m[col + 8]);
}

Point3F MatrixF::getColumn(U32 col) const
{
   return Point3F(m[col], m[col + 4], m[col + 8]);
}

void MatrixF::setColumn(U32 col, const Point3F& p)
{
   m[col] = p.x;
   m[col + 4] = p.y;
   m[col + 8] = p.z;
}

void MatrixF::getRow(U32 row, Point3F& out) const
{
   out.set(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
}

void MatrixF::setRow(U32 row, const Point3F& p)
{
   m[row * 4] = p.x;
   m[row * 4 + 1] = p.y;
   m[row * 4 + 2] = p.z;
}

EulerF MatrixF::toEuler() const
{
   EulerF e;
   // Element 6 is sin x. Rounding can push it slightly past 1, where asin would give NaN, hence
   // the clamp.
   e.x = std::asin(mClampF(m[6], -1.0f, 1.0f));
   if (std::cos(e.x) == 0.0f)
   {
      e.y = 0.0f;
      e.z = std::atan2(m[1], m[0]);
   }
   else
   {
      // m2 = -cos x sin y and m10 = cos x cos y, so atan2 cancels the shared cos x, which is
      // positive here. The z angle follows likewise from m4 and m5.
      e.y = std::atan2(-m[2], m[10]);
      e.z = std::atan2(-m[4], m[5]);
   }
   return e;
}

// QuatF: a rotation quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
//
// Note the Euler conversion: setFromEuler takes the half angles negated, so
// its matrix (toMatrix) is the transpose - the inverse rotation - of
// mMatrixFromEuler of the same angles. The two are not interchangeable.
#pragma once

#include "math/mPoint.h"

class MatrixF;
class AxisAngleF;

class QuatF
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 w = 1.0f;

   constexpr QuatF() = default;
   constexpr QuatF(F32 inX, F32 inY, F32 inZ, F32 inW) : x(inX), y(inY), z(inZ), w(inW) {}
   explicit QuatF(const EulerF& e) { setFromEuler(e); }
   explicit QuatF(const MatrixF& m) { setFromMatrix(m); }
   explicit QuatF(const AxisAngleF& a) { setFromAxisAngle(a); }

   QuatF& set(F32 inX, F32 inY, F32 inZ, F32 inW);
   bool operator==(const QuatF&) const = default;

   QuatF& setFromEuler(const EulerF& e);
   // Inverts mQuatToMatrix; the result is normalised.
   QuatF& setFromMatrix(const MatrixF& m);
   QuatF& setFromAxisAngle(const AxisAngleF& a);
   // The identity when x, y and z are (nearly) zero, else mQuatToMatrix.
   MatrixF& toMatrix(MatrixF& out) const;

   // A length of exactly 0 gives the identity.
   QuatF& normalize();
   QuatF& inverse();
   // this = a * b, the Hamilton product; a or b may be this.
   QuatF& mul(const QuatF& a, const QuatF& b);
   // Rotates p as the matrix from toMatrix does; out may be p.
   void mulPoint(const Point3F& p, Point3F& out) const;
   // this = k0 * a + k1 * b along the short path, not renormalised.
   QuatF& slerp(const QuatF& a, const QuatF& b, F32 t);

   F32 dot(const QuatF& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
};

static_assert(sizeof(QuatF) == 16);

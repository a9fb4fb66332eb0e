/*
 * Converts Euler angles, matrices and axis-angle pairs to quaternions and back to matrices, and
 * composes, inverts, applies and interpolates them. toMatrix, setFromMatrix and mulPoint share the
 * convention q^-1 p q, so mul(a, b) applies a first and b second, the reverse of a MatrixF
 * product.
 */
#include "math/mQuat.h"

#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"

QuatF& QuatF::set(F32 inX, F32 inY, F32 inZ, F32 inW)
{
   x = inX;
   y = inY;
   z = inZ;
   w = inW;
   return *this;
}

QuatF& QuatF::setFromEuler(const EulerF& e)
{
   // Half angles taken negated: the inverse of mMatrixFromEuler's rotation.
   const F32 cx = std::cos(-e.x * 0.5f), sx = std::sin(-e.x * 0.5f);
   const F32 cy = std::cos(-e.y * 0.5f), sy = std::sin(-e.y * 0.5f);
   const F32 cz = std::cos(-e.z * 0.5f), sz = std::sin(-e.z * 0.5f);
   w = cx * cy * cz + sx * sy * sz;
   x = sx * cy * cz + cx * sy * sz;
   y = cx * sy * cz - sx * cy * sz;
   z = cx * cy * sz - sx * sy * cz;
   return *this;
}

QuatF& QuatF::setFromMatrix(const MatrixF& mat)
{
   const F32* m = mat.m;
   const F32 trace = m[0] + m[5] + m[10];
   if (trace > 0.0f)
   {
      // For a unit quaternion the trace is 4w^2 - 1, so s is 2w; the identity has trace 3, s = 2
      // and w = 1. A positive trace keeps the divisor below above 1.
      F32 s = std::sqrt(trace + 1.0f);
      w = s * 0.5f;
      s = 0.5f / s;
      x = (m[6] - m[9]) * s;
      y = (m[8] - m[2]) * s;
      z = (m[1] - m[4]) * s;
      return normalize();
   }
   // The largest diagonal element picks the component computed first.
   U32 i = m[5] > m[0] ? 1 : 0;
   // Starting from the largest component keeps s well away from zero. A half turn about z has
   // diagonal -1, -1, 1, so i = 2, s = 2 and z = 1.
   if (m[10] > m[i * 5]) i = 2;
   const U32 j = (i + 1) % 3, k = (j + 1) % 3;
   F32* q = &x;
   F32 s = std::sqrt(m[5 * i] - (m[5 * k] + m[5 * j]) + 1.0f);
   q[i] = s * 0.5f;
   s = 0.5f / s;
   q[j] = (m[4 * j + i] + m[4 * i + j]) * s;
   q[k] = (m[4 * k + i] + m[4 * i + k]) * s;
   w = (m[4 * j + k] - m[4 * k + j]) * s;
   return normalize();
}

QuatF& QuatF::setFromAxisAngle(const AxisAngleF& a)
{
   // The axis must have unit length for the result to be a unit quaternion.
   const F32 s = std::sin(a.angle * 0.5f);
   x = a.axis.x * s;
   y = a.axis.y * s;
   z = a.axis.z * s;
   w = std::cos(a.angle * 0.5f);
   return *this;
}

MatrixF& QuatF::toMatrix(MatrixF& out) const
{
   if (x * x + y * y + z * z < 1e-19f)
      out.setIdentity();
   else
      mQuatToMatrix(x, y, z, w, out);
   return out;
}

QuatF& QuatF::normalize()
{
   const F32 length = std::sqrt(x * x + y * y + z * z + w * w);
   if (length == 0.0f) return set(0.0f, 0.0f, 0.0f, 1.0f);
   const F32 factor = 1.0f / length;
   return set(x * factor, y * factor, z * factor, w * factor);
}

QuatF& QuatF::inverse()
{
   const F32 n = x * x + y * y + z * z + w * w;
   if (n == 1.0f) return set(-x, -y, -z, w);
   // The inverse is the conjugate over the squared length: (0, 0, 0, 2) gives w = 0.5. A zero
   // quaternion skips the division and stays zero.
   const F32 f = n == 0.0f ? 1.0f : 1.0f / n;
   return set(-x * f, -y * f, -z * f, w * f);
}

QuatF& QuatF::mul(const QuatF& a, const QuatF& b)
{
   // The copies let this object be a or b, which mulPoint relies on when it multiplies into
   // result.
   const QuatF p = a, q = b;
   w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
   x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
   y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
   z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
   return *this;
}

void QuatF::mulPoint(const Point3F& p, Point3F& out) const
{
   // The vector part of q^-1 (p, 0) q.
   QuatF inverseQ = *this;
   inverseQ.inverse();
   QuatF result;
   result.mul(inverseQ, QuatF(p.x, p.y, p.z, 0.0f));
   result.mul(result, *this);
   out.set(result.x, result.y, result.z);
}

QuatF& QuatF::slerp(const QuatF& a, const QuatF& b, F32 t)
{
   F32 cosOmega = a.dot(b);
   F32 sign = 1.0f;
   if (cosOmega < 0.0f)
   {
      // The short path: interpolate towards -b.
      sign = -1.0f;
      cosOmega = -cosOmega;
   }
   F32 k0 = 1.0f - t, k1 = sign * t;
   // Nearly equal rotations keep the linear weights, because sinOmega would be close to zero. A
   // dot product rounded above 1 also stays out of acos. At 90 degrees between the quaternions and
   // t = 0.5, both weights are about 0.707.
   if (1.0f - cosOmega > 0.00001f)
   {
      const F32 omega = std::acos(cosOmega);
      const F32 sinOmega = std::sin(omega);
      k0 = std::sin((1.0f - t) * omega) / sinOmega;
      k1 = sign * std::sin(t * omega) / sinOmega;
   }
   return set(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
}

// Compressed rotations and the scales of animated nodes.
//
// Quat16: a rotation stored as four S16 (x, y, z, w), each component times
// 32767 truncated toward zero; 8 bytes per key in shape files.
// TSArbitraryScale: scale factors along rotated axes; applied to M it gives
// M x (R x S x R^-1).
// blendRotations: the interpolation of every keyed rotation: a normalised
// linear blend with a polynomial in place of 1/sqrt (no trigonometry, no
// square root), close to but not exactly unit length.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mQuat.h"
#include "platform/types.h"

struct Quat16
{
   S16 x, y, z, w;

   static constexpr F32 MaxValue = 32767.0f;

   QuatF decode() const
   {
      constexpr F32 k = 1.0f / MaxValue;
      return QuatF(F32(x) * k, F32(y) * k, F32(z) * k, F32(w) * k);
   }
   QuatF& decode(QuatF& out) const { return out = decode(); }
   // Components outside [-1, 1] saturate at the S16 range.
   void encode(const QuatF& q)
   {
      x = encodeComponent(q.x);
      y = encodeComponent(q.y);
      z = encodeComponent(q.z);
      w = encodeComponent(q.w);
   }
   static Quat16 identity() { return {0, 0, 0, S16(MaxValue)}; }

private:
   static S16 encodeComponent(F32 v)
   {
      const F32 scaled = v * MaxValue;
      if (!(scaled > -32768.0f))
         return scaled != scaled ? 0 : -32768;
      return scaled >= 32767.0f ? 32767 : S16(scaled);
   }
};

// from and to blended at t along the short way, renormalised by the
// polynomial approximation of 1 / sqrt(m) over m in [0.5, 1].
inline QuatF& blendRotations(const QuatF& from, const QuatF& to, F32 t, QuatF& out)
{
   const F32 sign = from.dot(to) < 0.0f ? -1.0f : 1.0f;
   const F32 fx = from.x * sign, fy = from.y * sign, fz = from.z * sign, fw = from.w * sign;
   const F32 x = fx + (to.x - fx) * t;
   const F32 y = fy + (to.y - fy) * t;
   const F32 z = fz + (to.z - fz) * t;
   const F32 w = fw + (to.w - fw) * t;
   const F32 m = x * x + y * y + z * z + w * w;
   const F32 k = m < 0.857f ? m * (m * 0.699368f - 1.819985f) + 2.126369f
                            : m * (m * 0.454012f - 1.403517f) + 1.949542f;
   out.set(x * k, y * k, z * k, w * k);
   return out;
}

struct TSArbitraryScale
{
   QuatF rotate;
   Point3F scale{1.0f, 1.0f, 1.0f};

   void identity()
   {
      rotate.set(0.0f, 0.0f, 0.0f, 1.0f);
      scale.set(1.0f, 1.0f, 1.0f);
   }
};

// mat = mat x scale(s)
inline void tsApplyScale(MatrixF& mat, const Point3F& s)
{
   mat.scale(s);
}
// mat = mat x (R x S x R^-1)
void tsApplyScale(MatrixF& mat, const TSArbitraryScale& s);

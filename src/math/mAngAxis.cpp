#include "math/mAngAxis.h"

#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mQuat.h"

AxisAngleF& AxisAngleF::setFromQuat(const QuatF& q)
{
   // acos and the root are kept in their domains for quaternions a rounding
   // step away from unit length.
   const F32 w = mClampF(q.w, -1.0f, 1.0f);
   angle = 2.0f * std::acos(w);
   const F32 r = std::sqrt(1.0f - w * w);
   if (r == 0.0f)
      axis.set(1.0f, 0.0f, 0.0f);
   else
      axis.set(q.x / r, q.y / r, q.z / r);
   return *this;
}

AxisAngleF& AxisAngleF::setFromMatrix(const MatrixF& m)
{
   return setFromQuat(QuatF(m));
}

MatrixF& AxisAngleF::toMatrix(MatrixF& out) const
{
   return QuatF(*this).toMatrix(out);
}

// AxisAngleF: a rotation by `angle` radians about `axis` (right-handed).
// A zero axis is no rotation.
#pragma once

#include "math/mPoint.h"

class MatrixF;
class QuatF;

class AxisAngleF
{
public:
   Point3F axis;
   F32 angle = 0.0f;

   constexpr AxisAngleF() = default;
   constexpr AxisAngleF(const Point3F& inAxis, F32 inAngle) : axis(inAxis), angle(inAngle) {}

   void set(const Point3F& inAxis, F32 inAngle)
   {
      axis = inAxis;
      angle = inAngle;
   }
   // angle = 2 acos(w); the axis is (x, y, z) / sqrt(1 - w^2), or (1, 0, 0)
   // when that is exactly 0.
   AxisAngleF& setFromQuat(const QuatF& q);
   AxisAngleF& setFromMatrix(const MatrixF& m);
   // Through QuatF; a zero axis gives the identity.
   MatrixF& toMatrix(MatrixF& out) const;
};

static_assert(sizeof(AxisAngleF) == 16);

/*
 * Builds planes from a point and a normal or from three points, storing a unit normal and choosing
 * d so that the given point lies on the plane.
 */
#include "math/mPlane.h"

#include "math/mMathFn.h"

void PlaneF::setFromPointNormal(const Point3F& p, const Point3F& n)
{
   Point3F normal = n;
   mPoint3FNormalize(normal);
   set(normal.x, normal.y, normal.z, -mDot(p, normal));
}

void PlaneF::setFromPoints(const Point3F& p1, const Point3F& p2, const Point3F& p3)
{
   Point3F normal = mCross(p1 - p2, p3 - p2);
   const F32 squared = normal.lenSquared();
   if (squared == 0.0f)
   {
      set(0.0f, 0.0f, 1.0f, -p2.z);
      return;
   }
   normal = normal / std::sqrt(squared);
   set(normal.x, normal.y, normal.z, -mDot(normal, p2));
}

#include "math/mBox.h"

#include "math/mMatrix.h"

#include <cmath>

bool Box3F::isOverlapped(const Box3F& other) const
{
   return !(maxExtents.x < other.minExtents.x || maxExtents.y < other.minExtents.y ||
            maxExtents.z < other.minExtents.z || minExtents.x > other.maxExtents.x ||
            minExtents.y > other.maxExtents.y || minExtents.z > other.maxExtents.z);
}

Point3F Box3F::getClosestPoint(const Point3F& p) const
{
   Point3F closest;
   for (U32 i = 0; i < 3; ++i)
   {
      if (p[i] <= minExtents[i])
         closest[i] = minExtents[i];
      else if (p[i] > maxExtents[i])
         closest[i] = maxExtents[i];
      else
         closest[i] = p[i];
   }
   return closest;
}

namespace
{
// One slab of the segment test: the segment parameters at which it enters
// and leaves the slab min..max on one axis, and the outward normal sign of
// the face entered. False when the segment misses the slab.
bool clipSlab(F32 s, F32 e, F32 min, F32 max, F32& tEnter, F32& tExit, F32& sign)
{
   tEnter = 0.0f;
   tExit = 1.0f;
   const F32 d = e - s;
   if (e <= s)
   {
      // Moving towards smaller values (or not at all): enters at the max face.
      if (max < e || s < min) return false;
      if (max < s) tEnter = (max - s) / d;
      if (e < min) tExit = (min - s) / d;
      sign = 1.0f;
      return true;
   }
   if (max < s || e < min) return false;
   if (s < min) tEnter = (min - s) / d;
   if (max < e) tExit = (max - s) / d;
   sign = -1.0f;
   return true;
}
} // namespace

bool Box3F::collideLine(const Point3F& start, const Point3F& end, F32& t, Point3F& normal) const
{
   F32 tFirst = 0.0f, tLast = 1.0f;
   Point3F hitNormal;
   for (U32 axis = 0; axis < 3; ++axis)
   {
      F32 tEnter, tExit, sign;
      if (!clipSlab(start[axis], end[axis], minExtents[axis], maxExtents[axis], tEnter, tExit,
                    sign))
         return false;
      if (tFirst < tEnter)
      {
         tFirst = tEnter;
         hitNormal = Point3F();
         hitNormal[axis] = sign;
      }
      if (tExit < tLast) tLast = tExit;
      if (tLast < tFirst) return false;
   }
   t = tFirst;
   normal = hitNormal;
   return true;
}

bool Box3F::collideLine(const Point3F& start, const Point3F& end) const
{
   F32 t;
   Point3F normal;
   return collideLine(start, end, t, normal);
}

bool Box3F::collideOrientedBox(const Point3F& halfExtents, const MatrixF& transform) const
{
   // In this box's frame (the world axes) the other box's axis j is column j
   // of R, so R(i, j) is the cosine between this box's axis i and its axis j.
   const Point3F h = getExtents() * 0.5f;
   const Point3F& e = halfExtents;
   const Point3F t = transform.getColumn(3) - getCenter();
   F32 absR[3][3];
   for (U32 i = 0; i < 3; ++i)
      for (U32 j = 0; j < 3; ++j)
         absR[i][j] = std::fabs(transform(i, j));

   for (U32 i = 0; i < 3; ++i)
      if (h[i] + absR[i][0] * e.x + absR[i][1] * e.y + absR[i][2] * e.z < std::fabs(t[i]))
         return false;
   for (U32 j = 0; j < 3; ++j)
   {
      const F32 dist = transform(0, j) * t.x + transform(1, j) * t.y + transform(2, j) * t.z;
      if (e[j] + absR[0][j] * h.x + absR[1][j] * h.y + absR[2][j] * h.z < std::fabs(dist))
         return false;
   }
   // The nine axes (this axis i) x (other axis j).
   for (U32 i = 0; i < 3; ++i)
   {
      const U32 i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (U32 j = 0; j < 3; ++j)
      {
         const U32 j1 = (j + 1) % 3, j2 = (j + 2) % 3;
         const F32 ra = h[i1] * absR[i2][j] + h[i2] * absR[i1][j];
         const F32 rb = e[j1] * absR[i][j2] + e[j2] * absR[i][j1];
         const F32 dist = t[i2] * transform(i1, j) - t[i1] * transform(i2, j);
         if (ra + rb < std::fabs(dist)) return false;
      }
   }
   return true;
}

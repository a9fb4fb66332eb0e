// PlaneF: the normal (x, y, z) and d; points p on the plane satisfy
// x*p.x + y*p.y + z*p.z + d = 0, and the distance of a point is that sum.
#pragma once

#include "math/mPoint.h"

class PlaneF
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 1.0f;
   F32 d = 0.0f;

   constexpr PlaneF() = default;
   constexpr PlaneF(F32 inX, F32 inY, F32 inZ, F32 inD) : x(inX), y(inY), z(inZ), d(inD) {}
   PlaneF(const Point3F& p, const Point3F& n) { setFromPointNormal(p, n); }

   void set(F32 inX, F32 inY, F32 inZ, F32 inD)
   {
      x = inX;
      y = inY;
      z = inZ;
      d = inD;
   }
   bool operator==(const PlaneF&) const = default;
   Point3F getNormal() const { return Point3F(x, y, z); }
   // Signed distance for a unit normal: positive on the normal's side.
   F32 distToPlane(const Point3F& p) const { return x * p.x + y * p.y + z * p.z + d; }

   // The normal is n normalised with mPoint3FNormalize (a zero vector becomes
   // (0, 0, 1)); d = -(p . normal).
   void setFromPointNormal(const Point3F& p, const Point3F& n);
   // Normal (p1 - p2) x (p3 - p2), normalised; collinear points give the
   // plane with normal (0, 0, 1) through p2.
   void setFromPoints(const Point3F& p1, const Point3F& p2, const Point3F& p3);
};

static_assert(sizeof(PlaneF) == 16);

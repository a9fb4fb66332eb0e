// Box3F: an axis-aligned box, six consecutive floats min x y z, max x y z.
#pragma once

#include "math/mPoint.h"

class MatrixF;

class Box3F
{
public:
   Point3F minExtents;
   Point3F maxExtents;

   constexpr Box3F() = default;
   constexpr Box3F(const Point3F& inMin, const Point3F& inMax)
       : minExtents(inMin), maxExtents(inMax)
   {
   }
   constexpr Box3F(F32 xMin, F32 yMin, F32 zMin, F32 xMax, F32 yMax, F32 zMax)
       : minExtents(xMin, yMin, zMin), maxExtents(xMax, yMax, zMax)
   {
   }
   bool operator==(const Box3F&) const = default;

   void set(const Point3F& inMin, const Point3F& inMax)
   {
      minExtents = inMin;
      maxExtents = inMax;
   }
   void assign(const Box3F& other) { *this = other; }
   Point3F getCenter() const { return (minExtents + maxExtents) * 0.5f; }
   Point3F getExtents() const { return maxExtents - minExtents; }
   // Grows the box to contain p.
   void extend(const Point3F& p)
   {
      minExtents.setMin(p);
      maxExtents.setMax(p);
   }
   bool isContained(const Point3F& p) const
   {
      return p.x >= minExtents.x && p.x <= maxExtents.x && p.y >= minExtents.y &&
             p.y <= maxExtents.y && p.z >= minExtents.z && p.z <= maxExtents.z;
   }

   // False only when the boxes are apart on some axis; touching boxes overlap.
   bool isOverlapped(const Box3F& other) const;
   // p clamped component-wise into the box.
   Point3F getClosestPoint(const Point3F& p) const;

   // The segment start..end against the box (slab method). On a hit, t is the
   // segment parameter of the entry (0 at start, 1 at end) and normal the
   // entered face's outward normal; a segment starting inside gives t = 0 and
   // the zero normal.
   bool collideLine(const Point3F& start, const Point3F& end, F32& t, Point3F& normal) const;
   bool collideLine(const Point3F& start, const Point3F& end) const;
   // Whether a box of the given half extents, centred at the transform's
   // translation and turned by its rotation, overlaps this box (separating
   // axes, no tolerance).
   bool collideOrientedBox(const Point3F& halfExtents, const MatrixF& transform) const;
};

static_assert(sizeof(Box3F) == 24);

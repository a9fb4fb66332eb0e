// Rectangles: the top-left corner and the width/height, in integers (RectI,
// screen and GUI space) or floats (RectF). Plain values: four 32-bit members
// point x, point y, extent x, extent y.
#pragma once

#include "math/mPoint.h"

class RectI
{
public:
   Point2I point;
   Point2I extent;

   constexpr RectI() = default;
   constexpr RectI(const Point2I& p, const Point2I& e) : point(p), extent(e) {}
   constexpr RectI(S32 x, S32 y, S32 w, S32 h) : point(x, y), extent(w, h) {}
   void set(S32 x, S32 y, S32 w, S32 h)
   {
      point.set(x, y);
      extent.set(w, h);
   }
   bool operator==(const RectI&) const = default;

   // Both sides positive.
   bool isValidRect() const { return extent.x > 0 && extent.y > 0; }
   // x in [left, left + width) and y in [top, top + height).
   bool pointInRect(const Point2I& p) const
   {
      return p.x >= point.x && p.x < point.x + extent.x && p.y >= point.y &&
             p.y < point.y + extent.y;
   }
   // Clips the rectangle to other in place; false when nothing is left.
   bool intersect(const RectI& other)
   {
      const S32 left = point.x > other.point.x ? point.x : other.point.x;
      const S32 top = point.y > other.point.y ? point.y : other.point.y;
      const S32 right = point.x + extent.x < other.point.x + other.extent.x
                           ? point.x + extent.x
                           : other.point.x + other.extent.x;
      const S32 bottom = point.y + extent.y < other.point.y + other.extent.y
                            ? point.y + extent.y
                            : other.point.y + other.extent.y;
      if (right <= left || bottom <= top)
      {
         set(left, top, 0, 0);
         return false;
      }
      set(left, top, right - left, bottom - top);
      return true;
   }
};

class RectF
{
public:
   Point2F point;
   Point2F extent;

   constexpr RectF() = default;
   constexpr RectF(const Point2F& p, const Point2F& e) : point(p), extent(e) {}
   constexpr RectF(F32 x, F32 y, F32 w, F32 h) : point(x, y), extent(w, h) {}
   void set(F32 x, F32 y, F32 w, F32 h)
   {
      point.set(x, y);
      extent.set(w, h);
   }
   bool operator==(const RectF&) const = default;
};

static_assert(sizeof(RectI) == 16 && sizeof(RectF) == 16);

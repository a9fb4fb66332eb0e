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

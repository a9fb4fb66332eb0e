// SGUtil::clipToPlane: cuts a convex polygon (a winding: a count and its
// points in order) by a plane in place, keeping the part in front of it.
// Points within ClipTolerance of the plane count as on it and stay; a
// polygon with no point in front becomes empty. The result is built in a
// buffer of MaxWindingPoints, so a winding holds at most that many points;
// since a cut adds at most one point, a winding of MaxWindingPoints or more
// points is refused (count 0 and an error) before anything is written.
//
// clipWinding is the same walk over any vertex kind (the sky's cloud cells
// carry texture coordinates and alphas): position(vertex) gives its point,
// lerp(a, b, s) the vertex at a + (b - a) s.
#pragma once

#include "console/console.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "platform/platformAssert.h"

namespace SGUtil
{
static constexpr U32 MaxWindingPoints = 128;
static constexpr F32 ClipTolerance = 0.005f;

// points holds count points (at most MaxWindingPoints); on return it holds
// the clipped winding and count its size (0 when nothing is in front).
void clipToPlane(Point3F* points, U32& count, const PlaneF& plane);

template <class Vertex, class Position, class Lerp>
void clipWinding(Vertex* points, U32& count, const PlaneF& plane, Position position, Lerp lerp)
{
   enum Side
   {
      Behind,
      On,
      Front
   };
   auto sideOf = [&](const Vertex& vertex) {
      const F32 dist = plane.distToPlane(position(vertex));
      return dist >= ClipTolerance ? Front : dist <= -ClipTolerance ? Behind : On;
   };
   auto crossing = [&](const Vertex& start, const Vertex& end) {
      const Point3F a = position(start);
      const Point3F edge = position(end) - a;
      const F32 s = -plane.distToPlane(a) / (plane.x * edge.x + plane.y * edge.y + plane.z * edge.z);
      return lerp(start, end, s);
   };

   if (count >= MaxWindingPoints)
   {
      Con::errorf("SGUtil::clipToPlane: a winding of %u points is more than %u can be clipped.", count,
                  MaxWindingPoints - 1);
      count = 0;
      return;
   }
   U32 start = 0;
   while (start < count && sideOf(points[start]) != Front)
      ++start;
   if (start == count)
   {
      count = 0;
      return;
   }

   // Skipping a run behind the plane writes the way-back crossing over the
   // run's last input point, which the walk then stands on; the input is
   // overwritten by the result afterwards anyway.
   Vertex result[MaxWindingPoints];
   U32 out = 0;
   // A convex winding gains at most one point; a polygon that is not convex
   // can gain one for every run behind the plane, so each write is checked.
   auto emit = [&](const Vertex& vertex) {
      if (out == MaxWindingPoints)
         return false;
      result[out++] = vertex;
      return true;
   };
   auto overflow = [&]() {
      Con::errorf("MaxWindingPoints exceeded in scenegraph.  Fatal error.");
      count = 0;
   };
   U32 current = start;
   U32 next = (current + 1) % count;
   while (next != start)
   {
      const Side here = sideOf(points[current]);
      if (here == Behind)
      {
         // Runs behind the plane are skipped whole, so the walk never
         // stands on one.
         AssertFatal(false, "SGUtil::clipToPlane: error in polygon clipper");
         count = 0;
         return;
      }
      if (!emit(points[current]))
         return overflow();
      if (sideOf(points[next]) == Behind)
      {
         if (here == Front && !emit(crossing(points[current], points[next])))
            return overflow();
         U32 last = next;
         U32 after = (last + 1) % count;
         while (sideOf(points[after]) == Behind)
         {
            last = after;
            after = (after + 1) % count;
         }
         points[last] = crossing(points[last], points[after]);
         next = last;
      }
      current = next;
      next = (current + 1) % count;
   }
   if (!emit(points[current]))
      return overflow();
   for (U32 i = 0; i < out; ++i)
      points[i] = result[i];
   count = out;
}
} // namespace SGUtil

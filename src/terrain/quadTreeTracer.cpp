// QuadTreeTracer's cast and the triangle-box overlap test.
#include "terrain/quadTreeTracer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
struct StackEntry
{
   S32 x, y;
   S32 level;
   F32 t0, t1;
};
} // namespace

bool QuadTreeTracer::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (mTreeDepth == 0 || mTreeDepth > MaxDepth)
      return false;
   // Crossing parameter of x = m is (m - start.x) * invX; never when the ray
   // does not move in x.
   const bool movesX = start.x != end.x, movesY = start.y != end.y;
   const F32 invX = movesX ? 1.0f / (end.x - start.x) : 0.0f;
   const F32 invY = movesY ? 1.0f / (end.y - start.y) : 0.0f;
   const F32 blocks = F32(1u << (mTreeDepth - 1));

   StackEntry stack[3 * MaxDepth + 1];
   S32 top = 0;
   stack[top++] = {0, 0, S32(mTreeDepth) - 1, 0.0f, 1.0f};
   while (top > 0)
   {
      const StackEntry e = stack[--top];
      const Point2I position(e.x, e.y);
      const F32 z0 = start.z + (end.z - start.z) * e.t0;
      const F32 z1 = start.z + (end.z - start.z) * e.t1;
      const U32 level = U32(e.level);
      if ((getSquareMin(level, position) > z0 && getSquareMin(level, position) > z1) ||
          (getSquareMax(level, position) < z0 && getSquareMax(level, position) < z1))
         continue;
      if (level == 0)
      {
         if (castLeafRay(position, start, end, e.t0, e.t1, info))
            return true;
         continue;
      }
      const S32 h = 1 << (level - 1);
      const F32 mx = F32(e.x + h) / blocks, my = F32(e.y + h) / blocks;
      F32 tx = movesX ? (mx - start.x) * invX : FLT_MAX;
      F32 ty = movesY ? (my - start.y) * invY : FLT_MAX;
      if (tx < e.t0)
         tx = FLT_MAX;
      if (ty < e.t0)
         ty = FLT_MAX;
      const S32 cx = e.x + (start.x + (end.x - start.x) * e.t0 > mx ? h : 0);
      const S32 cy = e.y + (start.y + (end.y - start.y) * e.t0 > my ? h : 0);
      const S32 ox = cx == e.x ? e.x + h : e.x; // the child across the x mid-line
      const S32 oy = cy == e.y ? e.y + h : e.y;
      const S32 child = e.level - 1;
      auto push = [&](S32 x, S32 y, F32 t0, F32 t1) { stack[top++] = {x, y, child, t0, t1}; };
      if (tx > e.t1 && ty > e.t1)
         push(cx, cy, e.t0, e.t1);
      else if (tx == ty)
      {
         push(ox, oy, tx, e.t1);
         push(cx, cy, e.t0, tx);
      }
      else
      {
         // The first crossed line, then the second; pushed last to first.
         const bool xFirst = tx < ty;
         const F32 first = xFirst ? tx : ty, second = xFirst ? ty : tx;
         if (second <= e.t1)
            push(ox, oy, second, e.t1);
         push(xFirst ? ox : cx, xFirst ? cy : oy, first, std::min(second, e.t1));
         push(cx, cy, e.t0, first);
      }
   }
   return false;
}

// --- triangle against box ------------------------------------------------------------------
//
// The triangle moves so that the box centre is the origin. Axes tested, in
// order: the nine crosses of the triangle's edges with the box axes, the
// three box axes against the triangle's extent, and the triangle's plane.

namespace
{
// Whether the projections of the triangle (p, q) and of the box (radius r)
// on one axis are disjoint.
bool separated(F32 p, F32 q, F32 r)
{
   return std::min(p, q) > r || std::max(p, q) < -r;
}

bool planeOverlapsBox(const Point3F& normal, const Point3F& vertex, const Point3F& half)
{
   Point3F nearest, farthest;
   for (U32 i = 0; i < 3; ++i)
   {
      const F32 v = vertex[i];
      if (normal[i] > 0.0f)
         nearest[i] = -half[i] - v, farthest[i] = half[i] - v;
      else
         nearest[i] = half[i] - v, farthest[i] = -half[i] - v;
   }
   return mDot(normal, nearest) <= 0.0f && mDot(normal, farthest) >= 0.0f;
}
} // namespace

bool triBoxOverlap(const Point3F& boxCenter, const Point3F& boxHalfSize, const Point3F& t0,
                   const Point3F& t1, const Point3F& t2)
{
   const Point3F v[3] = {t0 - boxCenter, t1 - boxCenter, t2 - boxCenter};
   const Point3F edge[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
   const Point3F& h = boxHalfSize;
   // Edge e crossed with box axis a: the axis is (0, -e.z, e.y) for x, and so
   // on; the two triangle vertices not on the edge's far end decide.
   for (U32 e = 0; e < 3; ++e)
   {
      const Point3F& d = edge[e];
      const Point3F& a = v[e];
      const Point3F& b = v[(e + 2) % 3]; // the vertex off the edge
      // x axis: (0, d.z, -d.y)
      if (separated(d.z * a.y - d.y * a.z, d.z * b.y - d.y * b.z,
                    std::fabs(d.z) * h.y + std::fabs(d.y) * h.z))
         return false;
      // y axis: (-d.z, 0, d.x)
      if (separated(-d.z * a.x + d.x * a.z, -d.z * b.x + d.x * b.z,
                    std::fabs(d.z) * h.x + std::fabs(d.x) * h.z))
         return false;
      // z axis: (d.y, -d.x, 0)
      if (separated(d.y * a.x - d.x * a.y, d.y * b.x - d.x * b.y,
                    std::fabs(d.y) * h.x + std::fabs(d.x) * h.y))
         return false;
   }
   for (U32 i = 0; i < 3; ++i)
   {
      const F32 low = std::min({v[0][i], v[1][i], v[2][i]});
      const F32 high = std::max({v[0][i], v[1][i], v[2][i]});
      if (low > h[i] || high < -h[i])
         return false;
   }
   return planeOverlapsBox(mCross(edge[0], edge[1]), v[0], h);
}

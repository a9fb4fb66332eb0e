// Point and segment queries over a level's BSP.
#include "interior/interior.h"

#include "sim/container.h"

#include <cmath>

namespace
{
using Side = Interior::PlaneSide;

// One pending cast of the segment (s, e) into a child, entered across the
// plane reference lastPlane (NoPlane at the start).
struct RayTask
{
   U16 child;
   U16 lastPlane;
   Point3F s, e;
};

// The point where the segment crosses the plane.
Point3F crossing(const PlaneF& plane, const Point3F& s, const Point3F& e)
{
   const Point3F n = plane.getNormal();
   const F32 t = -(mDot(n, s) + plane.d) / mDot(n, e - s);
   return s + (e - s) * t;
}
} // namespace

PlaneF Interior::getPlane(U16 reference) const
{
   const PlaneF& plane = mPlanes[reference & PlaneIndexMask];
   if (reference & PlaneFlipped)
      return PlaneF(-plane.x, -plane.y, -plane.z, -plane.d);
   return plane;
}

S32 Interior::getZoneForPoint(const Point3F& point) const
{
   if (mBSPNodes.empty())
      return -1;
   U16 child = 0;
   while (!(child & LeafFlag))
   {
      const BSPNode& node = mBSPNodes[child];
      child =
          getPlane(node.planeIndex).distToPlane(point) >= 0.0f ? node.frontIndex : node.backIndex;
   }
   if (child & SolidLeafFlag)
      return -1;
   const U16 zone = child & LeafIndexMask;
   return zone == NoZone ? -1 : S32(zone);
}

void Interior::getFanPoints(U32 surfaceIndex, U32 out[32], U32* count) const
{
   const Surface& surface = mSurfaces[surfaceIndex];
   const U32 n = surface.windingCount;
   *count = 0;
   U32 k = 0; // position in the fan order
   auto visit = [&](U32 position)
   {
      if (k < 32 && (surface.fanMask & (1u << k)))
         out[(*count)++] = mWindings[surface.windingStart + position];
      ++k;
   };
   if (n == 0)
      return;
   visit(0);
   for (U32 odd = 1; odd < n; odd += 2)
      visit(odd);
   for (U32 even = (n - 1) & ~1u; even >= 2; even -= 2)
      visit(even);
}

bool Interior::castRay(const Point3F& start, const Point3F& end, RayInfo* info) const
{
   if (mBSPNodes.empty())
      return false;
   // The casts still to try, the next one last; a node that splits the
   // segment pushes the far half behind the near one. The storage is kept
   // from cast to cast (main thread only).
   static Vector<RayTask> pending;
   pending.clear();
   pending.push_back({0, NoPlane, start, end});
   while (!pending.empty())
   {
      RayTask task = pending.last();
      pending.decrement();
      while (!(task.child & LeafFlag))
      {
         const BSPNode& node = mBSPNodes[task.child];
         const PlaneF& plane = mPlanes[node.planeIndex & PlaneIndexMask]; // bit 15 not applied
         const Side s = Interior::sideOf(plane, task.s), e = Interior::sideOf(plane, task.e);
         if (s + e > 0) // both in front, or one on the plane
            task.child = node.frontIndex;
         else if (s + e < 0)
            task.child = node.backIndex;
         else if (s == OnPlane) // both on the plane
         {
            // Only the children that are nodes are searched, back first.
            if (!(node.frontIndex & LeafFlag))
               pending.push_back({node.frontIndex, task.lastPlane, task.s, task.e});
            if (node.backIndex & LeafFlag)
               break;
            task.child = node.backIndex;
         }
         else
         {
            const Point3F m = crossing(plane, task.s, task.e);
            const bool startInFront = s == InFront;
            pending.push_back(
                {startInFront ? node.backIndex : node.frontIndex, node.planeIndex, m, task.e});
            task.child = startInFront ? node.frontIndex : node.backIndex;
            task.e = m;
         }
      }
      if ((task.child & LeafFlag) && (task.child & SolidLeafFlag))
      {
         info->point = task.s;
         const Point3F delta = end - start;
         const F32 lengthSquared = mDot(delta, delta);
         info->t = std::sqrt(lengthSquared) < 0.000001f
                       ? 0.0f
                       : mDot(delta, task.s - start) / lengthSquared;
         fillHit(task.child & LeafIndexMask, task.lastPlane, task.s, task.e, info);
         return true;
      }
   }
   return false;
}

// A solid leaf reached at s: the normal faces the start; the face is the
// first of the leaf's surfaces on the plane crossed last that holds s.
void Interior::fillHit(U32 solidLeaf, U16 lastPlane, const Point3F& s, const Point3F& e,
                       RayInfo* info) const
{
   info->face = -1;
   if (lastPlane == NoPlane)
   {
      Point3F normal = s - e;
      if (s == e)
         normal.set(0.0f, 0.0f, 1.0f);
      else
         normal.normalize();
      info->normal = normal;
      return;
   }
   const PlaneF& stored = mPlanes[lastPlane & PlaneIndexMask];
   const bool flipped = (lastPlane & PlaneFlipped) != 0;
   Point3F normal = getPlane(lastPlane).getNormal();
   const Side side = Interior::sideOf(stored, e);
   if ((!flipped && side == InFront) || (flipped && side == Behind))
      normal = -normal;
   info->normal = normal;
   const BSPSolidLeaf& leaf = mBSPSolidLeaves[solidLeaf];
   for (U32 i = 0; i < leaf.surfaceCount; ++i)
   {
      const U32 entry = mSolidLeafSurfaces[leaf.surfaceIndex + i];
      if ((entry & NullSurfaceFlag) ||
          (mSurfaces[entry].planeIndex & PlaneIndexMask) != (lastPlane & PlaneIndexMask))
         continue;
      if (surfaceHolds(entry, s))
      {
         info->face = S32(entry);
         return;
      }
   }
}

// Whether h lies within the surface: right of (or on) each edge of its fan,
// seen along the surface's normal.
bool Interior::surfaceHolds(U32 surface, const Point3F& h) const
{
   U32 points[32], count = 0;
   getFanPoints(surface, points, &count);
   const Point3F n = getPlane(mSurfaces[surface].planeIndex).getNormal();
   for (U32 k = 0; k < count; ++k)
   {
      const Point3F& a = mPoints[points[k]];
      const Point3F& b = mPoints[points[(k + 1) % count]];
      if (mDot(mCross(b - a, h - a), n) > 0.0f)
         return false;
   }
   return true;
}

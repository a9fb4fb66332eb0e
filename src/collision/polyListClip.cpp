#include "collision/polyListClip.h"

namespace
{
// The mask of a point made on plane i: the first later plane it lies in
// front of, or none (the planes up to i have been clipped against).
U32 laterPlaneMask(const Vector<PlaneF>& planes, U32 i, const Point3F& p)
{
   for (U32 k = i + 1; k < planes.size(); ++k)
      if (planes[k].distToPlane(p) > 0.0f)
         return 1u << k;
   return 0;
}

// Clips the run [start, end) of indices against plane i, appending the new
// run; its length.
U32 clipRun(const Vector<PlaneF>& planes, U32 i, U32 start, U32 end,
            Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   const U32 bit = 1u << i;
   const PlaneF& plane = planes[i];
   const U32 before = indices.size();
   U32 previous = indices[end - 1];
   for (U32 k = start; k < end; ++k)
   {
      const U32 current = indices[k];
      const PolyListVertex a = vertices[previous], b = vertices[current];
      if ((a.mask ^ b.mask) & bit)
      {
         const Point3F edge = b.point - a.point;
         const F32 t = -plane.distToPlane(a.point) / mDot(plane.getNormal(), edge);
         PolyListVertex made;
         made.point = a.point + edge * t;
         made.mask = laterPlaneMask(planes, i, made.point);
         vertices.push_back(made);
         indices.push_back(vertices.size() - 1);
      }
      if (!(b.mask & bit))
         indices.push_back(current);
      previous = current;
   }
   return indices.size() - before;
}
} // namespace

U32 polyListMask(const Vector<PlaneF>& clipPlanes, const Point3F& point)
{
   U32 mask = 0;
   for (U32 i = 0; i < clipPlanes.size(); ++i)
      if (clipPlanes[i].distToPlane(point) > 0.0f)
         mask |= 1u << i;
   return mask;
}

bool polyListClip(const Vector<PlaneF>& clipPlanes, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   const U32 start = poly.vertexStart;
   U32 orMask = 0, andMask = ~0u;
   for (U32 k = start; k < indices.size(); ++k)
   {
      orMask |= vertices[indices[k]].mask;
      andMask &= vertices[indices[k]].mask;
   }
   const bool dropped = mDot(poly.plane.getNormal(), filterNormal) > 0.0f ||
                        indices.size() == start || (orMask && andMask);
   if (dropped)
   {
      indices.setSize(start);
      return false;
   }
   U32 runStart = start, runEnd = indices.size();
   for (U32 i = 0; orMask && i < clipPlanes.size(); ++i)
   {
      if (!(orMask & (1u << i)))
         continue;
      const U32 length = clipRun(clipPlanes, i, runStart, runEnd, vertices, indices);
      if (length < 3)
      {
         indices.setSize(start);
         return false;
      }
      runStart = runEnd;
      runEnd = runStart + length;
   }
   for (U32 k = runStart; k < runEnd; ++k)
      indices[start + (k - runStart)] = indices[k];
   poly.vertexCount = runEnd - runStart;
   indices.setSize(start + poly.vertexCount);
   return true;
}

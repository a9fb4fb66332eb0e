// The clip step of the clipping lists. It runs for every polygon an object
// emits into a collision query, so the loops read the vectors' storage
// directly: room for a whole run is reserved before it is clipped, so that
// appending never moves what is being read.
#include "collision/polyListClip.h"

namespace
{
// The mask of a point made on plane i: the first later plane it lies in
// front of, or none (the planes up to i have been clipped against).
U32 laterPlaneMask(const PlaneF* planes, U32 count, U32 i, const Point3F& p)
{
   for (U32 k = i + 1; k < count; ++k)
      if (planes[k].distToPlane(p) > 0.0f)
         return 1u << k;
   return 0;
}

// Clips the run [start, end) of indices against plane i, appending the new
// run; its length.
U32 clipRun(const Vector<PlaneF>& planes, U32 i, U32 start, U32 end,
            Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   // A run of n edges adds at most n vertices and 2n indices: with room
   // reserved for them, the storage read below stays where it is.
   const U32 n = end - start;
   vertices.reserve(vertices.size() + n);
   indices.reserve(indices.size() + 2 * n);
   const U32 bit = 1u << i;
   const PlaneF& plane = planes[i];
   const PolyListVertex* verts = vertices.address();
   const U32* index = indices.address();
   const U32 before = indices.size();
   U32 previous = index[end - 1];
   for (U32 k = start; k < end; ++k)
   {
      const U32 current = index[k];
      const PolyListVertex& a = verts[previous];
      const PolyListVertex& b = verts[current];
      if ((a.mask ^ b.mask) & bit)
      {
         const Point3F edge = b.point - a.point;
         const F32 t = -plane.distToPlane(a.point) / mDot(plane.getNormal(), edge);
         PolyListVertex& made = vertices.emplace_back();
         made.point = a.point + edge * t;
         made.mask = laterPlaneMask(planes.address(), planes.size(), i, made.point);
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
   const PlaneF* planes = clipPlanes.address();
   U32 mask = 0;
   for (U32 i = 0, count = clipPlanes.size(); i < count; ++i)
      if (planes[i].distToPlane(point) > 0.0f)
         mask |= 1u << i;
   return mask;
}

bool polyListClip(const Vector<PlaneF>& clipPlanes, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   const U32 start = poly.vertexStart;
   U32 orMask = 0, andMask = ~0u;
   const PolyListVertex* verts = vertices.address();
   const U32* index = indices.address();
   for (U32 k = start, end = indices.size(); k < end; ++k)
   {
      orMask |= verts[index[k]].mask;
      andMask &= verts[index[k]].mask;
   }
   const bool dropped = mDot(poly.plane.getNormal(), filterNormal) > 0.0f ||
                        indices.size() == start || (orMask && andMask);
   if (dropped)
   {
      indices.setSize(start);
      return false;
   }
   U32 runStart = start, runEnd = indices.size();
   for (U32 i = 0, count = clipPlanes.size(); i < count; ++i)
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
   U32* out = indices.address();
   for (U32 k = runStart; k < runEnd; ++k)
      out[start + (k - runStart)] = out[k];
   poly.vertexCount = runEnd - runStart;
   indices.setSize(start + poly.vertexCount);
   return true;
}

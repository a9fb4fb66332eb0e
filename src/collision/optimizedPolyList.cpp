/*
 * Moves incoming points and planes into list space and matches them against those already stored,
 * so the index returned may name an earlier, slightly different one. begin appends a polygon; the
 * plane and vertex calls and end then act on the last one in mPolyList. Calls with no polygon or
 * with an index out of range change nothing.
 */
#include "collision/optimizedPolyList.h"

#include "math/mMathFn.h"

namespace
{
bool sharesComponent(F32 a, F32 b)
{
   return floatAbs(a - b) < OptimizedPolyList::ShareDistance;
}
} // namespace

OptimizedPolyList::OptimizedPolyList()
{
   mIndexList.reserve(100);
}

void OptimizedPolyList::clear()
{
   mPolyList.clear();
   mPoints.clear();
   mIndexList.clear();
   mPlaneList.clear();
   mEdgeList.clear();
}

U32 OptimizedPolyList::addPoint(const Point3F& p)
{
   const Point3F moved = toListSpace(p);
   // The first match wins and keeps its stored position: x values 0, 0.008 and 0.016, otherwise
   // equal, give indices 0, 0 and 1, as the third is compared with 0, not 0.008.
   for (U32 i = 0; i < mPoints.size(); ++i)
   {
      const Point3F& q = mPoints[i];
      if (sharesComponent(q.x, moved.x) && sharesComponent(q.y, moved.y) &&
          sharesComponent(q.z, moved.z))
         return i;
   }
   mPoints.push_back(moved);
   return mPoints.size() - 1;
}

U32 OptimizedPolyList::sharePlane(const PlaneF& p)
{
   for (U32 i = 0; i < mPlaneList.size(); ++i)
   {
      const PlaneF& q = mPlaneList[i];
      if (sharesComponent(q.x, p.x) && sharesComponent(q.y, p.y) && sharesComponent(q.z, p.z) &&
          sharesComponent(q.d, p.d))
         return i;
   }
   mPlaneList.push_back(p);
   return mPlaneList.size() - 1;
}

U32 OptimizedPolyList::addPlane(const PlaneF& plane)
{
   PlaneF moved;
   mPlaneTransformer.transform(plane, moved);
   return sharePlane(moved);
}

void OptimizedPolyList::begin(U32 material, U32 surfaceKey)
{
   Poly& poly = mPolyList.emplace_back();
   poly.object = mCurrentObject;
   poly.material = S32(material);
   // The polygon's run starts at the current end of mIndexList; end derives vertexCount from its
   // growth, so ignored vertices aren't counted.
   poly.vertexStart = mIndexList.size();
   poly.surfaceKey = surfaceKey;
}

void OptimizedPolyList::plane(U32 planeIndex)
{
   if (Poly* poly = openPolygon(); poly && planeIndex < mPlaneList.size())
      poly->plane = S32(planeIndex);
}

void OptimizedPolyList::plane(const PlaneF& plane)
{
   if (Poly* poly = openPolygon())
      poly->plane = S32(addPlane(plane));
}

void OptimizedPolyList::plane(U32 v1, U32 v2, U32 v3)
{
   const U32 count = mPoints.size();
   Poly* poly = openPolygon();
   if (!poly || v1 >= count || v2 >= count || v3 >= count)
      return;
   PlaneF through;
   through.setFromPoints(mPoints[v1], mPoints[v2], mPoints[v3]);
   // The points are already in list space, so addPlane would transform the plane a second time.
   poly->plane = S32(sharePlane(through));
}

void OptimizedPolyList::vertex(U32 vertexIndex)
{
   if (openPolygon() && vertexIndex < mPoints.size())
      mIndexList.push_back(vertexIndex);
}

void OptimizedPolyList::end()
{
   if (Poly* poly = openPolygon())
      poly->vertexCount = mIndexList.size() - poly->vertexStart;
}

const PlaneF& OptimizedPolyList::getIndexedPlane(U32 index)
{
   static const PlaneF none;
   return index < mPlaneList.size() ? mPlaneList[index] : none;
}

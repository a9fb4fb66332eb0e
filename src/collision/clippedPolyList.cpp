/*
 * Collects polygons and clips each one against a set of planes as it is closed. A point gets its
 * outside mask when it is added, so the clip planes must be in place before the first addPoint.
 * begin opens a polygon at the tail of mPolyList and of mIndexList, the plane and vertex calls
 * fill it in, and end either keeps the clipped result or takes the polygon off again.
 */
#include "collision/clippedPolyList.h"

#include "console/console.h"

bool gPolyFromInterior = true;

ClippedPolyList::ClippedPolyList()
{
   mIndexList.reserve(100);
}

void ClippedPolyList::clear()
{
   mPolyList.clear();
   mVertexList.clear();
   mIndexList.clear();
   mPolyPlaneList.clear();
   mOversizeReported = false;
}

// This is asked for every point and again for every polygon, so without the flag one oversized set
// would flood the console.
bool ClippedPolyList::clipSetUsable()
{
   if (mPlaneList.size() <= MaxClipPlanes)
      return true;
   if (!mOversizeReported)
      Con::errorf("ClippedPolyList: %u clip planes, at most %u can be used; nothing is kept",
                  mPlaneList.size(), U32(MaxClipPlanes));
   mOversizeReported = true;
   return false;
}

U32 ClippedPolyList::appendVertex(const Point3F& p)
{
   PolyListVertex v;
   v.point = toListSpace(p);
   // A refused set masks every point as outside, so nothing is ever kept.
   v.mask = ~0u;
   if (clipSetUsable())
   {
      mClipSet.prepare(mPlaneList);
      v.mask = mClipSet.frontMask(v.point);
   }
   mVertexList.push_back(v);
   return mVertexList.size() - 1;
}

U32 ClippedPolyList::addPoint(const Point3F& p)
{
   return appendVertex(p);
}

U32 ClippedPolyList::addPlane(const PlaneF& plane)
{
   PlaneF moved;
   mPlaneTransformer.transform(plane, moved);
   mPolyPlaneList.push_back(moved);
   return mPolyPlaneList.size() - 1;
}

void ClippedPolyList::begin(U32 material, U32 surfaceKey)
{
   PolyListPoly& poly = mPolyList.emplace_back();
   poly.object = mCurrentObject;
   poly.material = material;
   // The polygon's indices start at the current end of mIndexList, which is also the length
   // closePolygon cuts back to if the polygon is dropped.
   poly.vertexStart = mIndexList.size();
   poly.surfaceKey = surfaceKey;
   poly.polyFlags = gPolyFromInterior ? 1 : 0;
}

void ClippedPolyList::plane(U32 planeIndex)
{
   // An index outside the plane table is ignored and leaves the polygon's plane as it was.
   if (PolyListPoly* poly = openPolygon(); poly && planeIndex < mPolyPlaneList.size())
      poly->plane = mPolyPlaneList[planeIndex];
}

void ClippedPolyList::plane(const PlaneF& plane)
{
   if (PolyListPoly* poly = openPolygon())
      mPlaneTransformer.transform(plane, poly->plane);
}

void ClippedPolyList::plane(U32 v1, U32 v2, U32 v3)
{
   const U32 count = mVertexList.size();
   // The three numbers index mVertexList, not the polygon's own corners. Those points were moved
   // to list space when added, so the plane needs no transform.
   if (PolyListPoly* poly = openPolygon(); poly && v1 < count && v2 < count && v3 < count)
      poly->plane.setFromPoints(mVertexList[v1].point, mVertexList[v2].point,
                                mVertexList[v3].point);
}

void ClippedPolyList::vertex(U32 vertexIndex)
{
   if (openPolygon() && vertexIndex < mVertexList.size())
      mIndexList.push_back(vertexIndex);
}

bool ClippedPolyList::closePolygon()
{
   PolyListPoly* poly = openPolygon();
   if (!poly)
      return false;
   if (clipSetUsable())
   {
      mClipSet.prepare(mPlaneList);
      if (polyListClip(mClipSet, mNormal, *poly, mVertexList, mIndexList))
         return true;
   }
   // The indices are cut back before the pop, since poly points into mPolyList. The polygon's
   // points are not removed here, so indices handed out by addPoint keep their meaning for later
   // faces.
   mIndexList.setSize(poly->vertexStart);
   mPolyList.pop_back();
   return false;
}

void ClippedPolyList::end()
{
   closePolygon();
}

const PlaneF& ClippedPolyList::getIndexedPlane(U32 index)
{
   // A bad index yields a reference to this shared plane, which outlives the call.
   static const PlaneF none;
   return index < mPolyPlaneList.size() ? mPolyPlaneList[index] : none;
}

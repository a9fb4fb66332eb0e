/*
 * Records polygons in list space as they are emitted, without clipping or merging. Points and
 * planes are moved on arrival and answered with their index; begin opens a polygon, plane and
 * vertex fill it, and end closes it. The open polygon is simply the last one listed, so two
 * polygons cannot be built at once.
 */
#include "collision/concretePolyList.h"

ConcretePolyList::ConcretePolyList()
{
   mIndexList.reserve(100);
}

void ConcretePolyList::clear()
{
   mPolyList.clear();
   mVertexList.clear();
   mIndexList.clear();
   mPolyPlaneList.clear();
}

U32 ConcretePolyList::addPoint(const Point3F& p)
{
   mVertexList.push_back(toListSpace(p));
   return mVertexList.size() - 1;
}

U32 ConcretePolyList::addPlane(const PlaneF& plane)
{
   PlaneF moved;
   mPlaneTransformer.transform(plane, moved);
   mPolyPlaneList.push_back(moved);
   return mPolyPlaneList.size() - 1;
}

void ConcretePolyList::begin(U32 material, U32 surfaceKey)
{
   PolyListPoly& poly = mPolyList.emplace_back();
   poly.object = mCurrentObject;
   poly.material = material;
   poly.vertexStart = mIndexList.size();
   poly.surfaceKey = surfaceKey;
}

void ConcretePolyList::plane(U32 planeIndex)
{
   // An index out of range leaves the polygon's plane as it was.
   if (PolyListPoly* poly = openPolygon(); poly && planeIndex < mPolyPlaneList.size())
      poly->plane = mPolyPlaneList[planeIndex];
}

void ConcretePolyList::plane(const PlaneF& plane)
{
   if (PolyListPoly* poly = openPolygon())
      mPlaneTransformer.transform(plane, poly->plane);
}

void ConcretePolyList::plane(U32 v1, U32 v2, U32 v3)
{
   const U32 count = mVertexList.size();
   // These points were moved when added, so their plane needs no transform.
   if (PolyListPoly* poly = openPolygon(); poly && v1 < count && v2 < count && v3 < count)
      poly->plane.setFromPoints(mVertexList[v1], mVertexList[v2], mVertexList[v3]);
}

void ConcretePolyList::vertex(U32 vertexIndex)
{
   if (openPolygon() && vertexIndex < mVertexList.size())
      mIndexList.push_back(vertexIndex);
}

void ConcretePolyList::end()
{
   // With vertexStart 8 and 12 indices now stored, the count is 4.
   if (PolyListPoly* poly = openPolygon())
      poly->vertexCount = mIndexList.size() - poly->vertexStart;
}

const PlaneF& ConcretePolyList::getIndexedPlane(U32 index)
{
   static const PlaneF none;
   return index < mPolyPlaneList.size() ? mPolyPlaneList[index] : none;
}

#include "collision/earlyOutPolyList.h"

EarlyOutPolyList::EarlyOutPolyList()
{
   mIndexList.reserve(100);
}

void EarlyOutPolyList::clear()
{
   mPolyList.clear();
   mVertexList.clear();
   mIndexList.clear();
   mPolyPlaneList.clear();
   mEarlyOut = false;
}

U32 EarlyOutPolyList::addPoint(const Point3F& p)
{
   if (mEarlyOut)
      return 0;
   PolyListVertex v;
   v.point = toListSpace(p);
   v.mask = polyListMask(mPlaneList, v.point);
   mVertexList.push_back(v);
   if (v.mask == 0)
      mEarlyOut = true;
   return mVertexList.size() - 1;
}

U32 EarlyOutPolyList::addPlane(const PlaneF& plane)
{
   PlaneF moved;
   mPlaneTransformer.transform(plane, moved);
   mPolyPlaneList.push_back(moved);
   return mPolyPlaneList.size() - 1;
}

void EarlyOutPolyList::begin(U32 material, U32 surfaceKey)
{
   if (mEarlyOut)
      return;
   PolyListPoly& poly = mPolyList.emplace_back();
   poly.object = mCurrentObject;
   poly.material = material;
   poly.vertexStart = mIndexList.size();
   poly.surfaceKey = surfaceKey;
}

void EarlyOutPolyList::plane(U32 planeIndex)
{
   if (isOpen() && planeIndex < mPolyPlaneList.size())
      mPolyList.last().plane = mPolyPlaneList[planeIndex];
}

void EarlyOutPolyList::plane(const PlaneF& plane)
{
   if (isOpen())
      mPlaneTransformer.transform(plane, mPolyList.last().plane);
}

void EarlyOutPolyList::plane(U32 v1, U32 v2, U32 v3)
{
   const U32 count = mVertexList.size();
   if (isOpen() && v1 < count && v2 < count && v3 < count)
      mPolyList.last().plane.setFromPoints(mVertexList[v1].point, mVertexList[v2].point,
                                           mVertexList[v3].point);
}

void EarlyOutPolyList::vertex(U32 vertexIndex)
{
   if (isOpen() && vertexIndex < mVertexList.size())
      mIndexList.push_back(vertexIndex);
}

void EarlyOutPolyList::end()
{
   if (!isOpen())
      return;
   if (polyListClip(mPlaneList, mNormal, mPolyList.last(), mVertexList, mIndexList))
      mEarlyOut = true;
   else
      mPolyList.pop_back();
}

const PlaneF& EarlyOutPolyList::getIndexedPlane(U32 index)
{
   static const PlaneF none;
   return index < mPolyPlaneList.size() ? mPolyPlaneList[index] : none;
}

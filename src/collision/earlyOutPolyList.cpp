/*
 * Each override checks mEarlyOut before passing its call to ClippedPolyList, so after the first
 * hit the rest of a query costs little; addPoint and end raise the flag.
 */
#include "collision/earlyOutPolyList.h"

void EarlyOutPolyList::clear()
{
   ClippedPolyList::clear();
   mEarlyOut = false;
}

U32 EarlyOutPolyList::addPoint(const Point3F& p)
{
   if (mEarlyOut)
      return 0;
   const U32 index = appendVertex(p);
   if (mVertexList[index].mask == 0)
      mEarlyOut = true;
   return index;
}

void EarlyOutPolyList::begin(U32 material, U32 surfaceKey)
{
   if (!mEarlyOut)
      ClippedPolyList::begin(material, surfaceKey);
}

void EarlyOutPolyList::plane(U32 planeIndex)
{
   if (!mEarlyOut)
      ClippedPolyList::plane(planeIndex);
}

void EarlyOutPolyList::plane(const PlaneF& plane)
{
   if (!mEarlyOut)
      ClippedPolyList::plane(plane);
}

void EarlyOutPolyList::plane(U32 v1, U32 v2, U32 v3)
{
   if (!mEarlyOut)
      ClippedPolyList::plane(v1, v2, v3);
}

void EarlyOutPolyList::vertex(U32 vertexIndex)
{
   if (!mEarlyOut)
      ClippedPolyList::vertex(vertexIndex);
}

void EarlyOutPolyList::end()
{
   // A polygon can cross the volume with every corner outside it, so the clipped result counts as
   // well as the points.
   if (!mEarlyOut && closePolygon())
      mEarlyOut = true;
}

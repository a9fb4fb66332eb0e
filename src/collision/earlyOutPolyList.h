// EarlyOutPolyList: answers whether anything lies inside a set of clip
// planes. It clips like a clipping list, but once one point or one polygon
// lies inside every plane it sets mEarlyOut and takes nothing more until
// clear: later points answer index 0 and polygons are ignored. Items,
// triggers, physical zones, shapes and the container's box test use it.
#pragma once

#include "collision/abstractPolyList.h"
#include "collision/polyListClip.h"
#include "core/vector.h"

class EarlyOutPolyList : public AbstractPolyList
{
public:
   EarlyOutPolyList();

   // Empties polygons, points, indices and the plane table and resets the
   // early out; the clip set and the filter normal stay.
   void clear();

   bool isEmpty() const override { return !mEarlyOut; }
   U32 addPoint(const Point3F& p) override;
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane(U32 planeIndex) override;
   void plane(const PlaneF& plane) override;
   void plane(U32 v1, U32 v2, U32 v3) override;
   void vertex(U32 vertexIndex) override;
   void end() override;
   const PlaneF& getIndexedPlane(U32 index) override;

   Vector<PolyListPoly> mPolyList;
   Vector<PolyListVertex> mVertexList;
   Vector<U32> mIndexList;
   bool mEarlyOut = false;
   Vector<PlaneF> mPolyPlaneList;
   // The clip set (at most 32 planes, list space) and the filter normal:
   // polygons facing along it are dropped; (0, 0, 0) drops none.
   Vector<PlaneF> mPlaneList;
   Point3F mNormal;

private:
   bool isOpen() const { return !mEarlyOut && !mPolyList.empty(); }
};

// ClippedPolyList: keeps the part of every polygon that lies behind each of
// a set of clip planes (mPlaneList, list space, at most 32: a point's mask
// has one bit per plane), dropping polygons that face along the filter
// normal mNormal. Player contact tests and the collision test harness read
// the kept polygons from mPolyList, mVertexList and mIndexList.
//
// A clip set of more than 32 planes cannot be masked: the list refuses it
// (one console error per list until clear) and keeps nothing.
#pragma once

#include "collision/abstractPolyList.h"
#include "collision/polyListClip.h"
#include "core/vector.h"

// Copied into every clipped polygon's polyFlags (1 on, 0 off). Lighting turns
// it off while it gathers polygons from objects that are not interiors, so it
// can tell interior polygons from others.
extern bool gPolyFromInterior;

class ClippedPolyList : public AbstractPolyList
{
public:
   enum : U32
   {
      MaxClipPlanes = 32,
   };

   ClippedPolyList();

   // Empties polygons, points, indices and the plane table; the clip set and
   // the filter normal stay.
   virtual void clear();

   bool isEmpty() const override { return mPolyList.empty(); }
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
   Vector<PlaneF> mPolyPlaneList;
   // The clip set and the filter normal ((0, 0, 0) drops none).
   Vector<PlaneF> mPlaneList;
   Point3F mNormal;

protected:
   // Whether the clip set can be used; reports an oversized set once.
   bool clipSetUsable();
   // Appends the point with its mask; its index.
   U32 appendVertex(const Point3F& p);
   // Clips the open polygon; false (and the polygon removed) when dropped.
   bool closePolygon();
   PolyListPoly* openPolygon() { return mPolyList.empty() ? nullptr : &mPolyList.last(); }

private:
   // mPlaneList made ready for measuring (redone only when it changes).
   PolyListClipSet mClipSet;
   bool mOversizeReported = false;
};

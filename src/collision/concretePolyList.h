// ConcretePolyList: keeps every polygon as emitted, in list space (lighting
// gathers surfaces with it). Users read mPolyList, mVertexList and
// mIndexList directly; polygon p's vertices are the entries vertexStart to
// vertexStart + vertexCount - 1 of mIndexList.
#pragma once

#include "collision/abstractPolyList.h"
#include "collision/polyListClip.h"
#include "core/vector.h"

class ConcretePolyList : public AbstractPolyList
{
public:
   ConcretePolyList();

   void clear();

   // Whether any polygon was kept.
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
   Vector<Point3F> mVertexList;
   Vector<U32> mIndexList;
   Vector<PlaneF> mPolyPlaneList;

private:
   PolyListPoly* openPolygon() { return mPolyList.empty() ? nullptr : &mPolyList.last(); }
};

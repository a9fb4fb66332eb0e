// OptimizedPolyList: keeps every polygon, sharing points and planes that
// agree within 0.01 on every component, so that faces of one solid meet in
// common vertices and planes (convex brushes store their faces in it).
// Lookups are linear: the list is meant for brush-sized geometry.
#pragma once

#include "collision/abstractPolyList.h"
#include "core/vector.h"

class OptimizedPolyList : public AbstractPolyList
{
public:
   // Components closer than this are the same point or plane.
   static constexpr F32 ShareDistance = 0.01f;

   struct Poly
   {
      S32 plane = -1; // index into mPlaneList, -1 for none
      SceneObject* object = nullptr;
      S32 material = -1; // -1 for none
      U32 vertexStart = 0;
      U32 vertexCount = 0;
      U32 surfaceKey = 0;
      U32 polyFlags = 0; // never set by the list
   };

   // An edge of a brush face store: its kind (the brush's test result, 0
   // untested), two point indices and the faces on either side (filled and
   // read by the brushes).
   struct Edge
   {
      S32 kind = 0;
      S32 vertexes[2] = {-1, -1};
      S32 faces[2] = {-1, -1};
   };

   OptimizedPolyList();

   void clear();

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

   Vector<Poly> mPolyList;
   Vector<Point3F> mPoints;
   Vector<U32> mIndexList;
   Vector<PlaneF> mPlaneList;
   Vector<Edge> mEdgeList;

private:
   // The index of a stored plane within the share distance, else of p appended.
   U32 sharePlane(const PlaneF& p);
   Poly* openPolygon() { return mPolyList.empty() ? nullptr : &mPolyList.last(); }
};

// ExtrudedPolyList: the swept-volume test of movers. The caller extrudes its
// collision polyhedron (world space) along the step's displacement, sets the
// velocity and its CollisionList, lets every convex of its working list emit
// its polygons, then calls adjustCollisionTime. The list keeps, in the
// CollisionList, the contacts made at the earliest fraction of the step:
// per polygon the face of the polyhedron that meets it first (face test:
// clip the polygon to the volume that face sweeps, take its nearest point).
//
// Each swept face is bounded by clip planes kept in pairs (a plane and its
// negation), two mask bits a pair in 32-bit masks: a polyhedron that needs
// more than MaxPlanePairs pairs is refused by extrude, and the list then
// records nothing.
#pragma once

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/polyListClip.h"
#include "core/vector.h"

struct Polyhedron;

class ExtrudedPolyList : public AbstractPolyList
{
public:
   static constexpr U32 MaxPlanePairs = 16;
   static constexpr S32 MaxCollisions = CollisionList::MaxCollisions;

   struct ExtrudedFace
   {
      bool active = false;
      PlaneF plane;
      F32 maxDistance = 0.0f;
      U32 planeMask = 0;
      F32 faceDot = 0.0f;
      F32 faceShift = 0.0f;
      F32 time = 0.0f;
      Point3F point;
      F32 height = 0.0f;
   };

   ExtrudedPolyList();

   // Sets up the sweep of polyhedron (world space) along vector. False when
   // the polyhedron needs more clip planes than the masks hold (reported on
   // the console): no face is active then and every polygon is ignored.
   bool extrude(const Polyhedron& polyhedron, const Point3F& vector);
   void setVelocity(const Point3F& velocity);
   // Empties the list (t = 2) and records into it from now on.
   void setCollisionList(CollisionList* list);
   // Moves the contact time back by the margin of the contact's face.
   void adjustCollisionTime();

   bool isEmpty() const override;
   U32 addPoint(const Point3F& p) override;
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane(U32 planeIndex) override;
   void plane(const PlaneF& plane) override;
   void plane(U32 v1, U32 v2, U32 v3) override;
   void vertex(U32 vertexIndex) override;
   void end() override;
   const PlaneF& getIndexedPlane(U32 index) override;

   const Vector<ExtrudedFace>& getExtrudedFaces() const { return mExtrudedList; }
   const Vector<PlaneF>& getClipPlanes() const { return mPlaneList; }

private:
   struct OpenPolygon
   {
      PlaneF plane;
      SceneObject* object = nullptr;
      U32 material = 0;
   };

   // Whether the open polygon reaches the volume face sweeps; fills the
   // face's time, point and height when it does.
   bool extrudeFace(ExtrudedFace& face);
   // Clips the run of indices from runStart to the end of mIndexList by clip
   // plane g, appending the clipped run; false when fewer than 3 remain.
   bool clipRun(U32& runStart, U32 g, U32 planeMask);
   // The mask bit of the first plane after g in planeMask that p lies in
   // front of, else 0.
   U32 laterPlaneBit(const Point3F& p, U32 g, U32 planeMask) const;

   Vector<PolyListVertex> mVertexList;
   Vector<U32> mIndexList;
   Vector<ExtrudedFace> mExtrudedList;
   Vector<PlaneF> mPlaneList;
   Point3F mVelocity;
   Point3F mNormalVelocity;
   F32 mFaceShift = 0.0f;
   OpenPolygon mPoly;
   CollisionList* mCollisionList = nullptr;
   Vector<PlaneF> mPolyPlaneList;
};

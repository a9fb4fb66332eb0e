// Polytope: a box whose edge lists can be cut by an object's space
// partition (BSP) tree into convex volumes, one per leaf the box reaches.
// The collision test harness clips with it. Faces keep their planes; edges
// their two vertices and two faces and are chained into per-volume lists.
#pragma once

#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

class SceneObject;

class Polytope
{
public:
   // A node of an object's BSP tree: inner nodes split by their plane,
   // leaves carry a value (the material of the volume they bound).
   struct BSPNode
   {
      S32 value = 0;
      PlaneF plane;
      BSPNode* front = nullptr;
      BSPNode* back = nullptr;
   };

   struct Edge
   {
      U32 vertex[2];
      U32 face[2];
      S32 next = -1; // the next edge of the same list, -1 at the end
   };
   struct Face
   {
      PlaneF plane;
      U32 boxFace = 0; // 1 for the box's own faces, 0 for split faces
      S32 vertex = 0;  // where the current split crossed the face
   };
   struct Vertex
   {
      Point3F point;
      U32 side = 0; // the side tag of the last split that classified it
   };
   struct Volume
   {
      S32 edgeList = -1;
      S32 material = -1;
      SceneObject* object = nullptr;
   };

   Polytope();

   void buildBox(const MatrixF& m, const Box3F& b);
   // Appends the crossing of the segment a..b with the plane as a vertex;
   // false (nothing appended) when the segment runs parallel to the plane.
   bool intersectEdge(const PlaneF& plane, const Point3F& a, const Point3F& b);
   // Cuts the first volume's edges by the tree and appends one volume per
   // leaf reached.
   void intersect(SceneObject* object, const BSPNode* root);

   U32 getSideCount() const { return mSideCount; }
   const Vector<Edge>& getEdges() const { return mEdgeList; }
   const Vector<Face>& getFaces() const { return mFaceList; }
   const Vector<Vertex>& getVertices() const { return mVertexList; }
   const Vector<Volume>& getVolumes() const { return mVolumeList; }

private:
   struct StackElement
   {
      S32 edgeList;
      const BSPNode* node;
   };

   // Splits the edge list by plane (faces front, back appended) into a front
   // and a back list.
   void splitList(S32 list, const PlaneF& plane, S32& frontList, S32& backList);
   S32 addEdge(U32 v0, U32 v1, U32 f0, U32 f1, S32 next);

   U32 mSideCount = 0;
   Vector<Edge> mEdgeList;
   Vector<Face> mFaceList;
   Vector<Vertex> mVertexList;
   Vector<Volume> mVolumeList;
};

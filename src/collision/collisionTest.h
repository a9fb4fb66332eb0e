// CollisionTest: a developer aid that runs the collision builders against
// the live client scene. Every client frame the one process-wide test
// takes the camera transform, builds a query box round the camera and, for
// each test a script variable switches on, fills its list from every
// object of the client container: polygons clipped to the box, polygons
// swept by the box moving forward, polygons depth-sorted in front of the
// camera, or box polytopes cut by objects' collision trees. Nothing is
// drawn or reported; the lists stay filled until the next frame for a
// debugger to look at. All tests are off by default, so a frame costs only
// the box set-up.
//
// Script variables (registerVars): $Collision::boxSize (half the box's
// size, 2), $Collision::testPolytope, ::testClippedPolyList,
// ::testExtrudedPolyList, ::testDepthSortList (the tests, off), and
// ::depthSort, ::depthRender, ::renderAlways (kept for scripts, unread).
// Main thread only; not to be run inside another container query.
#pragma once

#include "collision/clippedPolyList.h"
#include "collision/collision.h"
#include "collision/depthSortList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "collision/polytope.h"
#include "core/chunkedAllocator.h"
#include "math/mSphere.h"

class Container;

class CollisionTest
{
public:
   CollisionTest();

   static void registerVars();
   // The process-wide test run for the camera over the client container
   // (the client frame's hook).
   static void collide(const MatrixF& camera);
   // The switched-on tests for the camera transform over a container.
   void run(const MatrixF& camera, Container& container);

   static F32 sBoxSize;
   static bool sTestPolytope, sTestClippedPolyList, sTestExtrudedPolyList, sTestDepthSortList;
   static bool sDepthSort, sDepthRender, sRenderAlways;

   Box3F mBoundingBox;
   SphereF mBoundingSphere;
   Point3F mSphereCentre; // what the container query was handed
   Box3F mDepthBox;
   SphereF mDepthSphere;
   Point3F mDepthExtent;
   ChunkedAllocator mTreeStore; // the polytope test's collision trees
   Polytope mPolytope;
   ClippedPolyList mClippedList;
   DepthSortList mDepthSortList;
   CollisionList mCollisionList;
   Polyhedron mBoxPolyhedron;
   Point3F mExtrudeVelocity;
   ExtrudedPolyList mExtrudedList;
   // Objects visited by the last run.
   U32 mVisited = 0;

private:
   static void visit(SceneObject* object, void* test);
   void setUpClippedTest();
   void setUpDepthTest(const MatrixF& camera);
   void setUpExtrudedTest(const MatrixF& camera);
};

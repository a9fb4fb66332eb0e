/*
 * Runs the collision queries around a camera so that their results can be examined, each switched
 * on by a console variable. collide hands the camera to one shared instance, whose run builds a
 * box around it, prepares the enabled tests and searches the client container. visit then lets
 * each object found emit its polygons into the list of every enabled polygon test. The set-up
 * order matters, because the extruded test replaces the query box the others start from.
 */
#include "collision/collisionTest.h"

#include "console/console.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <cfloat>

namespace
{
// Depth-sort test: the view volume's width, reach forward and height.
const Point3F DepthExtent(5.0f, 20.0f, 5.0f);
// The extruded box moves this many forward axes per frame.
constexpr F32 SweepLength = 3.0f;

CollisionTest gCollisionTest;
} // namespace

// This is a half width: run adds it on both sides of the camera, so 2 makes a box 4 units across.
F32 CollisionTest::sBoxSize = 2.0f;
bool CollisionTest::sTestPolytope = false;
bool CollisionTest::sTestClippedPolyList = false;
bool CollisionTest::sTestExtrudedPolyList = false;
bool CollisionTest::sTestDepthSortList = false;
bool CollisionTest::sDepthSort = false;
bool CollisionTest::sDepthRender = false;
bool CollisionTest::sRenderAlways = false;

CollisionTest::CollisionTest() : mTreeStore(16376)
{
   // Gives the entries recognisable starting values in place of the defaults of 0; the sweep
   // leaves distance untouched, so FLT_MAX stays there.
   for (Collision& entry : mCollisionList.collision)
   {
      entry.material = ~0u;
      entry.distance = FLT_MAX;
   }
}

void CollisionTest::registerVars()
{
   // The console is given the variables' addresses, which stay valid because they are static
   // members and not part of an instance.
   Con::addVariable("Collision::boxSize", &sBoxSize);
   Con::addVariable("Collision::testPolytope", &sTestPolytope);
   Con::addVariable("Collision::testClippedPolyList", &sTestClippedPolyList);
   Con::addVariable("Collision::testExtrudedPolyList", &sTestExtrudedPolyList);
   Con::addVariable("Collision::testDepthSortList", &sTestDepthSortList);
   Con::addVariable("Collision::depthSort", &sDepthSort);
   Con::addVariable("Collision::depthRender", &sDepthRender);
   Con::addVariable("Collision::renderAlways", &sRenderAlways);
}

void CollisionTest::collide(const MatrixF& camera)
{
   gCollisionTest.run(camera, gClientContainer);
}

// The box's six faces, each plane through the corner it touches.
void CollisionTest::setUpClippedTest()
{
   mClippedList.clear();
   // clear keeps the clip set, so it is emptied separately. Otherwise six planes would be added
   // per run, and the sixth run would reach 36, over the list's limit of 32.
   mClippedList.mPlaneList.clear();
   const Point3F& lo = mBoundingBox.minExtents;
   const Point3F& hi = mBoundingBox.maxExtents;
   const struct
   {
      Point3F normal;
      const Point3F* corner;
   } faces[6] = {{{-1, 0, 0}, &lo}, {{0, 1, 0}, &hi},  {{1, 0, 0}, &hi},
                 {{0, -1, 0}, &lo}, {{0, 0, -1}, &lo}, {{0, 0, 1}, &hi}};
   // The last term is minus the normal's dot product with the corner, which puts the corner on the
   // plane. With hi.x = 12 the +x face is (1, 0, 0, -12): a point at x = 10 measures -2, behind
   // the plane and so inside the box.
   for (const auto& face : faces)
      mClippedList.mPlaneList.push_back(
          PlaneF(face.normal.x, face.normal.y, face.normal.z, -mDot(face.normal, *face.corner)));
}

// The list looks along the camera's forward axis; the query box bounds the
// view volume 20 forward and 5 wide and high (its sphere reaches the box's
// whole diagonal).
void CollisionTest::setUpDepthTest(const MatrixF& camera)
{
   mDepthSortList.clear();
   mDepthExtent = DepthExtent;
   MatrixF view = camera;
   view.inverse();
   mDepthSortList.set(view, mDepthExtent);
   const Point3F position = camera.getPosition();
   const Point3F across = camera.getColumn(0) * (0.5f * DepthExtent.x);
   const Point3F forward = camera.getColumn(1) * DepthExtent.y;
   const Point3F up = camera.getColumn(2) * (0.5f * DepthExtent.z);
   // The box starts as a single point and grows over the volume's eight corners, which works for a
   // camera turned any way. The bits of corner pick the side, the height and the near or far end:
   // corner 5 (binary 101) is right, low and far. With unrotated axes at the origin the result
   // spans -2.5 to 2.5 in x and z, and 0 to 20 in y.
   mDepthBox = Box3F(position, position);
   for (U32 corner = 0; corner < 8; ++corner)
   {
      const Point3F p = position + across * ((corner & 1) ? 1.0f : -1.0f) +
                        up * ((corner & 2) ? 1.0f : -1.0f) + forward * ((corner & 4) ? 1.0f : 0.0f);
      mDepthBox.minExtents.setMin(p);
      mDepthBox.maxExtents.setMax(p);
   }
   mDepthSphere = SphereF(mDepthBox.getCenter(), mDepthBox.getExtents().len());
}

// The box swept 3 forward axes ahead; the query box and sphere grow to hold
// the sweep.
void CollisionTest::setUpExtrudedTest(const MatrixF& camera)
{
   // The polyhedron has to be built while mBoundingBox is still the plain box around the camera,
   // since the box is replaced by the swept one further down.
   mBoxPolyhedron.buildBox(MatrixF(), mBoundingBox);
   mExtrudeVelocity = camera.getColumn(1) * SweepLength;
   mExtrudedList.extrude(mBoxPolyhedron, mExtrudeVelocity);
   mExtrudedList.setVelocity(mExtrudeVelocity);
   mExtrudedList.setCollisionList(&mCollisionList);
   const Point3F position = camera.getPosition();
   const Point3F end = position + mExtrudeVelocity;
   const Point3F grow(sBoxSize, sBoxSize, sBoxSize);
   mBoundingBox = Box3F(position, position);
   // Taking both minimum and maximum with the end point handles sweeps towards negative axes too.
   // With a box size of 2 and a sweep from y = 0 to y = 3, the grown box covers y from -2 to 5.
   mBoundingBox.minExtents.setMin(end);
   mBoundingBox.maxExtents.setMax(end);
   mBoundingBox.minExtents -= grow;
   mBoundingBox.maxExtents += grow;
   mBoundingSphere.radius += mExtrudeVelocity.len();
}

void CollisionTest::run(const MatrixF& camera, Container& container)
{
   const F32 b = sBoxSize;
   const Point3F position = camera.getPosition();
   mBoundingBox = Box3F(position - Point3F(b, b, b), position + Point3F(b, b, b));
   mBoundingSphere = SphereF(position, 1.5f * b);
   mVisited = 0;
   if (sTestPolytope)
   {
      mPolytope.buildBox(MatrixF(), mBoundingBox);
      mTreeStore.freeBlocks();
   }
   if (sTestClippedPolyList)
      setUpClippedTest();
   if (sTestDepthSortList)
      setUpDepthTest(camera);
   // This stays after the clipped test's set-up, which takes its planes from the unswept box. With
   // both tests on, objects are searched for in the swept box while clipping still uses the small
   // one.
   if (sTestExtrudedPolyList)
      setUpExtrudedTest(camera);
   // With no test enabled the container search is skipped, leaving only the box, sphere and visit
   // count refreshed.
   if (!sTestPolytope && !sTestClippedPolyList && !sTestExtrudedPolyList && !sTestDepthSortList)
      return;
   mSphereCentre = mBoundingSphere.center;
   // The mask ~0u has every bit set, so it filters out no object type. The instance travels as the
   // untyped key that visit casts back.
   container.findObjects(mBoundingBox, ~0u, &CollisionTest::visit, this);
   // This has to wait until the search has passed every object's polygons to the extruded list.
   if (sTestExtrudedPolyList)
      mExtrudedList.adjustCollisionTime();
}

// No scene object has a collision tree to offer the polytope test, so
// only the polygon tests ask anything of an object.
void CollisionTest::visit(SceneObject* object, void* key)
{
   CollisionTest* test = static_cast<CollisionTest*>(key);
   ++test->mVisited;
   // The same list is handed to one object after another, so its polygons add up over the whole
   // search; it is emptied in the set-up, not here.
   if (sTestClippedPolyList)
      object->buildPolyList(&test->mClippedList, test->mBoundingBox, test->mBoundingSphere);
   if (sTestExtrudedPolyList)
      object->buildPolyList(&test->mExtrudedList, test->mBoundingBox, test->mBoundingSphere);
   if (sTestDepthSortList)
      object->buildPolyList(&test->mDepthSortList, test->mDepthBox, test->mDepthSphere);
}

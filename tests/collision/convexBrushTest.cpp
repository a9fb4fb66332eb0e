// Convex brushes: processing a box into corners, windings and convex edges;
// the statuses and texts of short, flat and concave brushes; emitting into
// a polygon list; ray casts in and around the brush.
#include "collision/convexBrush.h"
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "collision/concretePolyList.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The fixture adds nothing to ConsoleSuite. Each test builds its own brush, and only the one that
// emits polygons reads what the console received.
class ConvexBrushTest : public ConsoleSuite
{
};

// The planes of the box lo..hi, normals out: -x, +x, -y, +y, -z, +z.
std::vector<PlaneF> boxPlanes(const Point3F& lo, const Point3F& hi)
{
   // The value n·p + d is negative inside the box. With lo.x = -1 the first plane is -x - 1: 0 at
   // x = -1 and -2 at x = 1. Hence the low sides take +lo and the high sides -hi. The ray test
   // numbers its materials by this order.
   return {PlaneF(-1, 0, 0, lo.x), PlaneF(1, 0, 0, -hi.x), PlaneF(0, -1, 0, lo.y),
           PlaneF(0, 1, 0, -hi.y), PlaneF(0, 0, -1, lo.z), PlaneF(0, 0, 1, -hi.z)};
}

void addPlanes(ConvexBrush& brush, const std::vector<PlaneF>& planes)
{
   for (const PlaneF& plane : planes)
      brush.addPlane(plane);
}

// A tetrahedron over the triangle (-0.1, -0.1, 0), (0.1, -0.1, 0), (0, 0.1, 0)
// with its apex height above the centroid: the three sides first, the base
// last. (Small, so that its nearly flat faces still differ by more than
// the face list's share distance.)
std::vector<PlaneF> tetrahedronPlanes(F32 height)
{
   const Point3F corners[4] = {
       {-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0, 0.1f, 0}, {0, -0.1f / 3.0f, height}};
   // The winding need not be consistent from row to row, since each plane is turned outward below.
   // Corner 3 is the apex.
   const U32 faces[4][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {0, 1, 2}};
   std::vector<PlaneF> planes;
   for (const auto& face : faces)
   {
      PlaneF plane;
      plane.setFromPoints(corners[face[0]], corners[face[1]], corners[face[2]]);
      // The four corner indices add up to 6, so taking away the face's three leaves the corner
      // that is not on it: 6 - 1 - 2 - 3 = 0 for the second side.
      const Point3F& off = corners[6 - face[0] - face[1] - face[2]];
      // The remaining corner has to lie behind an outward plane. If it lies in front, negating all
      // four numbers keeps the same plane and reverses its normal.
      if (plane.distToPlane(off) > 0.0f)
         plane.set(-plane.x, -plane.y, -plane.z, -plane.d);
      planes.push_back(plane);
   }
   return planes;
}
} // namespace

TEST_F(ConvexBrushTest, BoxBecomesGoodWithEightCornersSixQuadsAndTwelveConvexEdges)
{
   ConvexBrush brush;
   addPlanes(brush, boxPlanes(Point3F(-1, 0, 2), Point3F(1, 3, 4)));
   ASSERT_TRUE(brush.processBrush());
   EXPECT_EQ(ConvexBrush::Good, brush.getStatus());
   EXPECT_STREQ("", brush.getDebugText());
   EXPECT_EQ(8u, brush.mFaces.mPoints.size());
   // Asserted rather than expected, because the loop below indexes six faces.
   ASSERT_EQ(6u, brush.mFaces.mPolyList.size());
   for (U32 f = 0; f < 6; ++f)
   {
      const OptimizedPolyList::Poly& face = brush.mFaces.mPolyList[f];
      ASSERT_EQ(4u, face.vertexCount) << "face " << f;
      const PlaneF& plane = brush.mFaces.mPlaneList[U32(face.plane)];
      Point3F p[4];
      for (U32 k = 0; k < 4; ++k)
      {
         p[k] = brush.mFaces.mPoints[brush.mFaces.mIndexList[face.vertexStart + k]];
         EXPECT_NEAR(0.0f, plane.distToPlane(p[k]), 1e-5f) << "face " << f;
      }
      // Wound clockwise about the outward normal, as the engine's polygons.
      for (U32 k = 0; k < 4; ++k)
      {
         // Going round with % 4 tests the turn at each corner. Normals that agree give a dot
         // product of 1, a reversed winding gives -1.
         PlaneF through;
         through.setFromPoints(p[k], p[(k + 1) % 4], p[(k + 2) % 4]);
         EXPECT_NEAR(1.0f, mDot(through.getNormal(), plane.getNormal()), 1e-5f) << "face " << f;
      }
   }
   // Six quads have 24 sides and each edge is shared by two of them, which leaves 12.
   ASSERT_EQ(12u, brush.mFaces.mEdgeList.size());
   for (const OptimizedPolyList::Edge& edge : brush.mFaces.mEdgeList)
   {
      EXPECT_EQ(ConvexBrush::Convex, edge.kind);
      // The lower corner index comes first, so an edge is the same pair from whichever face it is
      // met. A second face index of 0 or more shows that the edge has a face on both sides.
      EXPECT_LT(edge.vertexes[0], edge.vertexes[1]);
      EXPECT_GE(edge.faces[1], 0);
      EXPECT_NE(edge.faces[0], edge.faces[1]);
   }
   EXPECT_EQ(Point3F(-1, 0, 2), brush.mBounds.minExtents);
   EXPECT_EQ(Point3F(1, 3, 4), brush.mBounds.maxExtents);
   // Processing is done once.
   EXPECT_FALSE(brush.processBrush());
   // The false of a repeated call therefore does not mean a bad brush; the status has to be asked
   // for that.
   EXPECT_EQ(ConvexBrush::Good, brush.getStatus());
}

TEST_F(ConvexBrushTest, ShortFlatAndConcaveBrushesSayWhatIsWrong)
{
   struct Case
   {
      const char* name;
      std::vector<PlaneF> planes;
      ConvexBrush::Status status;
      const char* text;
   };
   std::vector<PlaneF> box = boxPlanes(Point3F(0, 0, 0), Point3F(1, 1, 1));
   // The six box planes still bound a good volume. One more plane without any corner on it is
   // enough to make the whole brush BadFaces.
   std::vector<PlaneF> withFarPlane = box;
   withFarPlane.push_back(PlaneF(1, 0, 0, -5)); // x <= 5 never touches the box
   // The texts are compared letter by letter and contain the number of planes, so a rewording in
   // the brush has to be repeated here.
   const std::vector<Case> cases = {
       {"three planes",
        {box[0], box[1], box[2]},
        ConvexBrush::ShortPlanes,
        "This brush only has 3 planes which is insufficent to create a convex volume. Possibly "
        "a badly formatted .map?"},
       {"no planes",
        {},
        ConvexBrush::ShortPlanes,
        "This brush only has 0 planes which is insufficent to create a convex volume. Possibly "
        "a badly formatted .map?"},
       {"a plane beyond the box", withFarPlane, ConvexBrush::BadFaces,
        "There are bad faces on this brush. This is most likely caused by a flat or "
        "non-volumetric brush."},
   };
   for (const Case& c : cases)
   {
      ConvexBrush brush;
      addPlanes(brush, c.planes);
      EXPECT_FALSE(brush.processBrush()) << c.name;
      EXPECT_EQ(c.status, brush.getStatus()) << c.name;
      EXPECT_STREQ(c.text, brush.getDebugText()) << c.name;
      // A brush that failed stays failed: a second call gives false as well.
      EXPECT_FALSE(brush.processBrush()) << c.name;
   }
}

// A side face's corner off its base edge is the apex; within the tolerance
// of the base plane it makes that edge concave.
TEST_F(ConvexBrushTest, AnEdgeWhoseTestCornerLiesWithinTheToleranceIsConcave)
{
   struct Case
   {
      F32 height;
      ConvexBrush::Status status;
      const char* text;
      U32 concaveEdges;
   };
   // The apex height is its distance from the base plane, so 0.004 and 0.006 enclose the
   // tolerance. At 0.004 only the three base edges turn concave. Between two sides the test corner
   // is a base corner, and it lies about three times the height behind the other side, 0.012,
   // which is still enough.
   const Case cases[] = {
       {0.004f, ConvexBrush::Malformed, "Found some concave edges on this brush.", 3},
       {0.006f, ConvexBrush::Good, "", 0},
       {1.0f, ConvexBrush::Good, "", 0},
   };
   for (const Case& c : cases)
   {
      ConvexBrush brush;
      addPlanes(brush, tetrahedronPlanes(c.height));
      EXPECT_EQ(c.status == ConvexBrush::Good, brush.processBrush()) << c.height;
      EXPECT_EQ(c.status, brush.getStatus()) << c.height;
      EXPECT_STREQ(c.text, brush.getDebugText()) << c.height;
      // The counts hold for the malformed case too: corners and edges are kept although
      // processBrush returned false.
      ASSERT_EQ(4u, brush.mFaces.mPoints.size()) << c.height;
      ASSERT_EQ(6u, brush.mFaces.mEdgeList.size()) << c.height;
      U32 concave = 0;
      for (const OptimizedPolyList::Edge& edge : brush.mFaces.mEdgeList)
      {
         // No edge may be left Untested, so the check has to go on after the first concave edge;
         // otherwise the flat case could not count 3.
         EXPECT_NE(ConvexBrush::Untested, edge.kind) << c.height;
         concave += edge.kind == ConvexBrush::Concave;
      }
      EXPECT_EQ(c.concaveEdges, concave) << c.height;
   }
}

TEST_F(ConvexBrushTest, RaysEnterThroughTheNearestFaceAndMissFromInsideOrOutside)
{
   ConvexBrush brush;
   // The hits checked below do not depend on these two arrays; addFace takes them along with the
   // material, which is what a hit reports.
   const F32 gens[8] = {1, 0, 0, 0, 0, 0, 1, 0};
   const F32 scale[2] = {1, 1};
   const std::vector<PlaneF> planes = boxPlanes(Point3F(0, 0, 0), Point3F(2, 2, 2));
   // Materials follow the order of boxPlanes: 10 is -x, 13 is +y and 15 is +z.
   for (U32 f = 0; f < planes.size(); ++f)
      brush.addFace(planes[f], gens, scale, S32(10 + f));
   ASSERT_TRUE(brush.processBrush());
   struct Case
   {
      Point3F start, end;
      bool hit;
      F32 t;
      Point3F normal;
      S32 material;
   };
   // The first ray covers x = -2 to 2 and meets x = 0 halfway, so t is 0.5. The third ends exactly
   // on y = 2, and t = 1 still counts as a hit. The slanted ray leaves through z = 2 at t = 1/5
   // but passes x = 0 only at t = 1/3, so it is never within all planes at once.
   const Case cases[] = {
       {{-2, 1, 1}, {2, 1, 1}, true, 0.5f, {-1, 0, 0}, 10},
       {{1, 1, 6}, {1, 1, -2}, true, 0.5f, {0, 0, 1}, 15},
       {{1, 5, 1}, {1, 2, 1}, true, 1.0f, {0, 1, 0}, 13},
       {{1, 1, 1}, {5, 1, 1}, false, 0, {}, 0},            // starts inside
       {{1, 1, 1}, {1.5f, 1.5f, 1}, false, 0, {}, 0},      // never leaves
       {{-2, 1, 2.005f}, {4, 1, 2.005f}, false, 0, {}, 0}, // 0.005 above the top
       {{-2, -1, 1}, {4, 5, 6}, false, 0, {}, 0},
       {{-2, 1, 1}, {-0.5f, 1, 1}, false, 0, {}, 0}, // stops short
   };
   for (const Case& c : cases)
   {
      RayInfo info;
      EXPECT_EQ(c.hit, brush.castRay(c.start, c.end, &info)) << c.start.x << " " << c.start.z;
      if (!c.hit)
         continue;
      EXPECT_NEAR(c.t, info.t, 1e-5f);
      EXPECT_EQ(c.normal, info.normal);
      // The face field holds the material given to addFace, not the index of the face: the top is
      // face 5 and reports 15.
      EXPECT_EQ(c.material, info.face);
   }
   // Object space to brush space: moved by the transform, divided by the scale.
   brush.mTransform.setPosition(Point3F(10, 0, 0));
   // In object space the brush now fills x from 10 to 14 and y and z from 0 to 4.
   brush.mScale.set(2, 2, 2);
   RayInfo info;
   ASSERT_TRUE(brush.castRay(Point3F(11, 3, 6), Point3F(11, 3, -10), &info));
   EXPECT_NEAR(0.125f, info.t, 1e-5f); // enters z = 4 (2 scaled) after an eighth
   // Divided by the scale, z = 4.02 becomes 2.01, just above the top at 2, so the ray passes over
   // the brush.
   EXPECT_FALSE(brush.castRay(Point3F(10.5f, 3, 4.02f), Point3F(18, 3, 4.02f), &info));
   // The next ray is the one that hit above. The faces are unchanged; the status alone makes it
   // miss.
   brush.setStatus(ConvexBrush::Deleted);
   EXPECT_FALSE(brush.castRay(Point3F(11, 3, 6), Point3F(11, 3, -10), &info));
}

TEST_F(ConvexBrushTest, EmitsItsFacesThroughItsTransformAndRefusesWhenUnprocessed)
{
   ConvexBrush brush;
   addPlanes(brush, boxPlanes(Point3F(0, 0, 0), Point3F(1, 1, 1)));
   ConcretePolyList list;
   {
      // The capture has to exist before the call whose error it records.
      ConsoleCapture capture;
      EXPECT_FALSE(brush.getPolyList(&list));
      EXPECT_EQ(std::vector<std::string>{"ConvexBrush::getPolyList(): no verts or faces"},
                capture.errors());
      EXPECT_TRUE(list.isEmpty());
   }
   ASSERT_TRUE(brush.processBrush());
   // Set after processing: the corners stay in brush space, and the transform is applied when the
   // polygons are emitted.
   brush.mTransform.setPosition(Point3F(0, 0, 5));
   ASSERT_TRUE(brush.getPolyList(&list));
   ASSERT_EQ(6u, list.mPolyList.size());
   for (U32 f = 0; f < 6; ++f)
   {
      const PolyListPoly& poly = list.mPolyList[f];
      // The surface key is the index of the face in the brush. The material is 0 because addPlane
      // was given none.
      EXPECT_EQ(f, poly.surfaceKey);
      EXPECT_EQ(0u, poly.material);
      ASSERT_EQ(4u, poly.vertexCount);
      for (U32 k = 0; k < 4; ++k)
      {
         const Point3F& p = list.mVertexList[list.mIndexList[poly.vertexStart + k]];
         // Plane and corners are both read from the list, so this fails if only one of them was
         // moved.
         EXPECT_NEAR(0.0f, poly.plane.distToPlane(p), 1e-5f) << "face " << f;
         EXPECT_GE(p.z, 5.0f);
         EXPECT_LE(p.z, 6.0f);
      }
   }
   EXPECT_NEAR(-6.0f, list.mPolyList[5].plane.d, 1e-5f); // the top, moved up by 5
}

TEST_F(ConvexBrushTest, ScaleDividesCornersAndPlaneDistances)
{
   ConvexBrush brush;
   addPlanes(brush, boxPlanes(Point3F(0, 0, 0), Point3F(4, 2, 2)));
   ASSERT_TRUE(brush.processBrush());
   // Unlike mScale in the ray test, which is applied to each ray, setScale changes the stored
   // geometry: the corner (4, 2, 2) becomes (2, 1, 1).
   brush.setScale(2.0f);
   EXPECT_EQ(2.0f, brush.mScaleFactor);
   EXPECT_EQ(Point3F(0, 0, 0), brush.mBounds.minExtents);
   EXPECT_EQ(Point3F(2, 1, 1), brush.mBounds.maxExtents);
   // Corners and planes have to shrink together. Were only the planes divided, a corner at x = 4
   // would lie 2 in front of the plane x = 2.
   for (const PlaneF& plane : brush.mFaces.mPlaneList)
      for (const Point3F& corner : brush.mFaces.mPoints)
         EXPECT_LE(plane.distToPlane(corner), 1e-5f);
}

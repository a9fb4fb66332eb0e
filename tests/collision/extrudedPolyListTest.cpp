// The swept-volume test of movers: a box polyhedron swept through polygons
// emitted as an object emits them, and the polyhedra and polytopes it is
// built from.
#include "../consoleTestSupport.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "collision/polytope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A box 1 unit on a side with its bottom at z 0.
Polyhedron unitBox()
{
   Polyhedron box;
   box.buildBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   return box;
}

// A square of half-width 10 centred at (x, y, z), its normal up or down.
void emitSquare(AbstractPolyList& list, F32 z, bool up = true, U32 material = 0, F32 x = 0.5f,
                F32 y = 0.5f, F32 half = 10.0f)
{
   const Point3F corners[4] = {{x - half, y - half, z},
                               {x + half, y - half, z},
                               {x + half, y + half, z},
                               {x - half, y + half, z}};
   U32 index[4];
   // The points go in before the polygon is begun, because its vertices are named by the indices
   // that addPoint returns.
   for (U32 i = 0; i < 4; ++i)
      index[i] = list.addPoint(corners[i]);
   list.begin(material, 0);
   // A square facing down lists the same four corners backwards, 3, 2, 1, 0.
   for (U32 i = 0; i < 4; ++i)
      list.vertex(index[up ? i : 3 - i]);
   // A point p is on the plane when normal · p + d is 0, so d is minus the height for a square
   // facing up and plus the height for one facing down. A floor at z -1 facing up gets d = 1,
   // since -1 + 1 = 0.
   list.plane(PlaneF(0, 0, up ? 1.0f : -1.0f, up ? -z : z));
   list.end();
}

class ExtrudedPolyListTest : public testing::Test
{
protected:
   // The console and simulation are started once for all tests of the suite. Refused sweeps report
   // their errors through the console, where a capture can count them.
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   // Sweeps the unit box by move and records into mList.
   void sweep(const Point3F& move, const Polyhedron& polyhedron = unitBox())
   {
      mSwept.extrude(polyhedron, move);
      mSwept.setVelocity(move);
      mSwept.setCollisionList(&mList);
   }

   // The swept list writes contacts into mList through the pointer that sweep hands it, so the two
   // live side by side in the fixture. Each test gets a fresh pair.
   ExtrudedPolyList mSwept;
   CollisionList mList;
};

TEST_F(ExtrudedPolyListTest, ABoxFallingOntoAFloorStopsHalfWayLessTheMargin)
{
   sweep(Point3F(0, 0, -2));
   // No object lives at this address. The test only compares the pointer, so recording a contact
   // must not dereference it.
   SceneObject* floor = reinterpret_cast<SceneObject*>(0x1000);
   mSwept.setObject(floor);
   emitSquare(mSwept, -1.0f, true, 7);
   ASSERT_EQ(1, mList.count);
   // The bottom starts at z 0 and travels 2 units down; the floor is 1 unit away, so t = 1 / 2.
   EXPECT_FLOAT_EQ(0.5f, mList.t);
   const Collision& contact = mList.collision[0];
   EXPECT_EQ(floor, contact.object);
   EXPECT_EQ(7u, contact.material);
   // Faces are numbered in the order of the planes from Polyhedron::buildBox, where index 4 is (0,
   // 0, -1).
   EXPECT_EQ(4u, contact.face); // the bottom face
   EXPECT_FLOAT_EQ(1.0f, contact.faceDot);
   EXPECT_EQ(Point3F(0, 0, 1), contact.normal);
   // The nearest point of the floor under the box, clipped to its sweep.
   EXPECT_FLOAT_EQ(-1.0f, contact.point.z);
   // The floor runs from -9.5 to 10.5 on both axes, so a contact placed at one of its own corners
   // would fail these bounds.
   EXPECT_GE(contact.point.x, 0.0f);
   EXPECT_LE(contact.point.x, 1.0f);
   EXPECT_GE(contact.point.y, 0.0f);
   EXPECT_LE(contact.point.y, 1.0f);
   EXPECT_FLOAT_EQ(-1.0f, mList.maxHeight);
   EXPECT_FALSE(mSwept.isEmpty());
   // The adjustment pulls t back by 0.005, which is 0.01 units along this move of length 2.
   mSwept.adjustCollisionTime();
   EXPECT_FLOAT_EQ(0.495f, mList.t);
}

TEST_F(ExtrudedPolyListTest, NoDisplacementMovesNoFaceAndTouchesNothing)
{
   // A face is active only if it leads the motion, and with no displacement none does.
   sweep(Point3F(0, 0, 0));
   for (const auto& face : mSwept.getExtrudedFaces())
      EXPECT_FALSE(face.active);
   emitSquare(mSwept, -1.0f);
   // This square lies exactly in the plane of the box's bottom, so even resting contact is not
   // recorded.
   emitSquare(mSwept, 0.0f);
   EXPECT_EQ(0, mList.count);
   // A t of 2 lies past the end of the sweep at 1 and stands for no contact. The adjustment must
   // leave it alone rather than subtract its margin.
   EXPECT_EQ(2.0f, mList.t);
   mSwept.adjustCollisionTime();
   EXPECT_EQ(2.0f, mList.t);
   EXPECT_TRUE(mSwept.isEmpty());
}

// Polygons met at a fraction of the sweep: what the list holds after each.
TEST_F(ExtrudedPolyListTest, OnlyTheEarliestContactsAreKept)
{
   // The cases run in order against one list, so count and t are what it holds after this polygon
   // and all those before it.
   struct Case
   {
      const char* what;
      F32 z;
      bool up;
      S32 count;
      F32 t;
   };
   // With a move of 2 down, t is the depth halved. The second floor comes at 0.500025, close
   // enough to 0.5 to be added. The floors at 0.75 and 1.01 change nothing. The polygon facing
   // down would come at 0.25 but is skipped for its facing; the same height facing up replaces
   // both earlier contacts, so count falls to 1.
   const Case cases[] = {
       {"first floor", -1.0f, true, 1, 0.5f},
       {"a second floor at the same time", -1.00005f, true, 2, 0.5f},
       {"a lower floor, met later", -1.5f, true, 2, 0.5f},
       {"a floor beyond the sweep's end", -2.02f, true, 2, 0.5f},
       {"a polygon facing along the motion", -0.5f, false, 2, 0.5f},
       {"a higher floor, met earlier", -0.5f, true, 1, 0.25f},
   };
   sweep(Point3F(0, 0, -2));
   U32 material = 0;
   for (const Case& c : cases)
   {
      emitSquare(mSwept, c.z, c.up, material++);
      EXPECT_EQ(c.count, mList.count) << c.what;
      // The tolerance is tighter than the 0.000025 between the first two floors, so this also
      // checks that adding a contact at nearly the same time leaves t at the first one's value.
      EXPECT_NEAR(c.t, mList.t, 1e-5f) << c.what;
   }
   // Materials count up with the cases, so 5 is the last one: the old contacts were replaced, not
   // merely outnumbered.
   EXPECT_EQ(5u, mList.collision[0].material);
}

TEST_F(ExtrudedPolyListTest, AFloorJustWithinTheSweepsMarginIsTouched)
{
   sweep(Point3F(0, 0, -2));
   emitSquare(mSwept, -2.005f);
   ASSERT_EQ(1, mList.count);
   // The floor is 0.005 units past the end of the move, so the recorded t is 1.0025, slightly over
   // 1. The adjustment then brings it back inside the sweep, to 0.9975.
   EXPECT_NEAR(2.005f / 2.0f, mList.t, 1e-5f);
   mSwept.adjustCollisionTime();
   EXPECT_NEAR(1.0025f - 0.005f, mList.t, 1e-5f);
}

TEST_F(ExtrudedPolyListTest, APolygonBesideTheSweepIsNotTouched)
{
   sweep(Point3F(0, 0, -2));
   // A small square under the box but 3 units to the side.
   emitSquare(mSwept, -1.0f, true, 0, 3.5f, 0.5f, 0.4f);
   // The square covers x 3.1 to 3.9 while the box sweeps only x 0 to 1, so crossing the right
   // height is not enough.
   EXPECT_EQ(0, mList.count);
   // The same square under the box's corner is touched.
   emitSquare(mSwept, -1.0f, true, 0, 1.2f, 1.2f, 0.4f);
   // Now the square covers 0.8 to 1.6 on both axes. Its centre is outside the swept column, but
   // the overlap from 0.8 to 1 makes a contact.
   EXPECT_EQ(1, mList.count);
}

TEST_F(ExtrudedPolyListTest, AWallMetSidewaysGivesTheWallsNormal)
{
   // Moving +x by 2 towards a wall at x 2 facing -x.
   sweep(Point3F(2, 0, 0));
   const Point3F corners[4] = {{2, -5, -5}, {2, -5, 5}, {2, 5, 5}, {2, 5, -5}};
   U32 index[4];
   for (U32 i = 0; i < 4; ++i)
      index[i] = mSwept.addPoint(corners[i]);
   // Wound to face -x, against the motion.
   mSwept.begin(0, 0);
   for (U32 i = 0; i < 4; ++i)
      mSwept.vertex(index[3 - i]);
   // The order of the three points decides which way the plane faces. Taken as 0, 1, 2 it would
   // face +x, along the motion, and the wall would be skipped.
   mSwept.plane(index[2], index[1], index[0]);
   mSwept.end();
   ASSERT_EQ(1, mList.count);
   EXPECT_FLOAT_EQ(0.5f, mList.t);
   EXPECT_EQ(2u, mList.collision[0].face); // +x
   EXPECT_NEAR(-1.0f, mList.collision[0].normal.x, 1e-6f);
}

TEST_F(ExtrudedPolyListTest, AtMostSixtyFourContactsAreRecorded)
{
   sweep(Point3F(0, 0, -2));
   for (U32 i = 0; i < 70; ++i)
      emitSquare(mSwept, -1.0f, true, i);
   EXPECT_EQ(64, mList.count);
   // All 70 squares are met at the same time. Material 63 in the last slot shows that the extra
   // contacts are dropped and do not overwrite earlier ones.
   EXPECT_EQ(63u, mList.collision[63].material);
}

TEST_F(ExtrudedPolyListTest, APolyhedronNeedingMoreThanSixteenPlanePairsIsRefused)
{
   // Seventeen faces all facing the motion: seventeen pairs.
   Polyhedron many;
   // Planes alone are enough here: each face that leads the motion costs a pair even without
   // points or edges.
   for (U32 i = 0; i < 17; ++i)
      many.planeList.push_back(PlaneF(0, 0, -1, -F32(i) * 0.01f));
   ConsoleCapture capture;
   EXPECT_FALSE(mSwept.extrude(many, Point3F(0, 0, -2)));
   EXPECT_EQ(1u, capture.errors().size());
   // A refused sweep leaves no clip planes behind, and polygons emitted afterwards must record
   // nothing, even one squarely in the path.
   EXPECT_TRUE(mSwept.getClipPlanes().empty());
   mSwept.setVelocity(Point3F(0, 0, -2));
   mSwept.setCollisionList(&mList);
   emitSquare(mSwept, -1.0f);
   EXPECT_EQ(0, mList.count);

   // Sixteen fit exactly; a box moving along a diagonal needs twelve.
   many.planeList.pop_back();
   EXPECT_TRUE(mSwept.extrude(many, Point3F(0, 0, -2)));
   // A pair is two clip planes, so sixteen pairs make 32. The next sweep replaces this set instead
   // of adding to it.
   EXPECT_EQ(32u, mSwept.getClipPlanes().size());
   EXPECT_TRUE(mSwept.extrude(unitBox(), Point3F(1, 1, -1)));
   // Three faces lead this move, +x, +y and -z, and nine edges border them: 3 + 9 = 12 pairs, or
   // 24 planes.
   EXPECT_EQ(24u, mSwept.getClipPlanes().size());
   // An edge naming a face the polyhedron lacks is refused too.
   Polyhedron broken = unitBox();
   // The box has faces 0 to 5, so 9 would index past the end of its plane list.
   broken.edgeList[3].face[1] = 9;
   EXPECT_FALSE(mSwept.extrude(broken, Point3F(0, 0, -2)));
}

TEST(Polyhedron, BuildBoxGivesOutwardPlanesAndEdgesSharedByTheirFaces)
{
   Polyhedron box;
   box.buildBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   ASSERT_EQ(8u, box.pointList.size());
   // The order is part of the contract, since edges refer to corners by index. Corners 0 to 3 go
   // round the bottom, and corner i + 4 is directly above corner i.
   const Point3F points[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                              {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
   for (U32 i = 0; i < 8; ++i)
      EXPECT_EQ(points[i], box.pointList[i]) << i;
   // The order is -x, +y, +x, -y, bottom, top, and contacts report their face by these indices.
   // The face at x 1 has d = -1, as 1 - 1 = 0.
   const PlaneF planes[6] = {{-1, 0, 0, 0}, {0, 1, 0, -1}, {1, 0, 0, -1},
                             {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, -1}};
   ASSERT_EQ(6u, box.planeList.size());
   for (U32 i = 0; i < 6; ++i)
      EXPECT_EQ(planes[i], box.planeList[i]) << i;
   ASSERT_EQ(12u, box.edgeList.size());
   // Each entry gives the two faces first, then the two corners. The first is the edge from corner
   // 0 to corner 1, where face 0 (-x) meets face 4 (the bottom).
   const Polyhedron::Edge edges[12] = {
       {{0, 4}, {0, 1}}, {{5, 0}, {4, 5}}, {{3, 0}, {0, 4}}, {{1, 4}, {1, 2}},
       {{5, 1}, {5, 6}}, {{0, 1}, {1, 5}}, {{2, 4}, {2, 3}}, {{5, 2}, {6, 7}},
       {{1, 2}, {2, 6}}, {{3, 4}, {3, 0}}, {{5, 3}, {7, 4}}, {{2, 3}, {3, 7}}};
   for (U32 e = 0; e < 12; ++e)
   {
      const Polyhedron::Edge& edge = box.edgeList[e];
      EXPECT_EQ(edges[e].face[0], edge.face[0]) << e;
      EXPECT_EQ(edges[e].face[1], edge.face[1]) << e;
      EXPECT_EQ(edges[e].vertex[0], edge.vertex[0]) << e;
      EXPECT_EQ(edges[e].vertex[1], edge.vertex[1]) << e;
      // Both ends of an edge must lie on both of its faces. Exact zero can be asked for because
      // the coordinates are all 0 or 1.
      for (U32 f = 0; f < 2; ++f)
         for (U32 v = 0; v < 2; ++v)
            EXPECT_EQ(0.0f, box.planeList[edge.face[f]].distToPlane(box.pointList[edge.vertex[v]]))
                << "edge " << e;
   }
}

TEST(Polyhedron, BuildBoxCarriesTheBoxByTheMatrix)
{
   MatrixF m(EulerF(0, 0, F32(M_PI) / 2.0f));
   m.setPosition(Point3F(10, 20, 30));
   Polyhedron box;
   box.buildBox(m, Box3F(-1, -2, -3, 1, 2, 3));
   // Turned a quarter about z: the box's x runs along world y.
   for (const Point3F& p : box.pointList)
   {
      // The half sizes are 1, 2 and 3. After the quarter turn the box's y half size, 2, is
      // measured along world x, and its x half size, 1, along world y.
      EXPECT_NEAR(2.0f, std::fabs(p.x - 10.0f), 1e-5f);
      EXPECT_NEAR(1.0f, std::fabs(p.y - 20.0f), 1e-5f);
      EXPECT_NEAR(3.0f, std::fabs(p.z - 30.0f), 1e-5f);
   }
   // Every corner lies on three faces and behind the other three.
   for (const Point3F& p : box.pointList)
   {
      U32 on = 0;
      for (const PlaneF& plane : box.planeList)
      {
         const F32 d = plane.distToPlane(p);
         // Outward planes give no corner a positive distance. A plane turned inward would put the
         // corners of the opposite face in front of it.
         EXPECT_LE(d, 1e-4f);
         on += std::fabs(d) < 1e-4f;
      }
      EXPECT_EQ(3u, on);
   }
   const Point3F boxX = m.getColumn(0);
   EXPECT_NEAR(1.0f, std::fabs(boxX.y), 1e-6f);
   // Column 0 is the box's x axis in world space. Plane 0 faces the opposite way, so the two unit
   // vectors cancel.
   EXPECT_NEAR(0.0f, (box.planeList[0].getNormal() + boxX).len(), 1e-6f); // -x of the box
}

TEST(Polytope, BuildBoxChainsTwelveEdgesIntoOneVolume)
{
   Polytope tope;
   tope.buildBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   ASSERT_EQ(8u, tope.getVertices().size());
   ASSERT_EQ(6u, tope.getFaces().size());
   ASSERT_EQ(12u, tope.getEdges().size());
   ASSERT_EQ(1u, tope.getVolumes().size());
   // A volume holds the index of its first edge; each edge's next leads on to another, and -1 ends
   // the chain.
   EXPECT_EQ(0, tope.getVolumes()[0].edgeList);
   EXPECT_EQ(-1, tope.getVolumes()[0].material);
   EXPECT_EQ(0u, tope.getSideCount());
   for (const Polytope::Face& face : tope.getFaces())
      EXPECT_EQ(1u, face.boxFace);
   U32 chained = 0;
   for (S32 e = 0; e != -1; e = tope.getEdges()[U32(e)].next)
   {
      const Polytope::Edge& edge = tope.getEdges()[U32(e)];
      for (U32 f = 0; f < 2; ++f)
         for (U32 v = 0; v < 2; ++v)
            EXPECT_EQ(0.0f, tope.getFaces()[edge.face[f]].plane.distToPlane(
                                tope.getVertices()[edge.vertex[v]].point))
                << "edge " << e;
      ++chained;
   }
   EXPECT_EQ(12u, chained);
   // Polyhedron::buildBox also has this edge second, but names its faces as 5, 0. The two tables
   // are not interchangeable entry by entry.
   const Polytope::Edge& second = tope.getEdges()[1];
   EXPECT_EQ(4u, second.vertex[0]);
   EXPECT_EQ(5u, second.vertex[1]);
   EXPECT_EQ(0u, second.face[0]);
   EXPECT_EQ(5u, second.face[1]);
}

TEST(Polytope, IntersectEdgeAddsTheCrossingUnlessParallel)
{
   Polytope tope;
   const PlaneF plane(1, 0, 0, -0.25f); // x = 0.25
   // This edge runs along x 0, parallel to the plane, so there is no crossing to compute and no
   // vertex may be added.
   EXPECT_FALSE(tope.intersectEdge(plane, Point3F(0, 0, 0), Point3F(0, 1, 0)));
   EXPECT_TRUE(tope.getVertices().empty());
   EXPECT_TRUE(tope.intersectEdge(plane, Point3F(0, 0, 0), Point3F(1, 2, 0)));
   ASSERT_EQ(1u, tope.getVertices().size());
   // x goes from 0 to 1 and meets 0.25 a quarter of the way along, where y is 2 * 0.25 = 0.5.
   EXPECT_EQ(Point3F(0.25f, 0.5f, 0), tope.getVertices()[0].point);
}

TEST(Polytope, ATreeCutsTheBoxIntoOneVolumePerLeaf)
{
   Polytope tope;
   tope.buildBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   // The smallest useful tree: one split at x 0.25 with a leaf on each side. A leaf's value
   // becomes the material of the volume cut out for it.
   Polytope::BSPNode front, back, root;
   front.value = 3;
   back.value = 8;
   root.plane = PlaneF(1, 0, 0, -0.25f);
   root.front = &front;
   root.back = &back;
   SceneObject* object = reinterpret_cast<SceneObject*>(0x2000);
   tope.intersect(object, &root);
   EXPECT_EQ(1u, tope.getSideCount());
   // Volume 0 is the original box, which stays in the list, so the leaves' volumes start at 1.
   ASSERT_EQ(3u, tope.getVolumes().size());
   ASSERT_EQ(8u, tope.getFaces().size());
   // The cut adds two faces to the box's six, and boxFace 0 tells them from the original sides.
   EXPECT_EQ(0u, tope.getFaces()[7].boxFace);
   for (U32 v = 1; v < 3; ++v)
   {
      const Polytope::Volume& volume = tope.getVolumes()[v];
      EXPECT_EQ(object, volume.object);
      // The halves are told apart by material, so the test does not depend on which leaf is
      // visited first.
      const bool isFront = volume.material == 3;
      EXPECT_TRUE(isFront || volume.material == 8);
      // Each half is a box again: 12 edges, each on its two faces, on its side.
      U32 edges = 0;
      for (S32 e = volume.edgeList; e != -1; e = tope.getEdges()[U32(e)].next, ++edges)
      {
         const Polytope::Edge& edge = tope.getEdges()[U32(e)];
         for (U32 i = 0; i < 2; ++i)
         {
            const Point3F& p = tope.getVertices()[edge.vertex[i]].point;
            EXPECT_TRUE(isFront ? p.x >= 0.25f : p.x <= 0.25f);
            for (U32 f = 0; f < 2; ++f)
               EXPECT_NEAR(0.0f, tope.getFaces()[edge.face[f]].plane.distToPlane(p), 1e-6f);
         }
      }
      // The front half has four edges round x 1, four shortened edges along x, and four round the
      // cut. Without the edges closing the cut there would be only 8.
      EXPECT_EQ(12u, edges) << volume.material;
   }
}
} // namespace

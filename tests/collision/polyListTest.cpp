// Polygon lists: the box an object emits, the clip step shared by the
// clipping lists (facing filter, wholly outside, straddling, slivers), and
// the early-out list's stop and clear.
#include "../consoleTestSupport.h"
#include "collision/concretePolyList.h"
#include "collision/earlyOutPolyList.h"
#include "collision/optimizedPolyList.h"
#include "collision/polyListClip.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
// Records what an object emits: points in list space, and per polygon its
// surface key, its vertex indices and its plane.
class RecordingPolyList : public AbstractPolyList
{
public:
   struct Poly
   {
      U32 key;
      std::vector<U32> vertices;
      PlaneF plane;
   };
   bool isEmpty() const override { return polys.empty(); }
   U32 addPoint(const Point3F& p) override
   {
      points.push_back(toListSpace(p));
      return U32(points.size() - 1);
   }
   U32 addPlane(const PlaneF& plane) override
   {
      PlaneF moved;
      mPlaneTransformer.transform(plane, moved);
      planes.push_back(moved);
      return U32(planes.size() - 1);
   }
   void begin(U32, U32 key) override { polys.push_back({key, {}, PlaneF()}); }
   void plane(U32 index) override { polys.back().plane = planes[index]; }
   void plane(const PlaneF& p) override { mPlaneTransformer.transform(p, polys.back().plane); }
   void plane(U32 a, U32 b, U32 c) override
   {
      polys.back().plane.setFromPoints(points[a], points[b], points[c]);
   }
   void vertex(U32 index) override { polys.back().vertices.push_back(index); }
   void end() override {}
   const PlaneF& getIndexedPlane(U32 index) override { return planes[index]; }

   std::vector<Point3F> points;
   std::vector<PlaneF> planes;
   std::vector<Poly> polys;
};

TEST(PolyList, AddBoxEmitsEightCornersAndSixOutwardFaces)
{
   RecordingPolyList list;
   MatrixF moved;
   moved.setPosition(Point3F(10, 0, 0));
   list.setTransform(&moved, Point3F(2, 2, 2));
   list.addBox(Box3F(0, 0, 0, 1, 1, 1));
   ASSERT_EQ(8u, list.points.size());
   EXPECT_EQ(Point3F(10, 0, 0), list.points[0]);
   EXPECT_EQ(Point3F(10, 2, 0), list.points[1]);
   EXPECT_EQ(Point3F(12, 0, 2), list.points[4]);
   EXPECT_EQ(Point3F(12, 2, 2), list.points[7]);
   const Point3F normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
   ASSERT_EQ(6u, list.polys.size());
   const Point3F centre(11, 1, 1);
   for (U32 k = 0; k < 6; ++k)
   {
      EXPECT_EQ(k, list.polys[k].key);
      EXPECT_EQ(4u, list.polys[k].vertices.size());
      EXPECT_EQ(normals[k], list.polys[k].plane.getNormal()) << "face " << k;
      EXPECT_LT(list.polys[k].plane.distToPlane(centre), 0.0f) << "face " << k;
   }
}

TEST(PolyList, InterestNormalSkipsFacesThatDoNotFaceAgainstIt)
{
   RecordingPolyList list;
   EXPECT_TRUE(list.isInterestedInPlane(PlaneF(0, 0, 1, 0)));
   list.setInterestNormal(Point3F(0, 0, -1));
   EXPECT_TRUE(list.isInterestedInPlane(PlaneF(0, 0, 1, 0)));
   EXPECT_FALSE(list.isInterestedInPlane(PlaneF(0, 0, -1, 0)));
   EXPECT_FALSE(list.isInterestedInPlane(PlaneF(1, 0, 0, 0)));
   list.addPlane(PlaneF(0, 0, 1, 5));
   EXPECT_TRUE(list.isInterestedInPlane(0u));
}

// --- the clip step -----------------------------------------------------------------------------

// The clip set x <= 1 (plane 0) and y <= 1 (plane 1).
class PolyListClip : public testing::Test
{
protected:
   void SetUp() override
   {
      planes.push_back(PlaneF(1, 0, 0, -1));
      planes.push_back(PlaneF(0, 1, 0, -1));
   }
   // A polygon of the points, its plane z up.
   bool clip(const std::vector<Point3F>& points, const Point3F& filter = Point3F())
   {
      poly = PolyListPoly();
      poly.plane = PlaneF(0, 0, 1, 0);
      poly.vertexStart = indices.size();
      for (const Point3F& p : points)
      {
         vertices.push_back({p, polyListMask(planes, p)});
         indices.push_back(vertices.size() - 1);
      }
      return polyListClip(planes, filter, poly, vertices, indices);
   }
   std::vector<Point3F> result() const
   {
      std::vector<Point3F> out;
      for (U32 i = 0; i < poly.vertexCount; ++i)
         out.push_back(vertices[indices[poly.vertexStart + i]].point);
      return out;
   }

   Vector<PlaneF> planes;
   Vector<PolyListVertex> vertices;
   Vector<U32> indices;
   PolyListPoly poly;
};

TEST_F(PolyListClip, AWhollyInsidePolygonIsKeptAsItIs)
{
   ASSERT_TRUE(clip({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
   EXPECT_EQ((std::vector<Point3F>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), result());
   EXPECT_EQ(3u, indices.size());
}

TEST_F(PolyListClip, PolygonsFacingAlongTheFilterOrBeyondOnePlaneAreDropped)
{
   EXPECT_FALSE(clip({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Point3F(0, 0, 1)));
   EXPECT_TRUE(indices.empty());
   EXPECT_TRUE(clip({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Point3F(0, 0, -1)));
   indices.clear();
   // Every corner beyond x = 1, though inside y <= 1.
   EXPECT_FALSE(clip({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}));
   EXPECT_TRUE(indices.empty());
}

TEST_F(PolyListClip, AStraddlingSquareKeepsThePartBehindThePlane)
{
   ASSERT_TRUE(clip({{0, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}, {0, 0.5f, 0}}));
   EXPECT_EQ((std::vector<Point3F>{{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {0, 0.5f, 0}}), result());
   EXPECT_EQ(6u, vertices.size()); // the two new ones lie on x = 1
   EXPECT_EQ(4u, indices.size());
}

TEST_F(PolyListClip, ASliverIsDroppedAndItsNewVerticesStay)
{
   // A triangle whose part behind x <= 1 is a single edge point and a
   // corner beyond y: clipping leaves two vertices.
   EXPECT_FALSE(clip({{1, 2, 0}, {3, 2, 0}, {3, 0, 0}}));
   EXPECT_TRUE(indices.empty());
   EXPECT_GT(vertices.size(), 3u);
}

// "In front" is strict: a corner exactly on a plane is inside it. The edge
// from it to a corner beyond still crosses, at the corner itself.
TEST_F(PolyListClip, ACornerExactlyOnAPlaneIsInside)
{
   EXPECT_EQ(0u, polyListMask(planes, Point3F(1, 1, 0)));
   ASSERT_TRUE(clip({{1, 0, 0}, {0.5f, 1, 0}, {0, 1, 0}}));
   EXPECT_EQ(3u, poly.vertexCount); // inside both planes: kept as it is
   EXPECT_EQ(3u, vertices.size());
   ASSERT_TRUE(clip({{1, 0, 0}, {2, 1, 0}, {0, 1, 0}}));
   EXPECT_EQ((std::vector<Point3F>{{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), result());
}

// A run longer than the room kept for small polygons: a zigzag whose 40
// edges all cross x = 0 keeps its 20 corners behind it and gains 40 points
// on it, in edge order.
TEST_F(PolyListClip, ALongRunIsClippedInEdgeOrder)
{
   planes.clear();
   planes.push_back(PlaneF(1, 0, 0, 0)); // x <= 0
   std::vector<Point3F> zigzag, expected;
   for (U32 k = 0; k < 40; ++k)
      zigzag.emplace_back(k % 2 ? 1.0f : -1.0f, F32(k), 0.0f);
   for (U32 k = 0; k < 40; ++k)
   {
      expected.emplace_back(0.0f, k ? F32(k) - 0.5f : 19.5f, 0.0f);
      if (k % 2 == 0)
         expected.push_back(zigzag[k]);
   }
   ASSERT_TRUE(clip(zigzag));
   EXPECT_EQ(expected, result());
   EXPECT_EQ(80u, vertices.size());
   EXPECT_EQ(60u, indices.size());
}

// Points are measured against planes four at a time: sets that do not fill
// the last four, and the 32nd plane, give the bits a plane-by-plane test
// gives.
TEST(PolyListClipSet, MasksMatchPlaneByPlaneTests)
{
   Vector<PlaneF> planes;
   for (U32 i = 0; i < 32; ++i)
      planes.push_back(PlaneF(1, 0, 0, -F32(i))); // x <= i
   const Point3F points[] = {{-1, 0, 0}, {0, 5, 5}, {4, 0, 0}, {4.5f, 0, 0}, {30.5f, 0, 0}, {31, 0, 0},
                             {32, 0, 0}};
   const U32 all[] = {0u, 0u, 0xfu, 0x1fu, 0x7fffffffu, 0x7fffffffu, 0xffffffffu};
   PolyListClipSet set; // made ready again as the set shrinks
   for (U32 count : {32u, 8u, 5u, 3u, 1u})
   {
      planes.setSize(count);
      set.prepare(planes);
      for (U32 k = 0; k < std::size(points); ++k)
      {
         const U32 expected = count == 32 ? all[k] : all[k] & ((1u << count) - 1u);
         EXPECT_EQ(expected, polyListMask(planes, points[k])) << count << " planes, point " << k;
         EXPECT_EQ(expected, set.frontMask(points[k])) << count << " planes, point " << k;
      }
   }
   // A point made on plane 2 takes the first later plane it is in front of.
   for (U32 i = 1; i < 32; ++i)
      planes.push_back(PlaneF(1, 0, 0, -F32(i)));
   set.prepare(planes);
   EXPECT_EQ(1u << 3, set.laterPlaneMask(2, Point3F(10, 0, 0)));
   EXPECT_EQ(0u, set.laterPlaneMask(2, Point3F(3, 0, 0)));
   EXPECT_EQ(0u, set.laterPlaneMask(31, Point3F(40, 0, 0)));
}

// --- the early-out list ----------------------------------------------------------------------

TEST(EarlyOutPolyList, AnEmptyClipSetStopsAtTheFirstPoint)
{
   EarlyOutPolyList list;
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(0u, list.addPoint(Point3F(5, 5, 5)));
   EXPECT_FALSE(list.isEmpty());
   EXPECT_EQ(0u, list.addPoint(Point3F(6, 6, 6)));
   EXPECT_EQ(1u, list.mVertexList.size());
   list.begin(0, 0);
   list.vertex(0);
   list.end();
   EXPECT_TRUE(list.mPolyList.empty());
   EXPECT_EQ(0u, list.addPlane(PlaneF(0, 0, 1, 0))); // planes are still taken
   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_TRUE(list.mVertexList.empty());
   EXPECT_TRUE(list.mPolyPlaneList.empty());
}

// A face crossing the clip box with every corner outside it.
TEST(EarlyOutPolyList, AFaceCrossingTheSetIsFoundWithoutACornerInside)
{
   EarlyOutPolyList list;
   const PlaneF box[6] = {{-1, 0, 0, -1}, {0, 1, 0, -1},  {1, 0, 0, -1},
                          {0, -1, 0, -1}, {0, 0, -1, -1}, {0, 0, 1, -1}};
   for (const PlaneF& plane : box)
      list.mPlaneList.push_back(plane);
   const U32 a = list.addPoint(Point3F(-2, -2, 0)), b = list.addPoint(Point3F(2, -2, 0));
   const U32 c = list.addPoint(Point3F(2, 2, 0)), d = list.addPoint(Point3F(-2, 2, 0));
   EXPECT_TRUE(list.isEmpty());
   list.begin(0, 3);
   for (U32 v : {a, b, c, d})
      list.vertex(v);
   list.plane(a, b, c);
   list.end();
   EXPECT_FALSE(list.isEmpty());
   ASSERT_EQ(1u, list.mPolyList.size());
   EXPECT_EQ(4u, list.mPolyList[0].vertexCount);
   EXPECT_EQ(3u, list.mPolyList[0].surfaceKey);

   // A face beside the box is dropped and leaves the list empty.
   list.clear();
   const U32 e = list.addPoint(Point3F(3, -2, 0)), f = list.addPoint(Point3F(5, -2, 0));
   const U32 g = list.addPoint(Point3F(5, 2, 0));
   list.begin(0, 0);
   for (U32 v : {e, f, g})
      list.vertex(v);
   list.plane(e, f, g);
   list.end();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_TRUE(list.mPolyList.empty());
}
} // namespace

// --- the clipping, concrete and optimized lists --------------------------------------------

namespace
{
// Emits one polygon through the list's public protocol.
template <class List>
void emitPolygon(List& list, std::initializer_list<Point3F> points, U32 key = 0)
{
   std::vector<U32> index;
   for (const Point3F& p : points)
      index.push_back(list.addPoint(p));
   list.begin(7, key);
   for (U32 i : index)
      list.vertex(i);
   list.plane(index[0], index[1], index[2]);
   list.end();
}
} // namespace

TEST(ClippedPolyList, KeepsThePartBehindItsPlanesAndStampsTheInteriorFlag)
{
   ClippedPolyList list;
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -1)); // x <= 1
   emitPolygon(list, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 4);
   gPolyFromInterior = false;
   emitPolygon(list, {{0, 0, 1}, {0.5f, 0, 1}, {0, 0.5f, 1}});
   gPolyFromInterior = true;
   emitPolygon(list, {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}}); // wholly beyond x = 1
   ASSERT_EQ(2u, list.mPolyList.size());
   const PolyListPoly& square = list.mPolyList[0];
   EXPECT_EQ(4u, square.vertexCount);
   EXPECT_EQ(4u, square.surfaceKey);
   EXPECT_EQ(7u, square.material);
   EXPECT_EQ(1u, square.polyFlags);
   EXPECT_EQ(0u, list.mPolyList[1].polyFlags);
   for (U32 k = 0; k < square.vertexCount; ++k)
      EXPECT_LE(list.mVertexList[list.mIndexList[square.vertexStart + k]].point.x, 1.0f);
   EXPECT_EQ(7u, list.mIndexList.size());
   EXPECT_FALSE(list.isEmpty());
   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(1u, list.mPlaneList.size()); // the clip set stays
}

// The list keeps its clip set ready between points; a set changed in place
// (same size, other planes) is what the next point is measured against.
TEST(ClippedPolyList, AClipSetChangedInPlaceIsUsedForTheNextPolygon)
{
   ClippedPolyList list;
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -1)); // x <= 1
   emitPolygon(list, {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
   EXPECT_TRUE(list.isEmpty());
   list.mPlaneList[0] = PlaneF(1, 0, 0, -5); // x <= 5
   emitPolygon(list, {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
   ASSERT_EQ(1u, list.mPolyList.size());
   EXPECT_EQ(3u, list.mPolyList[0].vertexCount);
   EXPECT_EQ(0u, list.mVertexList.last().mask);
   list.mPlaneList[0] = PlaneF(-1, 0, 0, 2.5f); // x >= 2.5
   emitPolygon(list, {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
   ASSERT_EQ(2u, list.mPolyList.size());
   for (U32 k = 0; k < list.mPolyList[1].vertexCount; ++k)
      EXPECT_GE(list.mVertexList[list.mIndexList[list.mPolyList[1].vertexStart + k]].point.x, 2.5f);
}

class ClippedPolyListConsole : public ConsoleSuite
{
};

TEST_F(ClippedPolyListConsole, ClipSetsBeyondThirtyTwoPlanesAreRefused)
{
   for (U32 count : {32u, 33u})
   {
      ClippedPolyList list;
      for (U32 i = 0; i < count; ++i)
         list.mPlaneList.push_back(PlaneF(1, 0, 0, -100.0f - F32(i))); // all far away
      ConsoleCapture capture;
      emitPolygon(list, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
      emitPolygon(list, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
      if (count == 32)
      {
         EXPECT_EQ(2u, list.mPolyList.size());
         EXPECT_TRUE(capture.errors().empty());
      }
      else
      {
         EXPECT_TRUE(list.isEmpty());
         ASSERT_EQ(1u, capture.errors().size());
         EXPECT_NE(std::string::npos, capture.errors()[0].find("at most 32"));
      }
   }
   EarlyOutPolyList early;
   for (U32 i = 0; i < 40; ++i)
      early.mPlaneList.push_back(PlaneF(1, 0, 0, -100.0f));
   ConsoleCapture capture;
   emitPolygon(early, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   EXPECT_TRUE(early.isEmpty());
   EXPECT_EQ(1u, capture.errors().size());
}

TEST(ConcretePolyList, KeepsPolygonsUnchangedAndKnowsWhenItHoldsNone)
{
   ConcretePolyList list;
   EXPECT_TRUE(list.isEmpty());
   MatrixF moved;
   moved.setPosition(Point3F(0, 0, 5));
   list.setTransform(&moved, Point3F(1, 1, 1));
   list.addPoint(Point3F(9, 9, 9)); // a point alone is no polygon
   EXPECT_TRUE(list.isEmpty());
   emitPolygon(list, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, 2);
   EXPECT_FALSE(list.isEmpty());
   ASSERT_EQ(1u, list.mPolyList.size());
   EXPECT_EQ(4u, list.mPolyList[0].vertexCount);
   EXPECT_EQ(0u, list.mPolyList[0].vertexStart);
   EXPECT_EQ(Point3F(100, 100, 5), list.mVertexList[3]);
   // Wound clockwise seen from +z: the plane faces down through z = 5.
   EXPECT_EQ(Point3F(0, 0, -1), list.mPolyList[0].plane.getNormal());
   EXPECT_FLOAT_EQ(5.0f, list.mPolyList[0].plane.d);
   list.clear();
   EXPECT_TRUE(list.isEmpty());
}

TEST(OptimizedPolyList, SharesPointsAndPlanesCloserThanOneHundredth)
{
   OptimizedPolyList list;
   const U32 a = list.addPoint(Point3F(1, 1, 1));
   EXPECT_EQ(a, list.addPoint(Point3F(1.009f, 1.009f, 1.009f)));
   EXPECT_NE(a, list.addPoint(Point3F(1.0101f, 1, 1)));
   EXPECT_EQ(2u, list.mPoints.size());
   // Exactly 0.01 apart on one axis: two points.
   const U32 origin = list.addPoint(Point3F(0, 0, 0));
   EXPECT_NE(origin, list.addPoint(Point3F(0, 0.01f, 0)));
   EXPECT_EQ(origin, list.addPoint(Point3F(0.009f, -0.009f, 0.009f)));
   EXPECT_EQ(4u, list.mPoints.size());
   const U32 p = list.addPlane(PlaneF(0, 0, 1, -2));
   EXPECT_EQ(p, list.addPlane(PlaneF(0, 0.005f, 1, -2.005f)));
   EXPECT_NE(p, list.addPlane(PlaneF(0, 0, 1, -2.02f)));
   // A face through three points finds the stored plane z = 2.
   const U32 b = list.addPoint(Point3F(0, 0, 2)), c = list.addPoint(Point3F(1, 0, 2));
   ASSERT_EQ(6u, list.mPoints.size());
   const U32 d = list.addPoint(Point3F(0, 1, 2));
   list.begin(3, 1);
   for (U32 v : {b, d, c})
      list.vertex(v);
   list.plane(b, d, c);
   list.end();
   ASSERT_EQ(1u, list.mPolyList.size());
   EXPECT_EQ(S32(p), list.mPolyList[0].plane);
   EXPECT_EQ(3u, list.mPolyList[0].vertexCount);
   EXPECT_EQ(2u, list.mPlaneList.size());
}

// The depth sort list: which polygons it keeps, its box and mapping, the
// order nearest first, polygons split where they overlap each other both
// ways, and outlines cut onto the polygons they fall on (interiors hide
// what lies behind them, other polygons do not), also over sticks that
// overlap in a cycle.
#include "collision/depthSortList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A list over the box x, z in [-5, 5], y (depth) in [0, 10], list space
// = object space.
void setUp(DepthSortList& list)
{
   list.set(MatrixF(), Point3F(10, 10, 10));
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
}

// A polygon of the depth function y = c + a x + b z over the rectangle
// x0..x1, z0..z1, wound as the engine's polygons facing the light.
struct Slope
{
   F32 x0, z0, x1, z1;
   F32 c, a = 0, b = 0;
   F32 depthAt(F32 x, F32 z) const { return c + a * x + b * z; }
};

// A polygon (list space, wound as the engine's polygons facing the light).
void emitPoints(DepthSortList& list, const std::vector<Point3F>& points, bool interior, U32 key)
{
   std::vector<U32> index;
   for (const Point3F& p : points)
      index.push_back(list.addPoint(p));
   gPolyFromInterior = interior;
   list.begin(0, key);
   gPolyFromInterior = true;
   for (U32 i : index)
      list.vertex(i);
   list.plane(index[0], index[1], index[2]);
   list.end();
}

void emit(DepthSortList& list, const Slope& s, bool interior, U32 key)
{
   const F32 corners[4][2] = {{s.x0, s.z0}, {s.x0, s.z1}, {s.x1, s.z1}, {s.x1, s.z0}};
   std::vector<Point3F> points;
   for (const auto& c : corners)
      points.push_back(Point3F(c[0], s.depthAt(c[0], c[1]), c[1]));
   emitPoints(list, points, interior, key);
}

struct Piece
{
   U32 key;
   std::vector<Point3F> points;
   F32 area() const // in x and z
   {
      F32 sum = 0;
      for (size_t k = 0; k < points.size(); ++k)
      {
         const Point3F& a = points[k];
         const Point3F& b = points[(k + 1) % points.size()];
         sum += a.x * b.z - b.x * a.z;
      }
      return 0.5f * std::abs(sum);
   }
};

std::vector<Piece> partition(DepthSortList& list, F32 x0, F32 z0, F32 x1, F32 z1)
{
   const Point3F outline[4] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
   Vector<PolyListPoly> polys;
   Vector<Point3F> points;
   list.depthPartition(outline, 4, polys, points);
   std::vector<Piece> pieces;
   for (const PolyListPoly& poly : polys)
   {
      Piece& piece = pieces.emplace_back();
      piece.key = poly.surfaceKey;
      for (U32 k = 0; k < poly.vertexCount; ++k)
         piece.points.push_back(points[poly.vertexStart + k]);
   }
   return pieces;
}

F32 areaOn(const std::vector<Piece>& pieces, U32 key)
{
   F32 area = 0;
   for (const Piece& piece : pieces)
      area += piece.key == key ? piece.area() : 0.0f;
   return area;
}
} // namespace

TEST(DepthSortList, KeepsOnlyPolygonsFacingTheLight)
{
   struct Case
   {
      F32 normalY;
      bool kept;
   };
   const Case cases[] = {{-1.0f, true},   {-0.06f, true}, {-0.05f, false},
                         {-0.04f, false}, {0.0f, false},  {0.5f, false}};
   for (const Case& c : cases)
   {
      DepthSortList list;
      setUp(list);
      U32 index[3];
      const Point3F points[3] = {{0, 2, 0}, {0, 2, 1}, {1, 2, 1}};
      for (U32 k = 0; k < 3; ++k)
         index[k] = list.addPoint(points[k]);
      list.begin(0, 0);
      for (U32 i : index)
         list.vertex(i);
      const F32 across = std::sqrt(1.0f - c.normalY * c.normalY);
      list.mPolyList.last().plane = PlaneF(0, c.normalY, across, -2.0f * c.normalY);
      list.end();
      EXPECT_EQ(c.kept ? 1u : 0u, list.mPolyList.size()) << c.normalY;
      EXPECT_EQ(c.kept ? 1u : 0u, list.getSortOrder().size()) << c.normalY;
      EXPECT_EQ(c.kept ? 3u : 0u, list.mIndexList.size()) << c.normalY;
      // Nothing kept, nothing for an outline to fall on.
      EXPECT_EQ(c.kept ? 1u : 0u, partition(list, -1, -1, 1, 1).size()) << c.normalY;
   }
}

TEST(DepthSortList, ClipsToItsBoxAndMapsItBack)
{
   DepthSortList list;
   MatrixF view;
   view.setPosition(Point3F(0, -4, 0));
   list.set(view, Point3F(4, 6, 2));
   MatrixF object;
   object.setPosition(Point3F(1, 0, 0));
   list.setTransform(&object, Point3F(1, 1, 1));
   // Object space x 0..5 at depth 7 becomes list x 1..6, clipped to 1..2.
   emit(list, {0, -3, 5, 3, 7}, true, 4);
   ASSERT_EQ(1u, list.mPolyList.size());
   const DepthSortList::PolyExtents e = list.getExtents()[0];
   EXPECT_FLOAT_EQ(1.0f, e.xMin);
   EXPECT_FLOAT_EQ(2.0f, e.xMax);
   EXPECT_FLOAT_EQ(3.0f, e.yMin);
   EXPECT_FLOAT_EQ(3.0f, e.yMax);
   EXPECT_FLOAT_EQ(-1.0f, e.zMin);
   EXPECT_FLOAT_EQ(1.0f, e.zMax);
   // Beyond the far side (list depth 6) nothing is kept.
   emit(list, {0, -1, 1, 1, 10.5f}, true, 5);
   EXPECT_EQ(1u, list.mPolyList.size());
   // A polygon begun and never ended gives way to the next.
   list.begin(0, 6);
   list.vertex(0);
   emit(list, {0, -1, 1, 1, 5}, true, 7);
   ASSERT_EQ(2u, list.mPolyList.size());
   EXPECT_EQ(7u, list.mPolyList[1].surfaceKey);
   EXPECT_EQ(2u, list.getSortOrder().size());
   EXPECT_EQ(2u, list.getExtents().size());
   // So does one left open when an outline is cut.
   list.begin(0, 8);
   list.vertex(0);
   const std::vector<Piece> pieces = partition(list, -2, -1, 2, 1);
   ASSERT_EQ(1u, pieces.size()); // on the nearer of the two, which hides the other
   EXPECT_EQ(7u, pieces[0].key);
   EXPECT_EQ(2u, list.mPolyList.size());

   MatrixF mapping;
   Box3F box;
   ASSERT_TRUE(list.getMapping(&mapping, &box));
   EXPECT_EQ(Box3F(-2, 0, -1, 2, 6, 1), box);
   Point3F back;
   mapping.mulPoint(Point3F(1, 3, 0), back); // list space to object space
   EXPECT_EQ(Point3F(0, 7, 0), back);

   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_TRUE(list.getSortOrder().empty());
   EXPECT_TRUE(partition(list, -1, -1, 1, 1).empty());
}

TEST(DepthSortList, AnOutlineOverOneInteriorPolygonLiesOnItsPlane)
{
   DepthSortList list;
   setUp(list);
   const Slope floor = {-4, -4, 4, 4, 6, 0.3f, -0.2f};
   emit(list, floor, true, 9);
   const std::vector<Piece> pieces = partition(list, -1, -1, 1, 2);
   ASSERT_EQ(1u, pieces.size());
   EXPECT_EQ(9u, pieces[0].key);
   ASSERT_EQ(4u, pieces[0].points.size());
   EXPECT_NEAR(6.0f, pieces[0].area(), 1e-5f);
   for (const Point3F& p : pieces[0].points)
      EXPECT_NEAR(floor.depthAt(p.x, p.z), p.y, 1e-5f);
}

// A box top (not of an interior) over an interior floor: the top takes its
// part of the outline; the floor takes the whole outline, or, when the top
// is an interior's too, what the top leaves.
TEST(DepthSortList, PolygonsOfInteriorsHideWhatLiesBehindThem)
{
   for (bool topInterior : {false, true})
   {
      DepthSortList list;
      setUp(list);
      const Slope floor = {-4, -4, 4, 4, 8};
      const Slope top = {-0.5f, -0.5f, 0.5f, 0.5f, 3};
      emit(list, floor, true, 1);
      emit(list, top, topInterior, 2);
      const std::vector<Piece> pieces = partition(list, -1, -1, 1, 1);
      ASSERT_FALSE(pieces.empty());
      EXPECT_EQ(2u, pieces[0].key); // the nearer polygon first
      EXPECT_NEAR(1.0f, areaOn(pieces, 2), 1e-5f) << topInterior;
      EXPECT_NEAR(topInterior ? 3.0f : 4.0f, areaOn(pieces, 1), 1e-5f) << topInterior;
      if (!topInterior)
         EXPECT_EQ(2u, pieces.size());
      for (const Piece& piece : pieces)
         for (const Point3F& p : piece.points)
            EXPECT_FLOAT_EQ(piece.key == 1 ? 8.0f : 3.0f, p.y);
   }
}

TEST(DepthSortList, PolygonsApartInXOrZKeepTheirOrderOfNearestDepth)
{
   DepthSortList list;
   setUp(list);
   emit(list, {-4, -1, -1, 1, 6, 0.5f}, true, 0); // depth 4 .. 5.5
   emit(list, {1, -1, 4, 1, 1, 0.5f}, true, 1);   // depth 1.5 .. 3, apart in x
   emit(list, {-4, 2, 4, 4, 0.5f}, true, 2);      // depth 0.5, apart in z
   const std::vector<Piece> pieces = partition(list, -5, -5, 5, 5);
   const Vector<U32>& order = list.getSortOrder();
   EXPECT_EQ((std::vector<U32>{2, 1, 0}), std::vector<U32>(order.begin(), order.end()));
   EXPECT_EQ(3u, list.mPolyList.size());
   ASSERT_EQ(3u, pieces.size());
   EXPECT_NEAR(16.0f, areaOn(pieces, 2), 1e-4f);
   EXPECT_NEAR(6.0f, areaOn(pieces, 1), 1e-4f);
   EXPECT_NEAR(6.0f, areaOn(pieces, 0), 1e-4f);
}

// Where no order by nearest depth is right: two slopes crossing like an X
// seen from the side (each partly in front of the other: one is split), or
// a slope whose near edge sorts it before a small polygon lying in front of
// it (the small one moves ahead). Every point of the outline then lands on
// the nearest polygon over it.
TEST(DepthSortList, OutlinesLandOnTheNearestPolygonWhereNoDepthOrderHolds)
{
   struct Case
   {
      Slope first, second;
      bool split;
   };
   const Case cases[] = {
       {{-2, -1, 2, 1, 4, 1}, {-2, -1, 2, 1, 4, -1}, true},
       {{-2, -1, 2, 1, 4, -1}, {-2, -1, 2, 1, 4, 1}, true},
       {{-2, -2, 2, 2, 4, 0, 1}, {-2, -2, 2, 2, 4.5f, 0.5f, -1}, true},
       {{-4, -1, 4, 1, 5, 1}, {1, -1, 2, 1, 2}, false},
   };
   for (const Case& c : cases)
   {
      DepthSortList list;
      setUp(list);
      emit(list, c.first, true, 0);
      emit(list, c.second, true, 1);
      const std::vector<Piece> pieces = partition(list, -2, -1, 2, 1);
      EXPECT_EQ(c.split, list.mPolyList.size() > 2u);
      F32 area = 0;
      for (const Piece& piece : pieces)
      {
         // The piece lies on its polygon, and that polygon is the nearest
         // one over the piece's centre.
         area += piece.area();
         const Slope& on = piece.key == 0 ? c.first : c.second;
         Point3F centre(0, 0, 0);
         for (const Point3F& p : piece.points)
         {
            EXPECT_NEAR(on.depthAt(p.x, p.z), p.y, 1e-4f) << p.x << " " << p.z;
            centre += p * (1.0f / F32(piece.points.size()));
         }
         for (const Slope* s : {&c.first, &c.second})
            if (centre.x > s->x0 && centre.x < s->x1 && centre.z > s->z0 && centre.z < s->z1)
               EXPECT_LE(on.depthAt(centre.x, centre.z), s->depthAt(centre.x, centre.z) + 1e-4f)
                   << centre.x << " " << centre.z;
      }
      EXPECT_NEAR(8.0f, area, 1e-4f);
      // The order settled stays: a second outline finds the same pieces.
      EXPECT_EQ(pieces.size(), partition(list, -2, -1, 2, 1).size());
   }
}

namespace
{
// Where (x, z) lies in a convex polygon given clockwise in x and z:
// 1 inside, -1 outside, 0 within 1e-4 of its border.
S32 containment(const std::vector<Point3F>& polygon, F32 x, F32 z)
{
   S32 result = 1;
   for (size_t k = 0; k < polygon.size(); ++k)
   {
      const Point3F& a = polygon[k];
      const Point3F& b = polygon[(k + 1) % polygon.size()];
      Point3F edge(b.x - a.x, 0, b.z - a.z);
      const F32 side = ((a.z - b.z) * (x - a.x) + (b.x - a.x) * (z - a.z)) / edge.len();
      if (side > 1e-4f)
         return -1;
      if (side > -1e-4f)
         result = 0;
   }
   return result;
}

// The depth of the polygon's plane at (x, z).
F32 depthOn(const std::vector<Point3F>& polygon, F32 x, F32 z)
{
   PlaneF plane;
   plane.setFromPoints(polygon[0], polygon[1], polygon[2]);
   return -(plane.x * x + plane.z * z + plane.d) / plane.y;
}
} // namespace

// Three sticks round a triangle, each near at one end and far at the other,
// each lying over the next where they cross: no order of the three is
// right anywhere they overlap until they are split. Sampled over a grid,
// every point of the outline over a stick lies in exactly one piece, on
// the nearest stick there.
TEST(DepthSortList, SticksOverlappingInACycleAreSplitIntoAnOrder)
{
   std::vector<std::vector<Point3F>> sticks;
   for (U32 k = 0; k < 3; ++k)
   {
      const F32 a0 = F32(M_PI) / 2.0f + 2.0f * F32(M_PI) * F32(k) / 3.0f;
      const F32 a1 = a0 + 2.0f * F32(M_PI) / 3.0f;
      const Point3F from(std::cos(a0), 0, std::sin(a0)), to(std::cos(a1), 0, std::sin(a1));
      Point3F along = to - from;
      const F32 length = along.len();
      along *= 1.0f / length;
      const Point3F across(-along.z * 0.1f, 0, along.x * 0.1f);
      const Point3F start = from - along * 0.2f, end = to + along * 0.2f;
      std::vector<Point3F> stick = {start + across, end + across, end - across, start - across};
      for (Point3F& p : stick) // far (3) at its first corner's end, near (1) at the next
         p.y = 3.0f - 2.0f * mDot(p - from, along) / length;
      // Clockwise in x and z, as the list's polygons facing the light.
      F32 turn = 0;
      for (size_t i = 0; i < 4; ++i)
         turn += stick[i].x * stick[(i + 1) % 4].z - stick[(i + 1) % 4].x * stick[i].z;
      if (turn > 0)
         std::reverse(stick.begin(), stick.end());
      sticks.push_back(stick);
   }
   DepthSortList list;
   setUp(list);
   for (U32 k = 0; k < 3; ++k)
      emitPoints(list, sticks[k], true, k);
   ASSERT_EQ(3u, list.getSortOrder().size());
   const std::vector<Piece> pieces = partition(list, -2, -2, 2, 2);
   EXPECT_GT(list.mPolyList.size(), 3u);

   U32 sampled = 0;
   for (F32 x = -1.5f; x <= 1.5f; x += 0.025f)
      for (F32 z = -1.5f; z <= 1.5f; z += 0.025f)
      {
         S32 nearest = -1;
         bool clear = true;
         for (U32 k = 0; k < 3; ++k)
         {
            const S32 in = containment(sticks[k], x, z);
            clear &= in != 0;
            if (in > 0 &&
                (nearest < 0 || depthOn(sticks[k], x, z) < depthOn(sticks[nearest], x, z)))
               nearest = S32(k);
         }
         S32 found = -1, holders = 0;
         for (size_t p = 0; p < pieces.size(); ++p)
         {
            const S32 in = containment(pieces[p].points, x, z);
            clear &= in != 0;
            if (in > 0)
               found = S32(pieces[p].key), ++holders;
         }
         if (!clear)
            continue; // on a border: either side will do
         ++sampled;
         EXPECT_EQ(nearest < 0 ? 0 : 1, holders) << x << " " << z;
         EXPECT_EQ(nearest, found) << x << " " << z;
      }
   EXPECT_GT(sampled, 1000u);
   for (const Piece& piece : pieces)
      for (const Point3F& p : piece.points)
         EXPECT_NEAR(depthOn(sticks[piece.key], p.x, p.z), p.y, 1e-4f);
}

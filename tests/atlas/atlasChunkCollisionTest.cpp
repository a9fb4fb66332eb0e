// Collision against a first-generation chunk file of depth 5 written by
// AtlasMesher over a rolling field: 10,000 random rays and 1,000 random
// boxes against brute force over every resident leaf triangle (some leaves
// unloaded), the box modes of the ray cast, and the convexes' ownership.
#include "../core/consoleCapture.h"
#include "atlas/old/atlasChunkCollision.h"
#include "chunkFileTestSupport.h"
#include "collision/concretePolyList.h"
#include "console/console.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

namespace
{
// One leaf triangle in object space.
struct ChuTriangle
{
   // The leaf's column and row, 0 to 15 each.
   S32 i, j;
   // The position of the triangle's first index in the leaf's mIndices, a multiple of 3. The box
   // test matches it against a listed poly's surfaceKey.
   U32 e;
   Point3F p[3];
};

// The resident leaf triangles, by leaf.
struct ChuTriangles
{
   // The edge of one leaf in units; chuBruteForce divides by it to turn coordinates into leaf
   // numbers.
   F32 size = 0;
   std::vector<ChuTriangle> leaf[16][16];
};

// The file, written once: depth 5 over 129 x 129 samples 2 units apart,
// leaf chunks of 16 units, 16 x 16 leaves of 128 triangles.
struct ChuCollisionFile
{
   // Must stay declared before path, whose initializer reads it.
   TempDir folder;
   std::string path = folder / "terrain.chu";
   bool written = false;
   // A constructor cannot use gtest's fatal assertions, so the outcome is kept in written and the
   // fixture's SetUp asserts it.
   ChuCollisionFile()
   {
      ChuRollingField field(7, 2.0f, 0.05f);
      written = chuWriteFile(path, field, 5);
   }
};

const ChuCollisionFile& chuCollisionFile()
{
   // Built on the first call and shared by every test in the program. Each test loads its own
   // resource from it, so leaves unloaded in one test are back in the next.
   static ChuCollisionFile file;
   return file;
}

class AtlasChunkCollision : public testing::Test
{
protected:
   void SetUp() override
   {
      // A fatal failure here makes gtest skip the test body, so the tests use resource without
      // checking it again.
      ASSERT_TRUE(chuCollisionFile().written);
      resource = chuLoad(chuCollisionFile().path);
      ASSERT_TRUE(resource);
      ASSERT_TRUE(chuLoadLeaves(*resource, chuCollisionFile().path));
      size = resource->mLeafChunkSize;
      // 128 steps of 2 units make 256 units, and 16 leaves across make 16 units each. The tests'
      // fixed coordinates and random ranges depend on this size.
      ASSERT_FLOAT_EQ(16.0f, size);
   }

   // Unloads the leaves (x, y) with (x + 2y) % 4 == 0.
   void unloadSome()
   {
      // This takes 4 leaves from each row: x = 0, 4, 8, 12 where y is even and x = 2, 6, 10, 14
      // where y is odd, 64 of the 256 in all. The holes are scattered, so many rays and boxes span
      // both loaded and unloaded leaves.
      for (S32 x = 0; x < 16; ++x)
         for (S32 y = 0; y < 16; ++y)
            if ((x + 2 * y) % 4 == 0)
               resource->getLeaf(x, y)->installGeometry(nullptr);
   }

   // Every resident leaf triangle with three distinct corners.
   ChuTriangles residentTriangles() const
   {
      // The result is a snapshot: a test that unloads leaves has to call this afterwards, or brute
      // force would still see the triangles that are gone.
      ChuTriangles out;
      out.size = size;
      for (S32 i = 0; i < 16; ++i)
         for (S32 j = 0; j < 16; ++j)
         {
            const AtlasResourceInfo* info = resource->getLeaf(i, j)->getGeometry();
            if (!info)
               continue;
            // Written as e + 3 <= count because the count is unsigned: count - 3 would wrap round
            // for an empty leaf.
            for (U32 e = 0; e + 3 <= info->mIndexCount; e += 3)
            {
               ChuTriangle t{i, j, e, {}};
               for (U32 k = 0; k < 3; ++k)
               {
                  const Point3F& c = info->mColVerts[info->mIndices[e + k]];
                  // Collision vertices hold x and y as fractions of the leaf, while z is already a
                  // height. In leaf 3, c.x = 0.5 gives (3 + 0.5) * 16 = 56.
                  t.p[k].set((F32(i) + c.x) * size, (F32(j) + c.y) * size, c.z);
               }
               // A triangle without area has no normal to compare, and no segment can hit it in
               // chuSegmentHits.
               if (mCross(t.p[1] - t.p[0], t.p[2] - t.p[0]).len() > 0.0f)
                  out.leaf[i][j].push_back(t);
            }
         }
      return out;
   }

   // Owned by the fixture, but some tests reset it early to see what goes away with it.
   std::unique_ptr<AtlasResource> resource;
   F32 size = 0;
};

// The segment against a triangle in double precision; the barycentric
// coordinates must clear the edges by margin (negative: a looser triangle).
bool chuSegmentHits(const Point3F& a, const Point3F& b, const ChuTriangle& tri, double margin,
                    double& t)
{
   // Solves a + t * dir = p0 + u * e1 + v * e2 by Cramer's rule (the Möller-Trumbore method).
   // Triangles count from both sides, as the sign of det is not tested. The value of t means
   // something only when the result is true.
   auto d3 = [](const Point3F& p) { return std::array<double, 3>{p.x, p.y, p.z}; };
   auto sub = [](std::array<double, 3> u, std::array<double, 3> v)
   { return std::array<double, 3>{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
   auto cross = [](std::array<double, 3> u, std::array<double, 3> v)
   {
      return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                   u[0] * v[1] - u[1] * v[0]};
   };
   auto dot = [](std::array<double, 3> u, std::array<double, 3> v)
   { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
   // The points are widened to double before they are subtracted, so the differences carry no
   // single-precision rounding.
   const auto dir = sub(d3(b), d3(a));
   const auto e1 = sub(d3(tri.p[1]), d3(tri.p[0])), e2 = sub(d3(tri.p[2]), d3(tri.p[0]));
   const auto h = cross(dir, e2);
   const double det = dot(e1, h);
   // A determinant near zero means the segment runs parallel to the triangle's plane; dividing by
   // it would give meaningless coordinates.
   if (std::fabs(det) < 1e-12)
      return false;
   const auto s = sub(d3(a), d3(tri.p[0]));
   const double u = dot(s, h) / det;
   const auto q = cross(s, e1);
   const double v = dot(dir, q) / det;
   // With a margin of 1e-4, u and v must be at least 0.0001 and their sum at most 0.9999; with
   // -1e-4, a point just outside an edge still counts.
   if (u < margin || v < margin || u + v > 1.0 - margin)
      return false;
   t = dot(e2, q) / det;
   return t >= 0.0 && t <= 1.0;
}

// Every hit of the segment (with the margin) on the triangles of the leaves
// its extent reaches, as (t, unit normal) pairs.
std::vector<std::pair<double, Point3F>> chuBruteForce(const ChuTriangles& triangles,
                                                      const Point3F& a, const Point3F& b,
                                                      double margin)
{
   std::vector<std::pair<double, Point3F>> hits;
   // Widens the extent so that a ray along a leaf border tests the leaves on both sides.
   const F32 reach = 0.01f;
   // For x from 15.995 to 20, the lower bound is floor(15.985 / 16) = 0 and the upper is
   // floor(20.01 / 16) = 1, so both leaves are tried. A ray wholly off the terrain gives an empty
   // range: at x = -5, i0 is 0 and i1 is -1.
   const S32 i0 = std::max(0, S32(std::floor((std::min(a.x, b.x) - reach) / triangles.size)));
   const S32 i1 = std::min(15, S32(std::floor((std::max(a.x, b.x) + reach) / triangles.size)));
   const S32 j0 = std::max(0, S32(std::floor((std::min(a.y, b.y) - reach) / triangles.size)));
   const S32 j1 = std::min(15, S32(std::floor((std::max(a.y, b.y) + reach) / triangles.size)));
   for (S32 i = i0; i <= i1; ++i)
      for (S32 j = j0; j <= j1; ++j)
         for (const ChuTriangle& tri : triangles.leaf[i][j])
         {
            double t;
            if (!chuSegmentHits(a, b, tri, margin, t))
               continue;
            // The normal follows the order of the corners, so comparing it with the tracer's also
            // checks which way that one points.
            Point3F normal = mCross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]);
            normal.normalize();
            hits.push_back({t, normal});
         }
   return hits;
}

double chuNearest(const std::vector<std::pair<double, Point3F>>& hits)
{
   // Stays -1 when there are no hits; a real hit has t of at least 0, so callers test for >= 0.
   double best = -1.0;
   for (const auto& hit : hits)
      if (best < 0.0 || hit.first < best)
         best = hit.first;
   return best;
}

// A random segment: vertical, slanted, or nearly level through the heights.
std::pair<Point3F, Point3F> chuRandomRay(std::mt19937& random)
{
   // The terrain covers 0 to 256, so starts reach 10 units past each side and some rays pass
   // outside it.
   std::uniform_real_distribution<F32> across(-10.0f, 266.0f), unit(-1.0f, 1.0f);
   const U32 kind = random() % 3;
   const Point3F start(across(random), across(random),
                       kind == 0 ? 400.0f : std::uniform_real_distribution<F32>(-150.0f, 320.0f)(random));
   if (kind == 0)
      return {start, Point3F(start.x, start.y, -200.0f)};
   // The slanted kind falls at 35 degrees or more, since x and y stay within 1 against a z of -1.
   // The level kind has a z within 0.1, so it can cross many cells and meet the surface at a
   // shallow angle.
   Point3F direction(unit(random), unit(random), kind == 1 ? -1.0f : unit(random) * 0.1f);
   direction.normalize();
   const F32 length = std::uniform_real_distribution<F32>(5.0f, 80.0f)(random);
   return {start, start + direction * length};
}

// Casts rays and compares each with brute force. A ray that clearly hits
// (away from every edge) must hit as near; a ray the tracer reports must
// hit some triangle there, and its normal must be that triangle's.
void chuCompareRays(AtlasResource& resource, const ChuTriangles& triangles, U32 count,
                    U32 seed, U32& hits, U32& misses)
{
   // A fixed seed repeats the same rays on each run, so the ray number in a failure message can be
   // found again. The function adds to hits and misses without clearing them, and its fatal
   // assertions end only this function, not the calling test.
   std::mt19937 random(seed);
   // The tolerance is a fraction of the segment, not a length: on a vertical ray of 600 units it
   // allows 0.12 units.
   constexpr double tolerance = 2e-4, margin = 1e-4;
   for (U32 r = 0; r < count; ++r)
   {
      const auto [a, b] = chuRandomRay(random);
      RayInfo info;
      const bool hit = resource.castRay(a, b, &info);
      // The strict hits are a subset of the loose ones. A ray that meets only the band around an
      // edge has a loose hit but no strict one, and there the tracer may report either a hit or a
      // miss. Otherwise its t must lie between the loose and the strict nearest, give or take the
      // tolerance.
      const double strict = chuNearest(chuBruteForce(triangles, a, b, margin));
      const auto looseHits = chuBruteForce(triangles, a, b, -margin);
      const double loose = chuNearest(looseHits);
      if (strict >= 0.0)
      {
         ASSERT_TRUE(hit) << "ray " << r << " missed a hit at " << strict;
         ASSERT_LE(info.t, strict + tolerance) << "ray " << r;
      }
      if (!hit)
      {
         ++misses;
         continue;
      }
      ++hits;
      ASSERT_GE(loose, 0.0) << "ray " << r << " hit nothing at " << info.t;
      ASSERT_GE(info.t, loose - tolerance) << "ray " << r;
      bool normalFound = false;
      // All loose hits are searched, not just the nearest, because triangles sharing an edge are
      // hit at about the same t with different normals. A dot product above 0.999 allows about 2.5
      // degrees.
      for (const auto& [t, normal] : looseHits)
         normalFound = normalFound || (std::fabs(t - info.t) <= tolerance &&
                                       mDot(normal, info.normal) > 0.999f);
      ASSERT_TRUE(normalFound) << "ray " << r;
   }
}

TEST_F(AtlasChunkCollision, RaysAgreeWithBruteForceOverTheResidentLeaves)
{
   U32 hits = 0, misses = 0;
   chuCompareRays(*resource, residentTriangles(), 7000, 1, hits, misses);
   // The lower bounds keep the test from passing on rays that nearly all miss or nearly all hit.
   EXPECT_GT(hits, 2000u);
   EXPECT_GT(misses, 500u);

   // A quarter of the leaves unloaded: rays over them pass.
   unloadSome();
   U32 partHits = 0, partMisses = 0;
   // The triangles are gathered again, now without the unloaded leaves, and another seed gives
   // other rays.
   chuCompareRays(*resource, residentTriangles(), 3000, 2, partHits, partMisses);
   EXPECT_GT(partHits, 600u);
   EXPECT_GT(partMisses, 300u);
}

TEST_F(AtlasChunkCollision, RaysOverUnloadedLeavesPass)
{
   const Point3F above(8.0f, 8.0f, 400.0f), below(8.0f, 8.0f, -200.0f); // leaf (0, 0)
   RayInfo info;
   // Shows that the ray does hit while the leaf is loaded, so the later miss can only come from
   // unloading it.
   EXPECT_TRUE(resource->castRay(above, below, &info));
   resource->getLeaf(0, 0)->installGeometry(nullptr);
   RayInfo none;
   EXPECT_FALSE(resource->castRay(above, below, &none));
   // After a miss t reads 1e8, far beyond the 0 to 1 of a real hit.
   EXPECT_EQ(1e8f, none.t);
}

TEST_F(AtlasChunkCollision, BoxModesStopAtChunkAndCellBoxes)
{
   // Straight down through leaf (3, 5) and its cell (4, 4).
   const Point3F above(3.55f * size, 5.55f * size, 400.0f);
   // 3.55 and 5.55 leaf widths are 56.8 and 88.8 units. The remaining 0.55 of a leaf, times 8
   // cells, is 4.4, hence cell 4 on both axes.
   const Point3F below(3.55f * size, 5.55f * size, -200.0f);
   const AtlasResourceEntry* leaf = resource->getLeaf(3, 5);
   const AtlasResourceInfo::Node& cell = leaf->getGeometry()->getNode(3, 4, 4);
   struct Case
   {
      const char* variable;
      F32 top;
   };
   const Case cases[] = {
       {"$AtlasInstance::collideChunkBoxes", leaf->mBox.maxExtents.z},
       {"$AtlasInstance::collideGeomBoxes", F32(cell.maxHeight) * resource->mVerticalScale},
   };
   for (const Case& c : cases)
   {
      // Console variables outlast the test, so each mode is switched off right after its cast; the
      // check between them is non-fatal so that the reset still runs.
      Con::setBoolVariable(c.variable, true);
      RayInfo info;
      EXPECT_TRUE(resource->castRay(above, below, &info)) << c.variable;
      Con::setBoolVariable(c.variable, false);
      // The ray falls 600 units from 400, so a box top at 100 would be met at t = 300 / 600 = 0.5.
      EXPECT_NEAR((400.0f - c.top) / 600.0f, info.t, 1e-5f) << c.variable;
      EXPECT_FLOAT_EQ(1.0f, info.normal.z) << c.variable;
      RayInfo triangles;
      EXPECT_TRUE(resource->castRay(above, below, &triangles));
      // The triangles lie inside the box, so the plain cast cannot hit before the box mode does.
      EXPECT_GE(triangles.t, info.t) << c.variable;
   }
}

// The triangles a poly list received, by (leaf x, leaf y, index position).
std::set<std::tuple<S32, S32, U32>> chuListedTriangles(const ConcretePolyList& list, F32 size)
{
   std::set<std::tuple<S32, S32, U32>> out;
   for (const PolyListPoly& poly : list.mPolyList)
   {
      // Corners can lie on a border shared by two leaves, but the centre lies inside the
      // triangle's own leaf, so rounding it down names the right one.
      Point3F centre(0, 0, 0);
      for (U32 k = 0; k < poly.vertexCount; ++k)
         centre += list.mVertexList[list.mIndexList[poly.vertexStart + k]];
      centre *= 1.0f / F32(poly.vertexCount);
      out.insert({S32(std::floor(centre.x / size)), S32(std::floor(centre.y / size)),
                  poly.surfaceKey});
   }
   return out;
}

TEST_F(AtlasChunkCollision, BoxesFindEveryTriangleTheyTouch)
{
   // Has to come before the snapshot on the next line.
   unloadSome();
   const ChuTriangles triangles = residentTriangles();
   std::mt19937 random(3);
   std::uniform_real_distribution<F32> across(-10.0f, 266.0f), high(-150.0f, 300.0f);
   std::uniform_real_distribution<F32> half(0.5f, 12.0f), deep(1.0f, 60.0f);
   const F32 reach = size / 8.0f + 0.01f; // one collision cell
   U32 found = 0, empty = 0;
   for (U32 b = 0; b < 1000; ++b)
   {
      const Point3F centre(across(random), across(random), high(random));
      const Point3F extent(half(random), half(random), deep(random));
      const Box3F box(centre - extent, centre + extent);
      ConcretePolyList list;
      const bool any = resource->collideBox(box, nullptr, &list);
      EXPECT_EQ(any, !list.mPolyList.empty()) << "box " << b;
      const auto listed = chuListedTriangles(list, size);
      found += U32(listed.size());
      empty += listed.empty();
      std::set<std::tuple<S32, S32, U32>> touching;
      // Clamping makes a box outside the terrain look at the border leaves instead of none: -10
      // gives leaf -1, raised to 0. The overlap test then rejects what the box does not touch.
      auto leafOf = [&](F32 v) { return std::clamp(S32(std::floor(v / size)), 0, 15); };
      for (S32 i = leafOf(box.minExtents.x - 0.01f); i <= leafOf(box.maxExtents.x + 0.01f); ++i)
         for (S32 j = leafOf(box.minExtents.y - 0.01f); j <= leafOf(box.maxExtents.y + 0.01f); ++j)
            for (const ChuTriangle& tri : triangles.leaf[i][j])
               if (boxOverlapsTriangle(box.minExtents, box.maxExtents, tri.p[0], tri.p[1],
                                       tri.p[2]))
                  touching.insert({tri.i, tri.j, tri.e});
      // The two checks differ in strictness: each touched triangle must be listed, but the list
      // may also hold neighbours, which the next loop limits to one cell, 2 units plus 0.01.
      for (const auto& key : touching)
         ASSERT_TRUE(listed.count(key)) << "box " << b << " missed leaf (" << std::get<0>(key)
                                        << ", " << std::get<1>(key) << ") triangle "
                                        << std::get<2>(key);
      // What was listed lies in a resident leaf within a cell of the box.
      for (const auto& [i, j, e] : listed)
      {
         ASSERT_TRUE(i >= 0 && i < 16 && j >= 0 && j < 16) << "box " << b;
         const std::vector<ChuTriangle>& leaf = triangles.leaf[i][j];
         // An unloaded leaf has an empty vector here, so a triangle listed from one fails the
         // assertion below.
         const auto it = std::find_if(leaf.begin(), leaf.end(),
                                      [e = e](const ChuTriangle& t) { return t.e == e; });
         ASSERT_NE(leaf.end(), it) << "box " << b;
         const F32 x0 = std::min({it->p[0].x, it->p[1].x, it->p[2].x});
         const F32 x1 = std::max({it->p[0].x, it->p[1].x, it->p[2].x});
         const F32 y0 = std::min({it->p[0].y, it->p[1].y, it->p[2].y});
         const F32 y1 = std::max({it->p[0].y, it->p[1].y, it->p[2].y});
         // Only x and y are compared; a listed triangle may lie above or below the box.
         EXPECT_TRUE(x1 >= box.minExtents.x - reach && x0 <= box.maxExtents.x + reach &&
                     y1 >= box.minExtents.y - reach && y0 <= box.maxExtents.y + reach)
             << "box " << b;
      }
   }
   EXPECT_GT(found, 5000u);
   EXPECT_GT(empty, 50u);
}

TEST_F(AtlasChunkCollision, ConvexesComeOncePerTriangleAndGoWithTheirChunk)
{
   // Spans leaves 2 and 3 on both axes (40 / 16 = 2.5, 60 / 16 = 3.75, 52 / 16 = 3.25), so
   // convexes come from four chunks.
   const Box3F box(Point3F(40.0f, 40.0f, -150.0f), Point3F(60.0f, 52.0f, 300.0f));
   ConcretePolyList list;
   resource->collideBox(box, nullptr, &list);
   const size_t expected = chuListedTriangles(list, size).size();
   ASSERT_GT(expected, 20u);
   Convex query;
   auto workingCount = [&query]
   {
      U32 n = 0;
      // The working list is a ring whose head holds no convex, so the walk starts after the head
      // and ends on returning to it.
      WorkingListEntry* head = query.getWorkingList();
      for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
         n += e->mConvex->getType() == AtlasChunkConvex::Type;
      return n;
   };
   // The second round repeats the query with the list already filled; the count must not grow.
   for (U32 round = 0; round < 2; ++round)
   {
      EXPECT_TRUE(resource->collideBox(box, &query, nullptr));
      EXPECT_EQ(expected, workingCount()) << "round " << round;
   }
   // Each convex is its triangle extruded: the apex two units below the
   // centre, along the normal.
   WorkingListEntry* first = query.getWorkingList()->wLink.next;
   const auto* convex = static_cast<const AtlasChunkConvex*>(first->mConvex);
   const Point3F centre = (convex->mPoint[0] + convex->mPoint[1] + convex->mPoint[2]) / 3.0f;
   EXPECT_NEAR(2.0f, (centre - convex->mApex).len(), 1e-4f);
   EXPECT_TRUE(convex->mBox.isContained(convex->mApex));
   // Unloading the chunks deletes their convexes off the working list.
   resource.reset();
   // The query outlives the resource here, so an entry left behind would point to a deleted
   // convex.
   EXPECT_EQ(0u, workingCount());
}

TEST_F(AtlasChunkCollision, AnObjectsQueriesCarryWorldBoxesIntoItsSpace)
{
   SceneObject object;
   const Point3F offset(1000.0f, -500.0f, 20.0f);
   MatrixF place;
   // The placement only moves the object, so the world box is the local one plus the offset and
   // both describe the same region.
   place.setPosition(offset);
   object.setTransform(place);
   const Box3F local(Point3F(40.0f, 40.0f, -150.0f), Point3F(60.0f, 52.0f, 300.0f));
   const Box3F world(local.minExtents + offset, local.maxExtents + offset);

   ConcretePolyList direct, placed;
   resource->collideBox(local, nullptr, &direct);
   EXPECT_TRUE(resource->buildPolyList(&object, &placed, world));
   ASSERT_EQ(direct.mPolyList.size(), placed.mPolyList.size());
   ASSERT_EQ(direct.mVertexList.size(), placed.mVertexList.size());
   // Compares vertices by index, so both queries must also list them in the same order. The slack
   // covers single-precision rounding at coordinates around 1000.
   for (size_t k = 0; k < direct.mVertexList.size(); ++k)
      EXPECT_LT((direct.mVertexList[k] + offset - placed.mVertexList[k]).len(), 1e-3f) << k;
   for (const PolyListPoly& poly : placed.mPolyList)
      EXPECT_EQ(&object, poly.object);

   Convex query;
   resource->buildConvex(&object, world, &query);
   U32 convexes = 0;
   WorkingListEntry* head = query.getWorkingList();
   for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next, ++convexes)
      EXPECT_EQ(&object, e->mConvex->getObject());
   // One convex for each triangle the direct query listed.
   EXPECT_EQ(chuListedTriangles(direct, size).size(), convexes);

   // Rays name the object the query was made for.
   setCurrentAtlasInstance(&object);
   RayInfo info;
   // The ray is given in the object's own space: (50, 50) is on the terrain, though the object
   // stands at (1000, -500).
   EXPECT_TRUE(resource->castRay(Point3F(50, 50, 400), Point3F(50, 50, -200), &info));
   // The setting is global and object is local to this test, so it is cleared before object goes
   // out of scope.
   setCurrentAtlasInstance(nullptr);
   EXPECT_EQ(&object, info.object);
   // The convexes refer to object, so they are released while it still exists; the fixture's own
   // cleanup would come after the locals are gone.
   resource.reset();
}
} // namespace

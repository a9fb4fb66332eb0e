// Chunk collision: the segment-triangle test, the grid and height tree built
// from a chunk's triangles, 2,000 rays through the tracer against the brute
// force of tests/fixtures/atlas/collisionReference.py, and the box queries
// in polygon and convex mode.
#include "atlas/resource/atlasCollision.h"
#include "atlas/resource/atlasGeomChunk.h"

#include "../core/consoleCapture.h"
#include "atlasPayTestSupport.h"
#include "collision/concretePolyList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
TEST(AtlasCastRayTriangle, HitsAndMissesAsTheSegmentMeetsTheTriangle)
{
   const Point3F p(0, 0, 0), q(10, 0, 0), r(0, 10, 0);
   struct Case
   {
      const char* what;
      Point3F start, direction;
      bool hit;
      F32 t, u, v;
   };
   const Case cases[] = {
       {"inside", {2, 3, 5}, {0, 0, -10}, true, 0.5f, 0.2f, 0.3f},
       {"on an edge", {5, 0, 4}, {0, 0, -8}, true, 0.5f, 0.5f, 0.0f},
       {"from below (back face)", {2, 2, -1}, {0, 0, 4}, true, 0.25f, 0.2f, 0.2f},
       {"outside the triangle", {8, 8, 5}, {0, 0, -10}, false, 0, 0, 0},
       {"t beyond the end", {2, 3, 5}, {0, 0, -4}, false, 0, 0, 0},
       {"t before the start", {2, 3, -1}, {0, 0, -4}, false, 0, 0, 0},
       {"parallel", {2, 3, 0}, {5, 1, 0}, false, 0, 0, 0},
   };
   for (const Case& c : cases)
   {
      F32 t = -1;
      Point2F b;
      EXPECT_EQ(c.hit, castRayTriangle(c.start, c.direction, p, q, r, t, b)) << c.what;
      if (!c.hit)
         continue;
      EXPECT_NEAR(c.t, t, 1e-6) << c.what;
      EXPECT_NEAR(c.u, b.x, 1e-6) << c.what;
      EXPECT_NEAR(c.v, b.y, 1e-6) << c.what;
   }
}

TEST(AtlasBoxOverlapsTriangle, TakesTheBoxAsMinimumAndMaximum)
{
   const Point3F a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
   EXPECT_TRUE(boxOverlapsTriangle({1, 1, -1}, {2, 2, 1}, a, b, c));
   EXPECT_FALSE(boxOverlapsTriangle({3, 3, -1}, {4, 4, 1}, a, b, c)); // past the hypotenuse
   EXPECT_FALSE(boxOverlapsTriangle({1, 1, 0.5f}, {2, 2, 1}, a, b, c)); // above
}

// A chunk from vertex positions and triangles (texture coordinates from x, y).
struct ChunkBuilder
{
   explicit ChunkBuilder(AtlasGeomChunk& c) : chunk(c) {}
   AtlasGeomChunk& chunk;
   void vertex(F32 x, F32 y, F32 z, F32 u = 0, F32 v = 0)
   {
      AtlasGeomChunk::Vertex vert{};
      vert.point.set(x, y, z);
      vert.normal.set(0, 0, 1);
      vert.texCoord.set(u, v);
      chunk.mVert.push_back(vert);
      if (chunk.mVert.size() == 1)
         chunk.mBounds = Box3F(vert.point, vert.point);
      chunk.mBounds.extend(vert.point);
   }
   void triangle(U16 a, U16 b, U16 c) { chunk.mIndex.insert(chunk.mIndex.end(), {a, b, c}); }
};

// The offsets listed by cell (x, y).
std::vector<U16> cellList(const AtlasGeomChunk& chunk, U32 x, U32 y)
{
   std::vector<U16> list;
   for (U32 i = chunk.mColCellOffsets[x * chunk.getCellsPerSide() + y];
        chunk.mColCellLists[i] != AtlasGeomChunk::ListEnd; ++i)
      list.push_back(chunk.mColCellLists[i]);
   return list;
}

// Over 0..8 x 0..8, depth 2 (2 x 2 cells of 4 x 4): a long triangle across
// cells (0, 0) and (1, 0), a small one in cell (1, 1) at height 5, a
// degenerate one and an excluded one covering everything.
class AtlasChunkCollisionTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ChunkBuilder b(chunk);
      b.vertex(0, 0, 0), b.vertex(8, 0, 0), b.vertex(0, 1, 1);             // 0-2 long
      b.vertex(5, 5, 5), b.vertex(7, 5, 5), b.vertex(5, 7, 6);             // 3-5 small
      b.vertex(0, 0, 9), b.vertex(8, 0, 9), b.vertex(0, 8, 9), b.vertex(8, 8, 9); // 6-9
      b.triangle(0, 1, 2);  // offset 0
      b.triangle(3, 4, 5);  // offset 3
      b.triangle(3, 3, 4);  // offset 6: degenerate
      b.triangle(6, 7, 9);  // offset 9: excluded
      chunk.mExcludedIndexCount = 3;
      chunk.mColTreeDepth = 2;
      ASSERT_TRUE(chunk.generateCollision());
   }
   AtlasGeomChunk chunk;
};

TEST_F(AtlasChunkCollisionTest, CellsListTheirTrianglesAndTheTreeTheirHeights)
{
   EXPECT_EQ(std::vector<U16>({0}), cellList(chunk, 0, 0));
   EXPECT_EQ(std::vector<U16>({0}), cellList(chunk, 1, 0));
   EXPECT_EQ(std::vector<U16>{}, cellList(chunk, 0, 1));
   EXPECT_EQ(std::vector<U16>({3}), cellList(chunk, 1, 1));
   // Lists in table order, each ended.
   EXPECT_EQ(std::vector<U16>({0, 0xFFFF, 0xFFFF, 0, 0xFFFF, 3, 0xFFFF}), chunk.mColCellLists);
   EXPECT_EQ(5u, chunk.mColTree.size());
   EXPECT_EQ(0.0f, chunk.getNode(1, 1, 0).minZ);
   EXPECT_EQ(1.0f, chunk.getNode(1, 1, 0).maxZ);
   EXPECT_EQ(5.0f, chunk.getNode(1, 1, 1).minZ);
   EXPECT_EQ(6.0f, chunk.getNode(1, 1, 1).maxZ);
   // An empty cell keeps its inverted range; the root spans the others.
   EXPECT_GT(chunk.getNode(1, 0, 1).minZ, chunk.getNode(1, 0, 1).maxZ);
   EXPECT_EQ(0.0f, chunk.getNode(0, 0, 0).minZ);
   EXPECT_EQ(6.0f, chunk.getNode(0, 0, 0).maxZ);
}

TEST_F(AtlasChunkCollisionTest, ABoxQueryReturnsATriangleInTwoCellsOnce)
{
   ConcretePolyList list;
   EXPECT_TRUE(chunk.buildCollisionInfo(Box3F(0, 0, -1, 8, 8, 10), nullptr, &list, nullptr));
   ASSERT_EQ(2u, list.mPolyList.size());
   EXPECT_EQ(0u, list.mPolyList[0].surfaceKey);
   EXPECT_EQ(3u, list.mPolyList[1].surfaceKey);
   EXPECT_EQ(6u, list.mVertexList.size()); // each corner added once
   // A box above the chunk's heights walks nothing.
   ConcretePolyList above;
   EXPECT_FALSE(chunk.buildCollisionInfo(Box3F(0, 0, 7, 8, 8, 10), nullptr, &above, nullptr));
   EXPECT_TRUE(above.mPolyList.empty());
   // A box in the empty cell finds nothing.
   ConcretePolyList empty;
   EXPECT_FALSE(chunk.buildCollisionInfo(Box3F(1, 5, -1, 3, 7, 10), nullptr, &empty, nullptr));
}

TEST_F(AtlasChunkCollisionTest, TwoConvexQueriesMakeOneConvex)
{
   Convex mover;
   const Box3F box(4.5f, 4.5f, 0, 7.5f, 7.5f, 10);
   EXPECT_TRUE(chunk.buildCollisionInfo(box, &mover, nullptr, nullptr));
   EXPECT_TRUE(chunk.buildCollisionInfo(box, &mover, nullptr, nullptr));
   U32 convexes = 0;
   for (Convex* c = chunk.mConvexList.getNext(); c != &chunk.mConvexList; c = c->getNext())
      ++convexes;
   ASSERT_EQ(1u, convexes);
   AtlasConvex* convex = static_cast<AtlasConvex*>(chunk.mConvexList.getNext());
   EXPECT_EQ(AtlasConvex::Type, convex->getType());
   EXPECT_EQ(3u, convex->mTriangleOffset);
   // The apex lies two units below the centre along the normal.
   const Point3F centre = (convex->mPoint[0] + convex->mPoint[1] + convex->mPoint[2]) * (1.0f / 3);
   EXPECT_NEAR(2.0f, (centre - convex->mApex).len(), 1e-4);
   EXPECT_NEAR(1.0f, convex->mNormal.len(), 1e-5);
   // The support point along the normal's opposite is the apex.
   EXPECT_EQ(convex->mApex, convex->support(-convex->mNormal));
   EXPECT_EQ(convex->mPoint[1], convex->support(Point3F(1, 0, 0)));
   ConvexFeature feature;
   convex->getFeatures(MatrixF(), Point3F(0, 0, 1), &feature);
   EXPECT_EQ(4u, feature.mVertexList.size());
   EXPECT_EQ(6u, feature.mEdgeList.size());
   EXPECT_EQ(4u, feature.mFaceList.size());
   // Once the mover lets go, the next query collects the convex.
   while (mover.getWorkingList()->wLink.next != mover.getWorkingList())
      WorkingListEntry::free(mover.getWorkingList()->wLink.next);
   Convex other;
   chunk.buildCollisionInfo(Box3F(0, 0, -1, 1, 1, 1), &other, nullptr, nullptr);
   convexes = 0;
   for (Convex* c = chunk.mConvexList.getNext(); c != &chunk.mConvexList; c = c->getNext())
      convexes += static_cast<AtlasConvex*>(c)->mTriangleOffset == 3;
   EXPECT_EQ(0u, convexes);
}

TEST_F(AtlasChunkCollisionTest, RaysHitTheNearestListedTriangleWithItsNormalAndTexture)
{
   AtlasGeomChunkTracer tracer(&chunk);
   RayInfo info;
   // Straight down onto the small triangle: the excluded roof at 9 is not there.
   ASSERT_TRUE(tracer.cast(Point3F(5.5f, 5.5f, 20), Point3F(5.5f, 5.5f, -20), &info));
   EXPECT_EQ(3, info.face);
   EXPECT_NEAR((20.0f - 5.25f) / 40.0f, info.t, 1e-5);
   // normalise((p2 - p0) x (p1 - p0)) for (5,5,5), (7,5,5), (5,7,6).
   Point3F n = mCross(Point3F(0, 2, 1), Point3F(2, 0, 0));
   n.normalize();
   EXPECT_NEAR(n.x, info.normal.x, 1e-5);
   EXPECT_NEAR(n.y, info.normal.y, 1e-5);
   EXPECT_NEAR(n.z, info.normal.z, 1e-5);
   EXPECT_FALSE(tracer.cast(Point3F(2, 6, 20), Point3F(2, 6, -20), &info));

   // The texture coordinate is the barycentric blend of the corners'.
   AtlasGeomChunk textured;
   ChunkBuilder t(textured);
   t.vertex(0, 0, 0, 0, 0), t.vertex(8, 0, 0, 1, 0), t.vertex(0, 8, 0, 0, 1);
   t.triangle(0, 1, 2);
   textured.mColTreeDepth = 1;
   ASSERT_TRUE(textured.generateCollision());
   AtlasGeomChunkTracer flat(&textured);
   ASSERT_TRUE(flat.cast(Point3F(2, 4, 1), Point3F(2, 4, -1), &info));
   EXPECT_NEAR(0.25f, flat.getHitTexCoord().x, 1e-5);
   EXPECT_NEAR(0.5f, flat.getHitTexCoord().y, 1e-5);

   // Debug box mode: the ray stops at the top of the cell's height range.
   Con::setIntVariable("$AtlasInstance2::rayCollisionDebugLevel", 1);
   const bool boxHit = tracer.cast(Point3F(5.5f, 5.5f, 20), Point3F(5.5f, 5.5f, -20), &info);
   Con::setIntVariable("$AtlasInstance2::rayCollisionDebugLevel", 0);
   ASSERT_TRUE(boxHit);
   EXPECT_NEAR((20.0f - 6.0f) / 40.0f, info.t, 1e-5);
   EXPECT_EQ(Point3F(0, 0, 1), info.normal);

   AtlasGeomChunk bare;
   AtlasGeomChunkTracer none(&bare);
   EXPECT_FALSE(none.cast(Point3F(5.5f, 5.5f, 20), Point3F(5.5f, 5.5f, -20), &info));
}

// 2,000 random segments over a generated 33 x 33 chunk.
TEST(AtlasChunkRays, TheTracerAgreesWithABruteForceReference)
{
   const std::string path = ::testing::TempDir() + "atlasCollisionReference.txt";
   const std::string command = std::string("python3 ") + THAUM_FIXTURES +
                               "/atlas/collisionReference.py " + path;
   ASSERT_EQ(0, runCommand(command));
   std::ifstream in(path);
   ASSERT_TRUE(in.good());
   AtlasGeomChunk chunk;
   ChunkBuilder b(chunk);
   struct Ray
   {
      Point3F start, end;
      int hit, offset;
      F32 t;
      int edge;
   };
   std::vector<Ray> rays;
   std::string line;
   while (std::getline(in, line))
   {
      std::istringstream words(line);
      char kind;
      words >> kind;
      if (kind == 'V')
      {
         F32 x, y, z, u, v;
         words >> x >> y >> z >> u >> v;
         b.vertex(x, y, z, u, v);
      }
      else if (kind == 'T')
      {
         U32 i0, i1, i2;
         words >> i0 >> i1 >> i2;
         b.triangle(U16(i0), U16(i1), U16(i2));
      }
      else if (kind == 'E')
         words >> b.chunk.mExcludedIndexCount;
      else
      {
         Ray r;
         words >> r.start.x >> r.start.y >> r.start.z >> r.end.x >> r.end.y >> r.end.z >> r.hit >>
             r.offset >> r.t >> r.edge;
         rays.push_back(r);
      }
   }
   ASSERT_EQ(2000u, rays.size());
   chunk.mColTreeDepth = 4;
   ASSERT_TRUE(chunk.generateCollision());
   // Degenerate and excluded triangles are in no list.
   const U16 degenerate = U16(32 * 32 * 2 * 3);
   for (U16 entry : chunk.mColCellLists)
      EXPECT_LT(entry == 0xFFFF ? 0 : entry, degenerate);

   AtlasGeomChunkTracer tracer(&chunk);
   U32 hits = 0, wrongHit = 0, wrongTriangle = 0, wrongT = 0;
   for (const Ray& r : rays)
   {
      RayInfo info;
      const bool hit = tracer.cast(r.start, r.end, &info);
      hits += hit;
      if (hit != bool(r.hit))
      {
         ++wrongHit;
         continue;
      }
      if (!hit)
         continue;
      if (info.face != r.offset && !r.edge)
         ++wrongTriangle;
      if (std::fabs(info.t - r.t) > 1e-4f)
         ++wrongT;
   }
   EXPECT_GT(hits, 1000u);
   EXPECT_EQ(0u, wrongHit);
   EXPECT_EQ(0u, wrongTriangle);
   EXPECT_EQ(0u, wrongT);
   std::remove(path.c_str());
}
} // namespace

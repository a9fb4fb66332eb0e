// Terrain drawing without a device: the triangles a frame emits over the
// repetitions in view leave no crack between chunks of different detail,
// leave holes out only in the first repetition, and follow the error
// setting (below 0.001 every uneven chunk is at full detail while a flat
// one stays at level 2).
#include "terrainTestSupport.h"

#include "terrain/terrRender.h"

#include <map>
#include <set>
#include <tuple>

namespace
{
class TerrainRenderTest : public TerrainWorld
{
protected:
   void TearDown() override
   {
      Con::setFloatVariable("$pref::Terrain::screenError", 4.0f);
      TerrainWorld::TearDown();
   }

   // A view from camera that sees everything within far.
   static TerrainRender::View allAround(const Point3F& camera, F32 far, F32 errorScale)
   {
      TerrainRender::View view;
      view.camera = camera;
      for (PlaneF& plane : view.planes)
         plane = PlaneF(0, 0, 1, 1e9f);
      view.farDistance = far;
      view.errorScale = errorScale;
      return view;
   }
};

using Edge = std::pair<std::tuple<F32, F32, F32>, std::tuple<F32, F32, F32>>;

Edge edgeOf(const Point3F& a, const Point3F& b)
{
   auto ta = std::make_tuple(a.x, a.y, a.z), tb = std::make_tuple(b.x, b.y, b.z);
   return ta < tb ? Edge{ta, tb} : Edge{tb, ta};
}

TEST_F(TerrainRenderTest, ChunksOfDifferentDetailShareTheirEdgePoints)
{
   TerrainBlock* block = makeBlock(install("hills.ter"));
   ASSERT_TRUE(block);
   TerrainRender::FrameMesh mesh;
   // Low over the hills: near chunks at full detail, far ones coarse.
   TerrainRender::renderBlock(block, allAround(Point3F(100, 130, 320), 1500, 0.01f), &mesh);
   ASSERT_GT(mesh.chunks.size(), 1000u);
   std::set<std::pair<S32, S32>> drawn;
   std::map<S32, U32> levels;
   for (const auto& chunk : mesh.chunks)
   {
      drawn.insert({chunk.x >> 2, chunk.y >> 2});
      ++levels[chunk.level];
   }
   EXPECT_EQ(drawn.size(), mesh.chunks.size()) << "a chunk drawn twice";
   EXPECT_EQ(4u, levels.size()) << "every detail level in view";

   std::map<Edge, U32> uses;
   for (U32 i = 0; i < U32(mesh.triangles.size()); i += 3)
      for (S32 k = 0; k < 3; ++k)
         ++uses[edgeOf(mesh.triangles[i + k], mesh.triangles[i + (k + 1) % 3])];
   // An edge of one triangle only lies on the border of what was drawn: a
   // chunk side whose neighbour is not drawn. Anything else is a crack.
   const F32 chunkSize = 4 * 8;
   U32 cracks = 0;
   for (const auto& [edge, count] : uses)
   {
      ASSERT_LE(count, 2u);
      if (count == 2)
         continue;
      const F32 ax = std::get<0>(edge.first), ay = std::get<1>(edge.first);
      const F32 bx = std::get<0>(edge.second), by = std::get<1>(edge.second);
      bool border = false;
      if (ax == bx && std::fmod(ax, chunkSize) == 0)
      {
         const S32 cy = S32(std::floor((ay + by) * 0.5f / chunkSize)), cx = S32(ax / chunkSize);
         border = !drawn.count({cx, cy}) || !drawn.count({cx - 1, cy});
      }
      if (ay == by && std::fmod(ay, chunkSize) == 0)
      {
         const S32 cx = S32(std::floor((ax + bx) * 0.5f / chunkSize)), cy = S32(ay / chunkSize);
         border = border || !drawn.count({cx, cy}) || !drawn.count({cx, cy - 1});
      }
      cracks += !border;
   }
   EXPECT_EQ(0u, cracks);
}

TEST_F(TerrainRenderTest, BelowTheSmallestErrorFlatChunksStayCoarseAndOthersFull)
{
   // Flat on the left half, sloped on the right.
   TerrainFile file;
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         file.mHeightMap[TerrainGrid::index(x, y)] = U16(x < 128 ? 3200 : 3200 + (x * x * 7) % 900);
   ASSERT_TRUE(file.writeFile("game/terrains/half.ter"));
   TerrainBlock* block = makeBlock("game/terrains/half.ter");
   ASSERT_TRUE(block);
   Con::setFloatVariable("$pref::Terrain::screenError", 0.0005f);
   TerrainRender::FrameMesh mesh;
   TerrainRender::renderBlock(block, allAround(Point3F(1024, 1024, 500), 900, 0.01f), &mesh);
   ASSERT_GT(mesh.chunks.size(), 100u);
   U32 flat = 0, sloped = 0;
   for (const auto& chunk : mesh.chunks)
   {
      const S32 x = chunk.x & TerrainGrid::Mask;
      if (x < 124)
      {
         ++flat;
         EXPECT_EQ(2, chunk.level) << chunk.x << " " << chunk.y;
      }
      else if (x >= 132)
      {
         ++sloped;
         EXPECT_EQ(-1, chunk.level) << chunk.x << " " << chunk.y;
      }
   }
   EXPECT_GT(flat, 50u);
   EXPECT_GT(sloped, 50u);
}

TEST_F(TerrainRenderTest, HolesAreLeftOutOnlyInTheFirstRepetition)
{
   // Squares 40-47 of row 10 are holes.
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, "emptySquares = \"526888\";");
   ASSERT_TRUE(block);
   Con::setFloatVariable("$pref::Terrain::screenError", 0.0005f);
   TerrainRender::FrameMesh mesh;
   TerrainRender::renderBlock(block, allAround(Point3F(339, 90, 400), 2600, 0.01f), &mesh);
   // Triangles over the middle of square (42, 10) and of its copies.
   auto covering = [&](F32 x, F32 y) {
      U32 count = 0;
      for (U32 i = 0; i < U32(mesh.triangles.size()); i += 3)
      {
         const Point3F* t = &mesh.triangles[i];
         const F32 d1 = (x - t[1].x) * (t[0].y - t[1].y) - (t[0].x - t[1].x) * (y - t[1].y);
         const F32 d2 = (x - t[2].x) * (t[1].y - t[2].y) - (t[1].x - t[2].x) * (y - t[2].y);
         const F32 d3 = (x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (y - t[0].y);
         count += (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
      }
      return count;
   };
   EXPECT_EQ(0u, covering(42 * 8 + 3.1f, 10 * 8 + 4.3f));
   EXPECT_EQ(1u, covering(42 * 8 + 3.1f + 2048, 10 * 8 + 4.3f));
   EXPECT_EQ(1u, covering(42 * 8 + 3.1f - 2048, 10 * 8 + 4.3f));
   EXPECT_EQ(1u, covering(50 * 8 + 3.1f, 10 * 8 + 4.3f));
}

TEST_F(TerrainRenderTest, OnlyChunksWithinTheFarDistanceAreDrawn)
{
   TerrainBlock* block = makeBlock(install("hills.ter"));
   ASSERT_TRUE(block);
   const Point3F camera(-300, 700, 450);
   TerrainRender::FrameMesh mesh;
   TerrainRender::renderBlock(block, allAround(camera, 400, 0.01f), &mesh);
   ASSERT_GT(mesh.chunks.size(), 10u);
   for (const auto& chunk : mesh.chunks)
   {
      const F32 x0 = chunk.x * 8.0f, y0 = chunk.y * 8.0f;
      const F32 dx = std::max({x0 - camera.x, camera.x - (x0 + 32), 0.0f});
      const F32 dy = std::max({y0 - camera.y, camera.y - (y0 + 32), 0.0f});
      EXPECT_LT(std::sqrt(dx * dx + dy * dy), 400.0f) << chunk.x << " " << chunk.y;
   }
   // The far distance crosses the repetition to the left.
   EXPECT_TRUE(std::any_of(mesh.chunks.begin(), mesh.chunks.end(),
                           [](const auto& chunk) { return chunk.x < 0; }));
}

// The commander map draws each visible level-6 square whole: four triangles
// around the centre of every 8 x 8 cell, at the true heights of the corners
// and centres, covering the square once.
TEST_F(TerrainRenderTest, TheCommanderMapDrawsCoarseSquaresAtTheTrueHeights)
{
   TerrainBlock* block = makeBlock(install("hills.ter"));
   ASSERT_TRUE(block);
   const TerrainFile* file = block->getFile();
   Con::setBoolVariable("$inCommanderMap", true);
   TerrainRender::FrameMesh mesh;
   TerrainRender::renderBlock(block, allAround(Point3F(1024, 1024, 500), 600, 0.01f), &mesh);
   Con::setBoolVariable("$inCommanderMap", false);
   ASSERT_GT(mesh.chunks.size(), 4u);
   for (const auto& chunk : mesh.chunks)
   {
      EXPECT_EQ(6, chunk.level);
      EXPECT_EQ(0, chunk.x & 63);
      EXPECT_EQ(0, chunk.y & 63);
   }
   ASSERT_EQ(mesh.chunks.size() * 256 * 3, mesh.triangles.size());
   F64 area = 0;
   for (U32 i = 0; i < U32(mesh.triangles.size()); i += 3)
   {
      const Point3F* t = &mesh.triangles[i];
      // Counter-clockwise seen from above, first point at a cell's centre.
      const F64 twice = F64(t[1].x - t[0].x) * (t[2].y - t[0].y) - F64(t[2].x - t[0].x) * (t[1].y - t[0].y);
      EXPECT_GT(twice, 0.0);
      area += twice / 2;
      const S32 cx = S32(t[0].x / 8), cy = S32(t[0].y / 8);
      EXPECT_EQ(4, cx & 7);
      EXPECT_EQ(4, cy & 7);
      for (S32 k = 0; k < 3; ++k)
      {
         const S32 gx = S32(t[k].x / 8), gy = S32(t[k].y / 8);
         ASSERT_EQ(F32(gx * 8), t[k].x);
         EXPECT_FLOAT_EQ(file->getHeight(gx, gy) / 32.0f, t[k].z) << gx << " " << gy;
      }
   }
   EXPECT_DOUBLE_EQ(F64(mesh.chunks.size()) * 512.0 * 512.0, area);
}
} // namespace

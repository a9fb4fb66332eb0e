// The streamed terrain object's per-frame work and its rays, over the
// generated test terrain (tools/makeAtlasTerrain.py: 256 x 256 units, a
// depth-3 geometry TOC, a 1024-texel colour image in 128-texel tiles) with
// a 512-texel clip map on the OpenGL device (llvmpipe headless):
// - BM_AtlasFlyover: a camera with a 1024 x 768 view (90 degrees across)
//   flies 300 frames over the terrain; each frame the level of detail is
//   updated (clearSplitFlags, updateLod) and the clip map recentred under
//   the camera (a ray straight down for the texture coordinate, then
//   AtlasClipMap::recenter, whose new texels are written into the level
//   textures), as AtlasInstance2::renderObject does. Goal: under 2 ms a
//   frame.
// - BM_AtlasVerticalRays: castRay straight down at random points through
//   the geometry TOC with every leaf resident, as units standing on the
//   ground do every tick. Goal: 250,000 rays a second.
// Build with -DTHAUM_BENCH=ON; run SDL_VIDEODRIVER=offscreen
// build/bench/thaumarchs_bench --benchmark_filter=Atlas.
#include "benchGL.h"
#include "benchSummary.h"

#include "atlas/core/atlasFile.h"
#include "atlas/runtime/atlasClipMap.h"
#include "atlas/runtime/atlasClipMapUniqueCache.h"
#include "atlas/runtime/atlasInstanceTOC.h"
#include "console/console.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr U32 Frames = 300;

double processorSeconds()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A camera at the position looking along forward, its x axis level.
MatrixF cameraMatrix(const Point3F& position, const Point3F& forward)
{
   Point3F y = forward;
   y.normalize();
   Point3F x = mCross(y, Point3F(0, 0, 1));
   if (x.lenSquared() < 1e-6f)
      x.set(1, 0, 0);
   x.normalize();
   const Point3F z = mCross(x, y);
   MatrixF m;
   const Point3F axes[3] = {x, y, z};
   for (U32 column = 0; column < 3; ++column)
      for (U32 row = 0; row < 3; ++row)
         m.m[row * 4 + column] = axes[column][row];
   m.setPosition(position);
   return m;
}

struct Terrain
{
   std::string folder;
   AtlasFile file;
   std::unique_ptr<AtlasInstanceGeomTOC> geometry;
   std::unique_ptr<AtlasClipMap> clipMap;

   Terrain()
   {
      benchGLDevice();
      char pattern[] = "/tmp/atlasBenchXXXXXX";
      folder = mkdtemp(pattern) ? pattern : "/tmp";
      const std::string command = std::string("python3 '") + THAUM_TOOLS + "/makeAtlasTerrain.py' write '" +
                                  folder + "'";
      if (std::system(command.c_str()) != 0 ||
          !file.open((folder + "/vexa/data/terrains/atlasTest/unique.atlas").c_str()))
         std::abort();
      file.startLoaderThreads();
      geometry = std::make_unique<AtlasInstanceGeomTOC>();
      geometry->initialize(file.findTOC<AtlasResourceGeomTOC>());
      geometry->loadCollisionLeafChunks();
      clipMap = std::make_unique<AtlasClipMap>();
      clipMap->setSize(512);
      auto* cache = new AtlasClipMapImageCache_TextureTOC;
      cache->setTOC(file.findTOC<AtlasResourceTexTOC>(), clipMap.get());
      clipMap->setCache(cache);
      if (!clipMap->initClipStack())
         std::abort();
      for (U32 tries = 0; !clipMap->fillWithTextureData(); ++tries)
      {
         if (tries > 3000)
            std::abort();
         file.sync();
         Platform::sleep(10);
      }
   }
   ~Terrain()
   {
      geometry.reset();
      clipMap.reset();
      std::system(("rm -rf '" + folder + "'").c_str());
   }

   // One frame of the terrain object's work for a camera.
   void frame(const MatrixF& camera)
   {
      // 90 degrees across a 4:3 view.
      geometry->getCuller().setup(camera, -0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f, false);
      const Point3F eye = camera.getPosition();
      RayInfo info;
      Point2F st;
      const Box3F& box = geometry->getStub(0u)->mBounds;
      const Point3F from = box.getClosestPoint(eye);
      const F32 reach = 2.0f * (box.maxExtents.z - box.minExtents.z);
      if (geometry->castRay(from, from - Point3F(0, 0, reach), &info, &st) ||
          geometry->castRay(from, from + Point3F(0, 0, reach), &info, &st))
         clipMap->recenter(st.x, st.y);
      geometry->clearSplitFlags();
      geometry->updateLod();
   }
};

Terrain& terrain()
{
   static Terrain t;
   return t;
}

void BM_AtlasFlyover(benchmark::State& state)
{
   Terrain& t = terrain();
   double spent = 0.0;
   U64 frames = 0;
   for (auto _ : state)
   {
      for (U32 i = 0; i < Frames; ++i)
      {
         // Across the terrain and back, low, looking ahead and down.
         const F32 along = F32(i) / F32(Frames);
         const F32 x = 16.0f + 224.0f * (along < 0.5f ? 2.0f * along : 2.0f - 2.0f * along);
         const Point3F eye(x, 40.0f + 180.0f * along, 70.0f);
         const MatrixF camera = cameraMatrix(eye, Point3F(along < 0.5f ? 1.0f : -1.0f, 0.5f, -0.6f));
         // Chunks that arrived are installed outside the measured work.
         t.file.sync();
         const double start = processorSeconds();
         t.frame(camera);
         spent += processorSeconds() - start;
         ++frames;
      }
   }
   const double ms = frames ? spent * 1000.0 / double(frames) : 0.0;
   state.counters["ms_per_frame"] = ms;
   char line[160];
   std::snprintf(line, sizeof(line), "atlas frame (updateLod + recentring): %.3f ms (goal < 2 ms)", ms);
   setSummaryLine("atlas frame", line);
}
BENCHMARK(BM_AtlasFlyover)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AtlasVerticalRays(benchmark::State& state)
{
   Terrain& t = terrain();
   std::mt19937 random(66);
   std::uniform_real_distribution<F32> along(0.0f, 256.0f);
   std::vector<Point2F> points(10000);
   for (Point2F& p : points)
      p.set(along(random), along(random));
   U64 rays = 0, hits = 0;
   const double start = processorSeconds();
   for (auto _ : state)
      for (const Point2F& p : points)
      {
         RayInfo info;
         hits += t.geometry->castRay(Point3F(p.x, p.y, 100.0f), Point3F(p.x, p.y, -100.0f), &info);
         ++rays;
      }
   const double seconds = processorSeconds() - start;
   const double rate = seconds > 0 ? double(rays) / seconds : 0.0;
   state.counters["rays_per_s"] = rate;
   state.counters["hits"] = double(hits) / double(std::max<U64>(rays, 1));
   char line[160];
   std::snprintf(line, sizeof(line), "atlas vertical rays: %.0f rays/s (goal 250,000)", rate);
   setSummaryLine("atlas rays", line);
}
BENCHMARK(BM_AtlasVerticalRays)->Unit(benchmark::kMillisecond);
} // namespace

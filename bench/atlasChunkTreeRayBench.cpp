// First-generation chunk file ray casts: a depth-6 file over 257 x 257
// samples (32 x 32 leaf chunks of 128 triangles, 131,072 in all) written by
// AtlasMesher, every leaf resident; 2,000 rays from the air down or aslant
// cast through AtlasResource::castRay (the leaf-chunk and collision-cell
// quadtrees) and by testing every leaf triangle. Goal: the tracer at least
// 50 times the rays per second of testing every triangle. Rates are per
// processor second of the casting thread.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "../tests/atlas/chunkFileWriter.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlas/resource/atlasCollision.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr U32 ChuRayCount = 2000;

struct ChuRay
{
   Point3F start, end;
};

struct ChuRayWork
{
   std::unique_ptr<AtlasResource> resource;
   std::vector<Point3F> corners; // every leaf triangle, three corners each
   std::vector<ChuRay> rays;

   ChuRayWork()
   {
      startBenchEngine();
      std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/chuBenchXXXXXX";
      if (!mkdtemp(folder.data()))
         return;
      const std::string path = folder + "/terrain.chu";
      ChuRollingField field(8, 2.0f, 0.05f);
      if (chuWriteFile(path, field, 6))
         load(path);
      std::filesystem::remove(path);
      std::filesystem::remove(folder);
      makeRays();
   }

   void load(const std::string& path)
   {
      FileStream in;
      if (!in.open(path.c_str(), Stream::Read))
         return;
      resource.reset(static_cast<AtlasResource*>(createAtlasResource(in)));
      if (!resource)
         return;
      const S32 n = 1 << (resource->mTreeDepth - 1);
      const F32 size = resource->mLeafChunkSize;
      for (S32 i = 0; i < n; ++i)
         for (S32 j = 0; j < n; ++j)
         {
            AtlasResourceEntry* leaf = resource->getLeaf(i, j);
            AtlasResourceInfo* info = resource->readGeometry(in, leaf);
            leaf->installGeometry(info);
            for (U32 k = 0; info && k < info->mIndexCount; ++k)
            {
               const Point3F& c = info->mColVerts[info->mIndices[k]];
               corners.push_back(Point3F((F32(i) + c.x) * size, (F32(j) + c.y) * size, c.z));
            }
         }
   }

   void makeRays()
   {
      std::mt19937 random(6);
      std::uniform_real_distribution<F32> where(0.0f, 512.0f), reach(-64.0f, 64.0f);
      std::uniform_real_distribution<F32> above(300.0f, 400.0f), below(-200.0f, 100.0f);
      for (U32 i = 0; i < ChuRayCount; ++i)
      {
         const Point3F start(where(random), where(random), above(random));
         rays.push_back({start, Point3F(start.x + reach(random), start.y + reach(random), below(random))});
      }
   }
};

ChuRayWork& chuRayWork()
{
   static ChuRayWork w;
   return w;
}

bool chuCastEveryTriangle(const std::vector<Point3F>& corners, const ChuRay& ray)
{
   const Point3F direction = ray.end - ray.start;
   F32 best = FLT_MAX;
   for (size_t i = 0; i + 2 < corners.size(); i += 3)
   {
      F32 t;
      Point2F b;
      if (castRayTriangle(ray.start, direction, corners[i], corners[i + 1], corners[i + 2], t, b) &&
          t < best)
         best = t;
   }
   return best != FLT_MAX;
}

double gChuTracerRate = 0.0, gChuEveryRate = 0.0;

void chuSummarise()
{
   if (gChuTracerRate <= 0.0 || gChuEveryRate <= 0.0)
      return;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "chunk tree rays: %.0f rays/s through the tracers, %.0f testing every leaf "
                 "triangle (%.1fx, goal 50x)",
                 gChuTracerRate, gChuEveryRate, gChuTracerRate / gChuEveryRate);
   setSummaryLine("chunk tree rays", line);
}

void BM_AtlasChunkTreeRayTracer(benchmark::State& state)
{
   ChuRayWork& w = chuRayWork();
   if (!w.resource)
   {
      state.SkipWithError("the chunk file was not written");
      return;
   }
   U32 hits = 0;
   gChuTracerRate = benchItemsPerThreadSecond(state, ChuRayCount, [&] {
      U32 n = 0;
      for (const ChuRay& ray : w.rays)
      {
         RayInfo info;
         n += w.resource->castRay(ray.start, ray.end, &info);
      }
      return n;
   }, hits);
   state.counters["rays/s"] = gChuTracerRate;
   state.counters["hits"] = hits;
   chuSummarise();
}
BENCHMARK(BM_AtlasChunkTreeRayTracer)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AtlasChunkTreeRayEveryTriangle(benchmark::State& state)
{
   ChuRayWork& w = chuRayWork();
   U32 hits = 0;
   gChuEveryRate = benchItemsPerThreadSecond(state, ChuRayCount, [&] {
      U32 n = 0;
      for (const ChuRay& ray : w.rays)
         n += chuCastEveryTriangle(w.corners, ray);
      return n;
   }, hits);
   state.counters["rays/s"] = gChuEveryRate;
   state.counters["hits"] = hits;
   chuSummarise();
}
BENCHMARK(BM_AtlasChunkTreeRayEveryTriangle)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

// Streamed terrain chunk ray casts: 4,000 rays over a 65 x 65 leaf chunk
// (8,192 triangles, an 8 x 8 collision grid), starting in the air and ending
// below or beside the hills, cast through the chunk's tracer
// (AtlasGeomChunkTracer over its height quadtree) and by testing every
// triangle of the chunk. Goal: the tracer at least 10 times the rays per
// second of testing every triangle. Rates are per processor second of the
// casting thread.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "atlas/resource/atlasCollision.h"
#include "atlas/resource/atlasGeomChunk.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// 65 vertices a side make 64 x 64 cells of two triangles, 8,192 in all. The 4,225 vertices fit the
// chunk's U16 indices; a side above 256 would wrap them.
constexpr U32 Side = 65;
constexpr F32 Extent = 512.0f;
constexpr U32 RayCount = 4000;

struct Ray
{
   Point3F start, end;
};

// Gives both the vertex heights and the ground under each ray's start, so the two agree. The
// waves' amplitudes, 30 and 8, keep it within -38 to 38.
F32 hill(F32 x, F32 y)
{
   return 30.0f * std::sin(x / 60.0f) * std::cos(y / 45.0f) + 8.0f * std::sin((x + 2 * y) / 17.0f);
}

struct ChunkWork
{
   AtlasGeomChunk chunk;
   std::vector<Ray> rays;

   ChunkWork()
   {
      for (U32 y = 0; y < Side; ++y)
         for (U32 x = 0; x < Side; ++x)
         {
            AtlasGeomChunk::Vertex v{};
            // Dividing by Side - 1 puts the last vertex on the far edge: the step is 512 / 64 = 8
            // units, and x = 64 lands on 512.
            v.point.set(F32(x) * Extent / (Side - 1), F32(y) * Extent / (Side - 1), 0.0f);
            v.point.z = hill(v.point.x, v.point.y);
            v.normal.set(0, 0, 1);
            v.texCoord.set(F32(x) / (Side - 1), F32(y) / (Side - 1));
            chunk.mVert.push_back(v);
         }
      for (U32 y = 0; y + 1 < Side; ++y)
         for (U32 x = 0; x + 1 < Side; ++x)
         {
            // The cell's corners, row by row: the first cell has a = 0, b = 1, c = 65, d = 66,
            // giving triangles 0 1 66 and 0 66 65, which share the diagonal from a to d.
            const U16 a = U16(y * Side + x), b = U16(a + 1), c = U16(a + Side), d = U16(c + 1);
            chunk.mIndex.insert(chunk.mIndex.end(), {a, b, d, a, d, c});
         }
      // The box starts as the first vertex, a box of no size, so that nothing but the chunk's own
      // points widens it.
      chunk.mBounds = Box3F(chunk.mVert[0].point, chunk.mVert[0].point);
      for (const auto& v : chunk.mVert)
         chunk.mBounds.extend(v.point);
      chunk.generateCollision();
      std::mt19937 random(64);
      std::uniform_real_distribution<F32> where(0.0f, Extent), reach(-Extent / 4, Extent / 4);
      std::uniform_real_distribution<F32> above(5.0f, 120.0f), below(-60.0f, 20.0f);
      for (U32 i = 0; i < RayCount; ++i)
      {
         Point3F start(where(random), where(random), 0.0f);
         start.z = hill(start.x, start.y) + above(random);
         // An end lies up to 128 units from the start on each axis but is held inside the chunk: a
         // start at x = 500 with a reach of 100 ends at 512, not 600.
         const F32 ex = std::clamp(start.x + reach(random), 0.0f, Extent);
         const F32 ey = std::clamp(start.y + reach(random), 0.0f, Extent);
         rays.push_back({start, Point3F(ex, ey, below(random))});
      }
   }
};

ChunkWork& work()
{
   // Built on the first call, which both benchmarks make before their timed loops, and then
   // shared, so that both cast the same rays at the same chunk.
   static ChunkWork w;
   return w;
}

// Every collidable triangle, the nearest hit kept.
bool castEveryTriangle(const AtlasGeomChunk& chunk, const Ray& ray, F32& best)
{
   const Point3F direction = ray.end - ray.start;
   // FLT_MAX stands for no hit: it loses to any nearer t, and finding it unchanged after the loop
   // means the ray missed.
   best = FLT_MAX;
   for (size_t i = 0; i + 2 < chunk.mIndex.size(); i += 3)
   {
      F32 t;
      Point2F b;
      if (castRayTriangle(ray.start, direction, chunk.mVert[chunk.mIndex[i]].point,
                          chunk.mVert[chunk.mIndex[i + 1]].point,
                          chunk.mVert[chunk.mIndex[i + 2]].point, t, b) &&
          t < best)
         best = t;
   }
   return best != FLT_MAX;
}

double gTracerRate = 0.0, gEveryRate = 0.0;

void summarise()
{
   // Each benchmark calls this when it ends, and the rates start at 0, so the line appears once
   // both have run. A run filtered to one of them adds none.
   if (gTracerRate <= 0.0 || gEveryRate <= 0.0)
      return;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "atlas chunk rays: %.0f rays/s through the tracer, %.0f testing every triangle "
                 "(%.1fx, goal 10x)",
                 gTracerRate, gEveryRate, gTracerRate / gEveryRate);
   setSummaryLine("atlas chunk rays", line);
}

void BM_AtlasChunkRayTracer(benchmark::State& state)
{
   ChunkWork& w = work();
   AtlasGeomChunkTracer tracer(&w.chunk);
   U32 hits = 0;
   gTracerRate = benchItemsPerThreadSecond(state, RayCount, [&] {
      U32 n = 0;
      for (const Ray& ray : w.rays)
      {
         RayInfo info;
         n += tracer.cast(ray.start, ray.end, &info);
      }
      return n;
   }, hits);
   state.counters["rays/s"] = gTracerRate;
   state.counters["hits"] = hits;
   summarise();
}
BENCHMARK(BM_AtlasChunkRayTracer)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AtlasChunkRayEveryTriangle(benchmark::State& state)
{
   ChunkWork& w = work();
   U32 hits = 0;
   gEveryRate = benchItemsPerThreadSecond(state, RayCount, [&] {
      U32 n = 0;
      F32 t;
      for (const Ray& ray : w.rays)
         n += castEveryTriangle(w.chunk, ray, t);
      return n;
   }, hits);
   state.counters["rays/s"] = gEveryRate;
   state.counters["hits"] = hits;
   summarise();
}
// Two iterations are enough here: one pass over the rays already tests 4,000 x 8,192 triangles,
// nearly 33 million.
BENCHMARK(BM_AtlasChunkRayEveryTriangle)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace

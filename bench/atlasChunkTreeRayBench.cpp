// First-generation chunk file ray casts: a depth-6 file over 257 x 257
// samples (32 x 32 leaf chunks of 128 triangles, 131,072 in all) written by
// AtlasMesher, every leaf resident; 2,000 rays from the air down or aslant
// cast through AtlasResource::castRay (the leaf-chunk and collision-cell
// quadtrees) and by testing every leaf triangle. Goal: the tracer at least
// 50 times the rays per second of testing every triangle. Rates are per
// processor second of the casting thread.
//
// The same file flown over: a terrain object's frames along the file's
// middle, 20 units above the ground, looking ahead, with the loader thread
// streaming the chunks in. Each frame's main-thread work is timed in
// processor time by part: the loader's service, the LOD selection and the
// chunk walk that submits the draws (on the null device). Goal: the three
// together under 1 ms a frame.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "../tests/atlas/chunkFileWriter.h"
#include "atlas/old/atlasInstance.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlas/resource/atlasCollision.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/materials/matInstance.h"
#include "sim/container.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>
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

// --- fly-over ---------------------------------------------------------------------------------

constexpr U32 FlyFrames = 600;

struct ChuFlyWork
{
   ResourceObject* handle = nullptr;
   AtlasResource* resource = nullptr;
   std::unique_ptr<MatInstance> material;

   ChuFlyWork()
   {
      startBenchEngine();
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXNullDevice, 800, 600);
      Con::evaluate("new CustomMaterial(ChunkFlyBenchMaterial) {};");
      material = std::make_unique<MatInstance>("ChunkFlyBenchMaterial");
      std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/chuFlyXXXXXX";
      if (!mkdtemp(folder.data()))
         return;
      // The resource manager finds files below the working directory; the
      // chunk stream stays open once the file is gone.
      const std::filesystem::path old = std::filesystem::current_path();
      std::filesystem::current_path(folder);
      std::filesystem::create_directory("fly");
      ChuRollingField field(8, 2.0f, 0.05f);
      if (chuWriteFile("fly/terrain.chu", field, 6))
         open();
      std::filesystem::remove("fly/terrain.chu");
      std::filesystem::remove("fly");
      std::filesystem::current_path(old);
      std::filesystem::remove(folder);
   }

   void open()
   {
      ResourceManager->registerExtension(".chu", createAtlasResource);
      const char* paths[] = {"fly"};
      ResourceManager->setModPaths(1, paths);
      handle = ResourceManager->load("fly/terrain.chu");
      resource = handle ? dynamic_cast<AtlasResource*>(handle->mInstance) : nullptr;
      if (resource && !resource->initialize("fly/terrain.chu", nullptr))
         resource = nullptr;
   }
};

ChuFlyWork& chuFlyWork()
{
   static ChuFlyWork w;
   return w;
}

// Camera to world: at eye, looking along +x and a little down.
MatrixF chuFlyCamera(const Point3F& eye)
{
   MatrixF camera;
   const F32 m[16] = {0, 1, 0.2f, eye.x, -1, 0, 0, eye.y, 0, -0.2f, 1, eye.z, 0, 0, 0, 1};
   std::memcpy(camera.m, m, sizeof(m));
   return camera;
}

void BM_AtlasChunkTerrainFlyOver(benchmark::State& state)
{
   ChuFlyWork& w = chuFlyWork();
   ChuRayWork& rays = chuRayWork(); // the same file, every leaf resident: the ground's height
   if (!w.resource || !rays.resource)
   {
      state.SkipWithError("the chunk file was not written");
      return;
   }
   double serviceMs = 0.0, lodMs = 0.0, drawMs = 0.0, worstMs = 0.0;
   U64 drawn = 0;
   for ([[maybe_unused]] auto _ : state)
   {
      AtlasInstance terrain;
      w.resource->addInstance();
      terrain.attachResource(w.resource);
      terrain.warmUpRoot(1.0f);
      SceneRenderData sceneData;
      const F32 side = F32(1 << (w.resource->mTreeDepth - 1)) * w.resource->mLeafChunkSize;
      for (U32 frame = 0; frame < FlyFrames; ++frame)
      {
         Point3F eye(side * (0.05f + 0.9f * F32(frame) / F32(FlyFrames)), side * 0.5f, 1000.0f);
         RayInfo ground;
         if (rays.resource->castRay(eye, Point3F(eye.x, eye.y, -1000.0f), &ground))
            eye.z = 1000.0f - 2000.0f * ground.t + 20.0f;
         terrain.getCuller().setup(chuFlyCamera(eye), -0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f, false);
         const double start = benchThreadSeconds();
         w.resource->serviceLoader(S32(frame + 1));
         const double serviced = benchThreadSeconds();
         terrain.updateLodFrom(eye);
         const double chosen = benchThreadSeconds();
         terrain.renderChunks(sceneData, w.material.get());
         const double end = benchThreadSeconds();
         serviceMs += (serviced - start) * 1000.0;
         lodMs += (chosen - serviced) * 1000.0;
         drawMs += (end - chosen) * 1000.0;
         worstMs = std::max(worstMs, (end - start) * 1000.0);
         drawn += terrain.getDrawnChunks();
         if (auto* recording = dynamic_cast<GFXRecordingDevice*>(GFXDevice::getActive()))
            recording->clearLog();
         // The loader streams meanwhile, as between two frames of a client.
         usleep(1000);
      }
      terrain.releaseChunks();
      w.resource->removeInstance();
   }
   const double frames = double(FlyFrames) * double(state.iterations());
   const double total = (serviceMs + lodMs + drawMs) / frames;
   state.counters["ms/frame"] = total;
   state.counters["service ms"] = serviceMs / frames;
   state.counters["lod ms"] = lodMs / frames;
   state.counters["draw ms"] = drawMs / frames;
   state.counters["worst ms"] = worstMs;
   state.counters["chunks/frame"] = double(drawn) / frames;
   char line[240];
   std::snprintf(line, sizeof(line),
                 "chunk terrain fly-over: %.3f ms a frame on the main thread (service %.3f, LOD %.3f, "
                 "draws %.3f; worst %.3f), %.0f chunks a frame (goal under 1 ms)",
                 total, serviceMs / frames, lodMs / frames, drawMs / frames, worstMs, double(drawn) / frames);
   setSummaryLine("chunk terrain fly-over", line);
}
BENCHMARK(BM_AtlasChunkTerrainFlyOver)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

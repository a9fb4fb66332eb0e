// Shape instances: 1,000 instances of the skinned limb fixture
// (tests/fixtures/shapes/limb24.dts: three nodes, a two-bone skin and two
// rigid objects), each playing two threads (a cyclic swing of the lower
// node and a held lift of the upper node and the root). Per frame of
// 32 ms: every instance advances its threads and animates (goal: under
// 2 ms for all 1,000), then every instance is drawn through the render bins
// on the OpenGL device (llvmpipe when run with SDL_VIDEODRIVER=offscreen);
// the draw time is compared with the same 1,000 instances in the same
// poses, not animated.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchGL.h"
#include "benchShapes.h"
#include "benchSummary.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr U32 InstanceCount = 1000;
constexpr U32 FramesPerIteration = 200;
constexpr F32 FrameSeconds = 0.032f;

using Clock = std::chrono::steady_clock;

struct Crowd
{
   std::unique_ptr<TSShape> shape;
   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   std::vector<MatrixF> places;

   // Both crowds start in the same staggered poses; only the animated one
   // advances and animates every frame (the still one keeps the pose its
   // construction computed), so their draws differ only by animation.
   Crowd()
   {
      benchGLDevice();
      if (!gRenderInstManager.isInitialised())
         gRenderInstManager.init();
      shape = benchShapeFixture("limb24.dts");
      if (!shape)
         return;
      for (U32 i = 0; i < InstanceCount; ++i)
      {
         auto instance = std::make_unique<TSShapeInstance>(shape.get(), false);
         // Staggered phases so that no two neighbours pose alike.
         TSThread* swing = instance->addThread();
         instance->setSequence(swing, 0, F32(i % 97) / 97.0f);
         TSThread* hold = instance->addThread();
         instance->setSequence(hold, 1, F32(i % 13) / 13.0f);
         instance->animate();
         instances.push_back(std::move(instance));
         MatrixF place;
         place.setPosition(Point3F(F32(i % 40) * 0.5f - 10.0f, 30.0f + F32(i / 40), -1.0f));
         places.push_back(place);
      }
   }

   double animate()
   {
      const auto start = Clock::now();
      for (auto& instance : instances)
      {
         instance->advanceAllThreads(FrameSeconds);
         instance->animate();
      }
      return std::chrono::duration<double>(Clock::now() - start).count();
   }

   // The camera at the origin looking along +y over the crowd.
   double render() { return benchDrawShapes(instances, places, 0); }
};

// One crowd: 100 frames to warm the device (programs, buffers: the first
// few hundred frames on llvmpipe run up to twice as long), then per
// iteration 200 frames animated and drawn and 200 frames drawn without
// animating.
void BM_AnimateAndRenderInstances(benchmark::State& state)
{
   Crowd crowd;
   if (!crowd.shape)
   {
      state.SkipWithError("limb24.dts not found");
      return;
   }
   for (U32 f = 0; f < 100; ++f)
      crowd.render();
   double animateSeconds = 0.0, renderSeconds = 0.0, stillSeconds = 0.0;
   U32 frames = 0;
   for (auto _ : state)
   {
      for (U32 f = 0; f < FramesPerIteration; ++f, ++frames)
      {
         animateSeconds += crowd.animate();
         renderSeconds += crowd.render();
      }
      for (U32 f = 0; f < FramesPerIteration; ++f)
         stillSeconds += crowd.render();
   }
   const double animateMs = animateSeconds * 1000.0 / frames;
   const double renderMs = renderSeconds * 1000.0 / frames;
   const double stillMs = stillSeconds * 1000.0 / frames;
   state.counters["animate ms/frame"] = animateMs;
   state.counters["render ms/frame"] = renderMs;
   state.counters["still render ms/frame"] = stillMs;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "shape instances: 1,000 x 2 threads: animate %.3f ms/frame (goal < 2), "
                 "render %.2f ms/frame (%.2f x the unanimated %.2f ms)",
                 animateMs, renderMs, stillMs > 0.0 ? renderMs / stillMs : 0.0, stillMs);
   setSummaryLine("shape instances", line);
}
} // namespace

BENCHMARK(BM_AnimateAndRenderInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

// The mission lighting of one terrain block: a sun over rolling hills at
// the default march level (4: 16384 positions a side, twice over), the
// block's light map smoothed and built, as the lighting pass does it for a
// mission's terrain. Goal: under 10 seconds in this optimised build. The
// house's interior lighting is not part of it yet (the interiors' proxy
// plugs into the pass separately).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "lighting/lightManager.h"
#include "lighting/terrainProxy.h"
#include "terrain/terrData.h"
#include "terrain/terrRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// Long ridges crossed by a gentle swell, for shadows in every direction.
U16 ridgeHeight(S32 x, S32 y)
{
   const F64 a = 2 * M_PI * x / 256.0, b = 2 * M_PI * y / 256.0;
   const F64 h = 12000 + 5000 * std::sin(3 * a + b) + 3000 * std::cos(2 * b - a);
   return U16(std::lround(std::max(0.0, std::min(65535.0, h))));
}

struct LightingWork
{
   Resource<TerrainFile> file;
   std::unique_ptr<TerrainBlock> block;
   SceneLight sun;

   LightingWork()
   {
      StringTable::create();
      if (!Con::isActive())
         Con::init();
      if (!ResourceManager)
         ResManager::create();
      TerrainRender::init();
      auto* made = new TerrainFile;
      for (S32 y = 0; y < 256; ++y)
         for (S32 x = 0; x < 256; ++x)
            made->mHeightMap[TerrainGrid::index(x, y)] = ridgeHeight(x, y);
      made->buildSquarePyramid();
      ResourceManager->add("bench/ridges.ter", made, true);
      file = ResourceManager->load("bench/ridges.ter");
      block = std::make_unique<TerrainBlock>();
      block->attachFile(file);
      sun.type = SceneLight::Vector;
      sun.direction.set(0.55f, 0.35f, -0.75f);
      sun.color.set(0.9f, 0.85f, 0.75f, 1.0f);
      sun.ambient.set(0.4f, 0.4f, 0.45f, 1.0f);
   }
};

void BM_TerrainBlockLighting(benchmark::State& state)
{
   static LightingWork work;
   Con::setVariable("$pref::sceneLighting::terrainGenerateLevel", "4");
   double seconds = 0.0;
   U32 steps = 0;
   for (auto _ : state)
   {
      seconds = benchSecondsOf([&] {
         SceneLighting::TerrainProxy proxy(work.block.get());
         proxy.prepareForLighting();
         proxy.prepareLight(&work.sun);
         proxy.applyLight(&work.sun);
         steps = 1;
         while (proxy.lightingPending())
         {
            proxy.continueLighting();
            ++steps;
         }
         proxy.finishLighting(true);
      });
      benchmark::DoNotOptimize(work.block->getLightMap());
   }
   state.counters["seconds"] = seconds;
   state.counters["steps"] = steps;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "terrain block lighting (sun, level 4): %.2f s in %u steps (goal under 10 s)",
                 seconds, steps);
   setSummaryLine("terrainLighting", line);
}
BENCHMARK(BM_TerrainBlockLighting)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

// Precipitation on a client: 4,096 drops following the camera through a
// 60 x 60 x 40 box, advanced by 32 ms ticks: each tick every drop falls,
// wraps into the box and casts its cut-off ray when it wraps or respawns,
// and the quads of the drops in view are built for the vertex buffer. The
// camera walks along +y, so drops leave the box at its back and re-enter at
// its front every tick. Goal: under 1 ms a tick in the optimised build.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "benchTiming.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "game/fx/precipitation.h"
#include "platform/platformTimer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr S32 DropCount = 4096;
constexpr U32 TickMs = 32;

class BenchPrecipitation : public Precipitation
{
public:
   BenchPrecipitation() { mNetFlags |= IsGhost; }
};

PrecipitationData* benchRainData()
{
   static PrecipitationData* data = nullptr;
   if (data)
      return data;
   StringTable::create();
   if (!Con::isActive())
      Con::init();
   if (!Sim::getRootGroup())
      Sim::init();
   Con::evaluate("datablock PrecipitationData(BenchRain) { dropsPerSide = 4; splashesPerSide = 2; };");
   Sim::findObject("BenchRain", data);
   return data;
}

void BM_PrecipitationTick(benchmark::State& state)
{
   PrecipitationData* data = benchRainData();
   auto* rain = new BenchPrecipitation;
   rain->mNumDrops = DropCount;
   rain->mBoxWidth = 60.0f;
   rain->mBoxHeight = 40.0f;
   rain->mUseTurbulence = true;
   rain->setDataBlock(data);
   if (!rain->registerObject())
   {
      delete rain;
      state.SkipWithError("precipitation not registered");
      return;
   }
   rain->markRendered();
   std::vector<Precipitation::Vertex> vertices;
   const Point3F forward(0, 1, 0);
   U32 step = 0;
   const auto tick = [&] {
      const Point3F camera(0, F32(step) * 0.5f, 20);
      ++step;
      rain->advanceDrops(camera, forward, 0.5f, step * TickMs);
      rain->blendTick(0.5f);
      rain->buildQuads(vertices, camera, Point3F(0, 15, 0), Point3F(1, 0, 0), Point3F(0, 0, 1));
   };
   for (U32 i = 0; i < 40; ++i) // every drop wrapped into the box once
      tick();
   const auto start = BenchClock::now();
   for (auto _ : state)
      tick();
   const double ms = benchSecondsSince(start) * 1000.0 / double(state.iterations());
   state.counters["ms/tick"] = ms;
   state.counters["quads"] = double(vertices.size() / 4);
   char line[128];
   std::snprintf(line, sizeof(line), "precipitation: %d drops, %.3f ms a tick (goal < 1)", DropCount,
                 ms);
   setSummaryLine("precipitation", line);
   rain->deleteObject();
}
BENCHMARK(BM_PrecipitationTick)->Unit(benchmark::kMicrosecond)->Iterations(500);
} // namespace

// Shape objects on a host: 500 shapes, each playing two script threads (one
// cyclic, one that runs to its end), ticked by the server's tick list; goal:
// a host tick under 1 ms. Then every shape's update for one client (damage
// and threads, as when they change) packed and read by a ghost: the time
// for all 500 and the bits an update takes.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameProcess.h"
#include "game/shapeBase/shapeBase.h"
#include "shapes/tsShape.h"
#include "sim/net/netConnection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr U32 ShapeCount = 500;

double secondsSince(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class BenchGhost : public ShapeBase
{
public:
   BenchGhost() { mNetFlags |= IsGhost; }
};

// The console, simulation and resource manager once; the shape of the
// shape-object tests as the datablock's shape, found through the fixtures'
// game folder as mod path (set here: no other benchmark need have run).
ShapeBaseData* benchData()
{
   static ShapeBaseData* data = nullptr;
   if (data)
      return data;
   startBenchEngine();
   ResourceManager->registerExtension(".dts", constructTSShape);
   TSShape::initStatics();
   // Shape names are relative to the working directory.
   const std::filesystem::path old = std::filesystem::current_path();
   std::filesystem::current_path(THAUM_FIXTURES);
   const char* paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   data = new ShapeBaseData;
   data->shapeName = StringTable::insert("game/shapeBaseTest.dts");
   data->maxEnergy = 100.0f;
   data->assignId();
   data->registerObject();
   char error[256] = {};
   if (!data->preload(true, error))
      std::fprintf(stderr, "shape bench: %s\n", error);
   std::filesystem::current_path(old);
   return data;
}

struct ShapeWorld
{
   GameTickList list{true};
   std::vector<ShapeBase*> shapes;
   std::vector<std::unique_ptr<BenchGhost>> ghosts;

   ShapeWorld()
   {
      ShapeBaseData* data = benchData();
      if (!bool(data->shape))
         return; // the benchmark skips: there is nothing to time
      for (U32 i = 0; i < ShapeCount; ++i)
      {
         auto* shape = new ShapeBase;
         shape->setDataBlock(data);
         shape->registerObject();
         getServerTickList().removeObject(shape);
         list.addObject(shape);
         shape->setThreadSequence(0, 3); // "spin", cyclic
         shape->setThreadSequence(1, 2); // "ending", once
         shape->setRechargeRate(0.5f);
         shape->setDamageLevel(0.25f);
         shape->setRepairRate(0.001f);
         shapes.push_back(shape);
         ghosts.push_back(std::make_unique<BenchGhost>());
         ghosts.back()->assignDataBlock(data);
      }
   }
   ~ShapeWorld()
   {
      for (ShapeBase* shape : shapes)
         shape->deleteObject();
   }
};

// A world without its shape would time empty ticks: refuse it.
bool hasShape(benchmark::State& state, const ShapeWorld& world)
{
   if (!world.shapes.empty())
      return true;
   state.SkipWithError("the shape game/shapeBaseTest.dts did not load");
   return false;
}

void BM_ShapeHostTick(benchmark::State& state)
{
   ShapeWorld world;
   if (!hasShape(state, world))
      return;
   double seconds = 0;
   for (auto _ : state)
   {
      const auto start = std::chrono::steady_clock::now();
      world.list.runServerTicks(GameTickList::TickMs);
      seconds += secondsSince(start);
   }
   const double ms = seconds * 1000.0 / double(state.iterations());
   state.counters["ms/tick"] = ms;
   char line[128];
   std::snprintf(line, sizeof(line), "host tick of %u shapes, two threads each %8.4f ms (goal 1 ms)",
                 ShapeCount, ms);
   setSummaryLine("shape tick", line);
}
BENCHMARK(BM_ShapeHostTick)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_ShapeUpdates(benchmark::State& state)
{
   ShapeWorld world;
   if (!hasShape(state, world))
      return;
   NetConnection connection;
   U8 buffer[1500];
   const U32 mask = ShapeBase::DamageMask | ShapeBase::ThreadMask;
   U64 bits = 0, updates = 0;
   double seconds = 0;
   for (auto _ : state)
   {
      const auto start = std::chrono::steady_clock::now();
      for (U32 i = 0; i < ShapeCount; ++i)
      {
         BitStream out(buffer, sizeof(buffer));
         world.shapes[i]->packUpdate(&connection, mask, &out);
         bits += U64(out.getCurPos());
         BitStream in(buffer, sizeof(buffer));
         world.ghosts[i]->unpackUpdate(&connection, &in);
      }
      seconds += secondsSince(start);
      updates += ShapeCount;
   }
   const double ms = seconds * 1000.0 / double(state.iterations());
   const double perUpdate = double(bits) / double(updates);
   state.counters["ms/500"] = ms;
   state.counters["bits/update"] = perUpdate;
   char line[160];
   std::snprintf(line, sizeof(line), "pack and unpack %u shape updates %8.4f ms, %.1f bits an update", ShapeCount,
                 ms, perUpdate);
   setSummaryLine("shape updates", line);
}
BENCHMARK(BM_ShapeUpdates)->Unit(benchmark::kMicrosecond)->Iterations(500);
} // namespace

// The battle's host tick: squads of 10 soldiers in two armies on the
// generated test terrain (tools/makeAtlasTerrain.py, 256 x 256 units of
// hills, hosted as the streamed terrain that the units' ground rays hit),
// each squad ordered to attack the squad 24 units across; the host runs
// every squad's and every unit's tick (orders, scans, chases, formation
// moves, separation, strikes, modifiers) through the server process list,
// as a battle does. Soldiers carry enough hit points that the fight lasts
// the whole measurement. The console is quiet while the battle ticks, as a
// game's is for traces whose categories are off: nothing is printed inside
// the timed ticks, whichever benchmarks ran before.
//
// BM_SquadHostTick: 500 units in 50 squads, two columns of pairs 17 units
// apart. Prints the median and the 99th percentile of the ms per tick
// (processor time of the ticking thread) and their shares of the 32 ms
// tick; goals: under 8 ms and 16 ms.
//
// BM_SquadScale/<units>: 100, 500, 2,000 and 4,000 units, the pairs of
// squads packed alike at every count (rows 7 units apart, columns of pairs
// 40 units apart), so that only the number of units changes. Prints the
// cost per unit (mean processor time per tick over the units, in us), the
// median and the 99th percentile with their goals: p99 under 16 ms up to
// 2,000 units and under 32 ms at 4,000, and the cost per unit at 4,000
// within 1.5 times that at 500 (the summary line shows the ratio once both
// ran).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchSummary.h"
#include "squadBenchWorld.h"

#include "atlas/runtime/atlasInstance2.h"
#include "atlas/core/atlasFile.h"
#include "sceneGraph/sceneGraph.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameProcess.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitStats;
using namespace squadBench;

namespace
{
constexpr S32 SquadsPerSide = 25;
constexpr S32 UnitsPerSquad = 10;
// The packed layout of BM_SquadScale: pairs of squads in rows and columns.
constexpr S32 PackedColumns = 6;
constexpr F32 PackedColumnSpacing = 40.0f;
constexpr F32 PackedRowSpacing = 7.0f;
constexpr U32 WarmUpTicks = 64;
constexpr U32 MeasuredTicks = 600;
constexpr double TickMs = 32.0;

struct Battle
{
   std::vector<SimObjectPtr<SimObject>> objects;
   bool wasQuiet = false;

   Squad* makeSquad(S32 side, S32 index, ThaumarchsConnection* owner, const Point3F& at, const Point3F& facing)
   {
      auto* squad = new Squad("Soldier", UnitsPerSquad, side * 100 + index);
      fillSquad(objects, squad, side, index, owner, 60.0f);
      squad->setFacing(facing);
      squad->placeUnitsInFormation(at);
      squad->calcCenter();
      return squad;
   }

   enum class Layout
   {
      TwoColumns, // BM_SquadHostTick's
      Packed,     // BM_SquadScale's
   };

   explicit Battle(S32 pairs = SquadsPerSide, Layout layout = Layout::TwoColumns)
   {
      startWorld();
      if (SimObject* terrain = addTestTerrain())
         objects.emplace_back(terrain);
      ThaumarchsConnection* owners[3] = {};
      for (S32 side = 1; side <= 2; ++side)
         objects.emplace_back(owners[side] = addOwner(side));
      std::vector<Squad*> sides[3];
      for (S32 index = 0; index < pairs; ++index)
      {
         F32 x, y;
         if (layout == Layout::TwoColumns)
         {
            // Two columns of pairs (13 and 12 rows, 17 units apart) across
            // the 256-unit terrain.
            x = index < 13 ? 70.0f : 186.0f;
            y = 26.0f + F32(index % 13) * 17.0f;
         }
         else
         {
            x = 24.0f + F32(index % PackedColumns) * PackedColumnSpacing;
            y = 10.0f + F32(index / PackedColumns) * PackedRowSpacing;
         }
         sides[1].push_back(makeSquad(1, index, owners[1], Point3F(x - 12.0f, y, 0.0f), Point3F(1, 0, 0)));
         sides[2].push_back(makeSquad(2, index, owners[2], Point3F(x + 12.0f, y, 0.0f), Point3F(-1, 0, 0)));
      }
      for (S32 index = 0; index < pairs; ++index)
      {
         sides[1][size_t(index)]->attackSquad(sides[2][size_t(index)]);
         sides[2][size_t(index)]->attackSquad(sides[1][size_t(index)]);
      }
      // Nothing the battle traces is printed or formatted while it ticks.
      wasQuiet = Con::isQuiet();
      Con::setQuiet(true);
   }
   ~Battle()
   {
      Con::setQuiet(wasQuiet);
      for (auto it = objects.rbegin(); it != objects.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      Thaumarchs::BattleRoster::get(false).clear();
   }
   static void tick()
   {
      Sim::advanceTime(32);
      serverProcess(32);
   }
};

// Warms the battle up, then the ms of each measured tick.
std::vector<double> measureTicks()
{
   for (U32 i = 0; i < WarmUpTicks; ++i)
      Battle::tick();
   std::vector<double> ms;
   ms.reserve(MeasuredTicks);
   for (U32 i = 0; i < MeasuredTicks; ++i)
   {
      const double start = threadSeconds();
      Battle::tick();
      ms.push_back((threadSeconds() - start) * 1000.0);
   }
   return ms;
}

void BM_SquadHostTick(benchmark::State& state)
{
   std::vector<double> ms;
   for (auto _ : state)
   {
      Battle battle;
      const std::vector<double> ticks = measureTicks();
      ms.insert(ms.end(), ticks.begin(), ticks.end());
      state.SetIterationTime(sum(ticks) / 1000.0);
   }
   const double median = percentile(ms, 0.5);
   const double p99 = percentile(ms, 0.99);
   state.counters["median ms"] = median;
   state.counters["p99 ms"] = p99;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "host tick of %d units in %d squads fighting: median %.3f ms (%.1f %% of 32 ms, goal 8 ms), "
                 "99th %.3f ms (%.1f %%, goal 16 ms)",
                 SquadsPerSide * 2 * UnitsPerSquad, SquadsPerSide * 2, median, median * 100.0 / TickMs, p99,
                 p99 * 100.0 / TickMs);
   std::printf("%s\n", line);
   setSummaryLine("squad tick", line);
}
BENCHMARK(BM_SquadHostTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The cost per unit (us) of each count measured in this run.
std::map<S32, double>& costPerUnit()
{
   static std::map<S32, double> costs;
   return costs;
}

void BM_SquadScale(benchmark::State& state)
{
   const S32 units = S32(state.range(0));
   const S32 pairs = units / (2 * UnitsPerSquad);
   std::vector<double> ms;
   for (auto _ : state)
   {
      Battle battle(pairs, Battle::Layout::Packed);
      const std::vector<double> ticks = measureTicks();
      ms.insert(ms.end(), ticks.begin(), ticks.end());
      state.SetIterationTime(sum(ticks) / 1000.0);
   }
   const double perUnit = sum(ms) * 1000.0 / double(ms.size()) / double(units);
   const double median = percentile(ms, 0.5);
   const double p99 = percentile(ms, 0.99);
   const double p99Goal = units > 2000 ? 32.0 : 16.0;
   state.counters["us per unit"] = perUnit;
   state.counters["median ms"] = median;
   state.counters["median goal ms"] = 8.0;
   state.counters["p99 ms"] = p99;
   state.counters["p99 goal ms"] = p99Goal;
   costPerUnit()[units] = perUnit;
   char line[300];
   std::snprintf(line, sizeof(line),
                 "host tick of %d units in %d squads, packed: %.3f us per unit, median %.3f ms (goal 8 ms), "
                 "99th %.3f ms (goal %.0f ms)",
                 units, 2 * pairs, perUnit, median, p99, p99Goal);
   std::printf("%s\n", line);
   setSummaryLine("squad scale " + std::to_string(units), line);
   const auto& costs = costPerUnit();
   if (costs.count(500) && costs.count(4000))
   {
      std::snprintf(line, sizeof(line),
                    "squad tick cost per unit at 4000 units / at 500: %.2f (goal at most 1.5)",
                    costs.at(4000) / costs.at(500));
      std::printf("%s\n", line);
      setSummaryLine("squad scale ratio", line);
   }
}
BENCHMARK(BM_SquadScale)
   ->Arg(100)
   ->Arg(500)
   ->Arg(2000)
   ->Arg(4000)
   ->Unit(benchmark::kMillisecond)
   ->UseManualTime()
   ->Iterations(1);
} // namespace

// The battle's host tick: 50 squads of 10 soldiers (500 units), two armies
// of 25 squads facing each other 24 units apart in two columns of pairs on
// the generated test terrain (tools/makeAtlasTerrain.py, 256 x 256 units of
// hills, hosted as the streamed terrain that the units' ground rays hit),
// each squad ordered to attack the squad across; the host runs every
// squad's and every unit's tick (orders, scans, chases, formation moves,
// strikes, modifiers) through the server process list, as a battle does.
// Soldiers carry enough hit points that the fight lasts the whole
// measurement. Prints the median and the 99th percentile of the ms per tick
// (processor time of the ticking thread) and their shares of the 32 ms tick;
// goals: under 8 ms and 16 ms.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchEngine.h"
#include "benchSummary.h"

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
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitStats;

namespace
{
constexpr S32 SquadsPerSide = 25;
constexpr S32 UnitsPerSquad = 10;
constexpr U32 WarmUpTicks = 64;
constexpr U32 MeasuredTicks = 600;
constexpr double TickMs = 32.0;

// Errors of the set-up (the battle's own traces are not printed).
void printSetUpErrors(U32 level, const char* line)
{
   if (level == Con::Error)
      std::fprintf(stderr, "%s\n", line);
}

// The console, simulation and resource manager once, the soldier's
// datablock and the squads' datablock.
void startWorld()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   startBenchEngine();
   TSShape::initStatics();
   Con::addConsumer(printSetUpErrors);
   ResourceManager->registerExtension(".dts", constructTSShape);
   ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
   if (!gServerSceneGraph)
      gServerSceneGraph = new SceneGraph(false);
   // A data root of its own (removed at exit): the generated terrain and
   // the soldier's shape.
   struct DataRoot
   {
      std::string folder;
      DataRoot()
      {
         char pattern[] = "/tmp/squadBenchXXXXXX";
         folder = mkdtemp(pattern) ? pattern : "";
         const std::string command =
            std::string("python3 '") + THAUM_TOOLS + "/makeAtlasTerrain.py' write '" + folder + "'";
         if (folder.empty() || std::system(command.c_str()) != 0)
            std::fprintf(stderr, "squad bench: the test terrain was not written\n");
         std::filesystem::create_directories(folder + "/vexa/shapes");
         std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/stormgild/unit/soldier.dts",
                                    folder + "/vexa/shapes/soldier.dts");
      }
      ~DataRoot()
      {
         std::error_code ignored;
         if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
      }
   };
   static const DataRoot data;
   const std::string& root = data.folder;
   std::filesystem::current_path(root);
   const char* paths[] = {"vexa"};
   ResourceManager->setModPaths(1, paths);
   Con::evaluate("datablock UnitData(UnitTemplateBlock1) { shapeFile = \"vexa/shapes/soldier.dts\";"
                 " boundingBox = \"1 1 2\"; maxDamage = 100; category = \"Units\"; };"
                 "datablock GameBaseData(SquadDataBlock) { category = \"Squads\"; };"
                 "new SimGroup(MissionCleanup);");
   if (!Sim::findObject("UnitTemplateBlock1"))
      std::fprintf(stderr, "squad bench: the soldier's datablock was not made\n");
   Con::removeConsumer(printSetUpErrors);
}

struct Battle
{
   std::vector<SimObjectPtr<SimObject>> objects;

   Squad* makeSquad(S32 side, S32 index, ThaumarchsConnection* owner, const Point3F& at, const Point3F& facing)
   {
      auto* squad = new Squad("Soldier", UnitsPerSquad, side * 100 + index);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      squad->registerObject();
      objects.emplace_back(squad);
      squad->setPlayerId(side);
      squad->setRememberedTeam(side);
      squad->setScanRange(60.0f);
      squad->setLeashFactor(3.0f);
      squad->setFormationSpacingFactor(2.0f);
      for (S32 i = 0; i < UnitsPerSquad; ++i)
      {
         Thaumarchs::UnitSpawnTemplate spawn;
         spawn.templateId = 1;
         Unit* unit = Unit::createFromTemplate(owner, side * 10000 + index * 100 + i, squad, spawn);
         if (!unit)
            continue;
         objects.emplace_back(unit);
         squad->addUnit(unit);
      }
      UnitStats base;
      base.set(UnitStats::HitPoints, 1.0e7f * UnitsPerSquad);
      base.set(UnitStats::MeleeDamage, 30.0f * UnitsPerSquad);
      base.set(UnitStats::MeleeSpeed, 320.0f);
      base.set(UnitStats::MeleeDistance, 150.0f);
      base.set(UnitStats::Speed, 400.0f);
      base.set(UnitStats::Defence, 20.0f);
      base.set(UnitStats::MaxMorale, 100.0f);
      squad->getStats().setBaseStats(base);
      squad->setFacing(facing);
      squad->placeUnitsInFormation(at);
      squad->calcCenter();
      return squad;
   }

   Battle()
   {
      startWorld();
      auto* terrain = new AtlasInstance2;
      terrain->setDataField(StringTable::insert("atlasFile"), nullptr, "vexa/data/terrains/atlasTest/unique.atlas");
      if (!terrain->registerObject())
      {
         std::fprintf(stderr, "squad bench: the test terrain did not load\n");
         delete terrain;
      }
      else
         objects.emplace_back(terrain);
      ThaumarchsConnection* owners[3] = {};
      for (S32 side = 1; side <= 2; ++side)
      {
         owners[side] = new ThaumarchsConnection;
         owners[side]->registerObject();
         owners[side]->setTeam(side);
         owners[side]->setPlayerId(side);
         objects.emplace_back(owners[side]);
      }
      // Two columns of pairs (13 and 12 rows, 17 units apart) across the
      // 256-unit terrain.
      std::vector<Squad*> sides[3];
      for (S32 index = 0; index < SquadsPerSide; ++index)
      {
         const F32 x = index < 13 ? 70.0f : 186.0f;
         const F32 y = 26.0f + F32(index % 13) * 17.0f;
         sides[1].push_back(makeSquad(1, index, owners[1], Point3F(x - 12.0f, y, 0.0f), Point3F(1, 0, 0)));
         sides[2].push_back(makeSquad(2, index, owners[2], Point3F(x + 12.0f, y, 0.0f), Point3F(-1, 0, 0)));
      }
      for (S32 index = 0; index < SquadsPerSide; ++index)
      {
         sides[1][size_t(index)]->attackSquad(sides[2][size_t(index)]);
         sides[2][size_t(index)]->attackSquad(sides[1][size_t(index)]);
      }
   }
   ~Battle()
   {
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

// Processor time of this thread: the machine may be shared, and other
// processes' time is not the tick's.
double threadSeconds()
{
   timespec now{};
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> values, double share)
{
   std::sort(values.begin(), values.end());
   const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
   return values[at];
}

void BM_SquadHostTick(benchmark::State& state)
{
   std::vector<double> ms;
   for (auto _ : state)
   {
      Battle battle;
      for (U32 i = 0; i < WarmUpTicks; ++i)
         Battle::tick();
      double seconds = 0.0;
      for (U32 i = 0; i < MeasuredTicks; ++i)
      {
         const double start = threadSeconds();
         Battle::tick();
         const double took = threadSeconds() - start;
         seconds += took;
         ms.push_back(took * 1000.0);
      }
      state.SetIterationTime(seconds);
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
} // namespace

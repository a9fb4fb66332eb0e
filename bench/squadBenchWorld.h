// The world of the squad battle benchmarks: the console, simulation and
// resource manager, the generated test terrain (tools/makeAtlasTerrain.py,
// 256 x 256 units of hills) in a data root of its own (removed at exit),
// the soldier's and the squads' datablocks; and the processor-time
// measures of a tick.
#pragma once

#include "benchEngine.h"
#include "platformPosix/posixMemory.h"

#include "atlas/core/atlasFile.h"
#include "atlas/runtime/atlasInstance2.h"
#include "core/stringTable.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "sceneGraph/sceneGraph.h"
#include "shapes/tsShape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <time.h>
#include <vector>

namespace squadBench
{
// Errors of the set-up (the battle's own traces are not printed).
inline void printSetUpErrors(U32 level, const char* line)
{
   if (level == Con::Error)
      std::fprintf(stderr, "%s\n", line);
}

// The console, simulation and resource manager once, the soldier's
// datablock and the squads' datablock.
inline void startWorld()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   // The battle's objects live on the heap as the game thread has it.
   PosixMemory::reserveLargePageHeap(PosixMemory::GameHeapReserveBytes);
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

// Processor time of this thread: the machine may be shared, and other
// processes' time is not the tick's.
inline double threadSeconds()
{
   timespec now{};
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double percentile(std::vector<double> values, double share)
{
   std::sort(values.begin(), values.end());
   const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
   return values[at];
}

inline double sum(const std::vector<double>& values)
{
   double total = 0.0;
   for (double value : values)
      total += value;
   return total;
}

// The generated terrain, hosted as the streamed terrain the units' ground
// rays hit; null when it did not load.
inline AtlasInstance2* addTestTerrain()
{
   auto* terrain = new AtlasInstance2;
   terrain->setDataField(StringTable::insert("atlasFile"), nullptr, "vexa/data/terrains/atlasTest/unique.atlas");
   if (terrain->registerObject())
      return terrain;
   std::fprintf(stderr, "squad bench: the test terrain did not load\n");
   delete terrain;
   return nullptr;
}

// The connection of player side (its team too), with the units set the
// battle scripts give every player's connection when it connects.
inline ThaumarchsConnection* addOwner(S32 side)
{
   auto* owner = new ThaumarchsConnection;
   owner->registerObject();
   owner->setTeam(side);
   owner->setPlayerId(side);
   const S32 id = S32(owner->getId());
   Con::evaluatef("%d.units = new SimSet(); %d.add(%d.units);", id, id, id);
   return owner;
}
// Registers squad for player side with soldiers of the owner (ids from
// side and index) and the battle's stats (hit points enough to last the
// measurement, adjusted as the caller asks); the squad and its units join
// objects.
inline void fillSquad(std::vector<SimObjectPtr<SimObject>>& objects, Thaumarchs::Squad* squad, S32 side,
                      S32 index, ThaumarchsConnection* owner, F32 scanRange,
                      const std::function<void(Thaumarchs::UnitStats&)>& adjust = {})
{
   const S32 units = squad->getInitialUnitCount();
   squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   squad->registerObject();
   objects.emplace_back(squad);
   squad->setPlayerId(side);
   squad->setRememberedTeam(side);
   squad->setScanRange(scanRange);
   squad->setLeashFactor(3.0f);
   squad->setFormationSpacingFactor(2.0f);
   for (S32 i = 0; i < units; ++i)
   {
      Thaumarchs::UnitSpawnTemplate spawn;
      spawn.templateId = 1;
      Thaumarchs::Unit* unit = Thaumarchs::Unit::createFromTemplate(owner, side * 10000 + index * 100 + i, squad, spawn);
      if (!unit)
         continue;
      objects.emplace_back(unit);
      squad->addUnit(unit);
   }
   Thaumarchs::UnitStats base;
   base.set(Thaumarchs::UnitStats::HitPoints, 1.0e7f * F32(units));
   base.set(Thaumarchs::UnitStats::MeleeDamage, 30.0f * F32(units));
   base.set(Thaumarchs::UnitStats::MeleeSpeed, 320.0f);
   base.set(Thaumarchs::UnitStats::MeleeDistance, 150.0f);
   base.set(Thaumarchs::UnitStats::Speed, 400.0f);
   base.set(Thaumarchs::UnitStats::Defence, 20.0f);
   base.set(Thaumarchs::UnitStats::MaxMorale, 100.0f);
   if (adjust)
      adjust(base);
   squad->getStats().setBaseStats(base);
}
} // namespace squadBench

// One host tick of 40 action points with "UnitInRange" rules among 500 units
// (50 squads of 10, half of them mob squads, scattered over 1000 x 1000
// units with a fixed seed): each point looks for the nearest unit of its
// range type within 60 units. The rules name the mobs of a point that
// spawned none, so no point ever counts a unit, reports and stops: every
// tick scans the units in range of all 40. Prints the median ms per tick;
// goal under 0.5 ms.
#include "benchEngine.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using Thaumarchs::ActionPointLocation;
using Thaumarchs::GameServer::ActionPoint;
using Thaumarchs::GameServer::ActivationRule;

namespace
{
constexpr S32 Points = 40;
constexpr S32 Squads = 50;
constexpr S32 UnitsPerSquad = 10;
constexpr F32 MapSize = 1000.0f;
constexpr F32 Range = 60.0f;
// The point whose spawns the rules ask for: it spawned none.
constexpr U32 EmptySpawnPoint = 999;

struct Field
{
   std::vector<SimObjectPtr<SimObject>> objects;
   std::vector<SimObjectPtr<ActionPointLocation>> points;
   bool ready = false;
   int mPeer = -1;

   Field()
   {
      startBenchEngine();
      Con::evaluate("datablock UnitData(ActionPointBenchUnit) { boundingBox = \"1 1 2\"; maxDamage = 100;"
                    " category = \"Units\"; };"
                    "datablock GameBaseData(ActionPointBenchSquad) { category = \"Squads\"; };"
                    "if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      auto* match = new Thaumarchs::GameServer::Match;
      if (!match->registerObject())
         return;
      // A peer for the reports: a point that counted a unit would send one
      // and wait for the server from then on.
      int handles[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handles) != 0)
         return;
      mPeer = handles[1];
      auto* coupling = Thaumarchs::GameServer::ServerCoupling::getInstance();
      coupling->attachSocket(std::make_shared<Thaumarchs::GameServer::Socket>(handles[0]));
      coupling->setMatch(match);
      std::mt19937 random(17);
      std::uniform_real_distribution<F32> across(0.0f, MapSize);
      for (S32 s = 0; s < Squads; ++s)
         if (!makeSquad(s, Point3F(across(random), across(random), 0.0f)))
            return;
      for (S32 p = 0; p < Points; ++p)
         if (!makePoint(*match, U32(p + 1), Point3F(across(random), across(random), 0.0f)))
            return;
      ready = true;
   }

   // Squads alternate between players' and mobs (each mob spawned at a
   // point of its own, never the one the rules name).
   // Everything goes, the match and the report peer with the connection.
   ~Field()
   {
      for (SimObjectPtr<ActionPointLocation>& point : points)
         if (point)
            point->deleteObject();
      for (auto object = objects.rbegin(); object != objects.rend(); ++object)
         if (*object)
            (*object)->deleteObject();
      Thaumarchs::GameServer::ServerCoupling::getInstance()->close();
      if (mPeer >= 0)
         ::close(mPeer);
   }

   bool makeSquad(S32 index, const Point3F& at)
   {
      const bool mob = index % 2;
      Thaumarchs::Squad* squad = mob ? new Thaumarchs::MobSquad : new Thaumarchs::Squad;
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("ActionPointBenchSquad")));
      if (!squad->registerObject())
         return false;
      objects.emplace_back(squad);
      squad->setSpawnTemplateId(index + 1);
      if (mob)
         squad->setSpawnDataId(index % Points + 1);
      for (S32 u = 0; u < UnitsPerSquad; ++u)
      {
         auto* unit = new Thaumarchs::Unit;
         unit->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("ActionPointBenchUnit")));
         MatrixF transform;
         transform.setPosition(at + Point3F(F32(u % 5) * 2.0f, F32(u / 5) * 2.0f, 0.0f));
         unit->setTransform(transform);
         if (!unit->registerObject())
            return false;
         objects.emplace_back(unit);
         squad->addUnit(unit);
         unit->setSquad(squad);
      }
      return true;
   }

   bool makePoint(Thaumarchs::GameServer::Match& match, U32 id, const Point3F& at)
   {
      auto* record = new ActionPoint;
      record->mActionPointId = id;
      auto rule = std::make_unique<ActivationRule>();
      rule->mActivationType = ActivationRule::UnitInRange;
      rule->mRangeType = ActivationRule::MobFromActionPoint;
      rule->mRange = Range;
      rule->mSpawnedFromId = EmptySpawnPoint;
      record->setPendingRule(std::move(rule));
      if (!record->registerObject())
         return false;
      auto* location = new ActionPointLocation;
      MatrixF transform;
      transform.setPosition(at);
      location->setTransform(transform);
      if (!location->registerObject())
      {
         record->deleteObject();
         return false;
      }
      location->setRecord(record);
      match.mActionPoints[id] = location;
      points.emplace_back(location);
      return true;
   }
};

void BM_ActionPointRangeTick(benchmark::State& state)
{
   Field f;
   if (!f.ready)
   {
      state.SkipWithError("the field was not set up");
      return;
   }
   const double median = benchManualMedianMs(
      state, [] {},
      [&] {
         for (ActionPointLocation* location : f.points)
            location->tick();
      });
   for (ActionPointLocation* location : f.points)
      if (location->getRecord()->mWaitingForServer)
         state.SkipWithError("a point counted a unit");
   state.counters["median ms"] = median;
   state.counters["goal ms"] = 0.5;
   char line[200];
   std::snprintf(line, sizeof line,
                 "action points: one tick of 40 range rules among 500 units: median %.3f ms (goal under 0.5 ms)",
                 median);
   std::printf("%s\n", line);
   setSummaryLine("action point tick", line);
}
BENCHMARK(BM_ActionPointRangeTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
} // namespace

// The host tick of a battle with mobs, with and without their AI: 50 mob
// squads of 12 (600 units) in a grid of posts 22 units apart on the
// generated test terrain, and 20 player squads of 12 among them, each
// ordered to attack a mob squad 6 units away. Every squad, mob or not,
// carries three automatic abilities (a targeted hostile one, a heal cast
// while a unit in range is wounded, a hostile area effect; 3 s reuse) and
// enough hit points that the fight lasts the whole measurement.
//
// BM_MobBattle/1: the AI on: the mobs' own AI (threats, patrol orders,
// behaviours) and the squads' automatic casting through the ability-casting
// AI (its clock fixed, so that every run draws alike).
// BM_MobBattle/0: the AI off: the mobs' AI switched off and a casting
// decision that casts nothing.
// Each prints the median and the 99th percentile of the ms per tick
// (processor time of the ticking thread) and the goal; once both ran, the
// summary line gives the AI's added cost at the median (goal: under 2 ms).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench
// --benchmark_filter=MobBattle.
#include "benchSummary.h"
#include "squadBenchWorld.h"

#include "game/gameProcess.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/unit/abilities/abilityCastAI.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <map>

using Thaumarchs::MobSquad;
using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitStats;
using Thaumarchs::GameServer::Ability;
using namespace squadBench;

namespace
{
constexpr S32 MobSquads = 50;
constexpr S32 PlayerSquads = 20;
constexpr S32 UnitsPerSquad = 12;
constexpr S32 MobColumns = 10;
constexpr F32 PostSpacing = 22.0f;
constexpr U32 WarmUpTicks = 64;
constexpr U32 MeasuredTicks = 600;
constexpr double GoalMs = 2.0;

// The abilities every squad carries (ids of the match's data).
constexpr U32 StrikeId = 701;
constexpr U32 HealId = 702;
constexpr U32 QuakeId = 703;

// An ability read from its record, as the match data brings it.
Ability* readAbility(U32 id, const char* name, U32 flags, F32 health, F32 radius)
{
   Thaumarchs::GameServer::BufferStream out;
   out.writeU32(id);
   out.writeString(name);
   for (const char* text : {"icon", "cast"})
      out.writeString(text);
   out.writeU32(0);
   out.writeString("projectile");
   out.writeU32(flags | Ability::RequiresTarget | Ability::AutoCast);
   out.writeF32(3000.0f); // reuse time
   for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
      out.writeU32(0);
   out.writeF32(health);
   out.writeU8(U8(Ability::HealthAmount));
   out.writeString("cursor");
   out.writeString("hit");
   out.writeF32(12.0f); // range
   out.writeF32(radius);
   for (S32 i = 0; i < 3; ++i) // a count of none, no threat, no target threat
      out.writeU32(0);
   out.writeU8(0);
   for (S32 i = 0; i < 3; ++i) // sound profile, shortcut, description
      out.writeString("");
   out.writeU32(0);
   const std::vector<U8> bytes = out.bytes();
   int handles[2];
   if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handles) != 0)
      return nullptr;
   Thaumarchs::GameServer::Socket socket(handles[0]);
   const bool sent = ::send(handles[1], bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
   ::close(handles[1]);
   auto* ability = new Ability;
   try
   {
      Thaumarchs::GameServer::NetworkStream stream(&socket);
      stream.readFrameBody(U32(bytes.size()));
      if (sent)
         ability->unpack(stream);
   }
   catch (...)
   {
      std::fprintf(stderr, "mob bench: the ability %s was not read\n", name);
   }
   ability->registerObject();
   return ability;
}

// The AI's fixed clock.
U32 fixedClock()
{
   return 1000;
}

// The decision of the battle without the AI: nothing is cast.
class NoCasting : public Thaumarchs::SquadHooks
{
public:
   bool decideAutocast(Squad&, Ability&, Thaumarchs::AutocastChoice&) override { return false; }
};

struct MobBattle
{
   std::vector<SimObjectPtr<SimObject>> objects;
   bool wasQuiet = false;
   NoCasting noCasting;

   Squad* makeSquad(Squad* squad, S32 side, S32 index, ThaumarchsConnection* owner, const Point3F& at)
   {
      fillSquad(objects, squad, side, index, owner, 20.0f, [](UnitStats& base) {
         // Hits count as threat to the mobs.
         base.set(UnitStats::ThreatMultiplier, 1.0f);
      });
      squad->addAbilities({S32(StrikeId), S32(HealId), S32(QuakeId)});
      squad->setFacing(Point3F(1, 0, 0));
      squad->placeUnitsInFormation(at);
      squad->calcCenter();
      return squad;
   }

   explicit MobBattle(bool ai)
   {
      startWorld();
      if (SimObject* terrain = addTestTerrain())
         objects.emplace_back(terrain);
      auto* match = new Thaumarchs::GameServer::Match;
      match->registerObject();
      auto* settings = new Thaumarchs::GameServer::MatchSettings;
      settings->registerObject();
      objects.emplace_back(settings);
      const F32 tuning[] = {0.2f, 40.0f, 1.0f, 0.05f, 0.8f};
      std::copy(std::begin(tuning), std::end(tuning), settings->mTuning);
      match->mSettings = settings;
      for (Ability* ability : {readAbility(StrikeId, "Strike", Ability::Hostile, -40.0f, 0.0f),
                               readAbility(HealId, "Heal", Ability::Friendly | Ability::TargetInRange, 30.0f, 0.0f),
                               readAbility(QuakeId, "Quake", Ability::Hostile | Ability::AreaEffect, -20.0f, 4.0f)})
         if (ability)
            match->adoptAbility(ability);
      Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
      Thaumarchs::AbilityCastAI::setClock(fixedClock);
      Thaumarchs::SquadHooks::install(ai ? nullptr : &noCasting);

      ThaumarchsConnection* owners[3] = {};
      for (S32 side = 1; side <= 2; ++side)
         objects.emplace_back(owners[side] = addOwner(side));
      std::vector<Squad*> mobs;
      for (S32 index = 0; index < MobSquads; ++index)
      {
         const Point3F post(18.0f + F32(index % MobColumns) * PostSpacing, 30.0f + F32(index / MobColumns) * 40.0f,
                            0.0f);
         auto* mob = new MobSquad("Soldier", UnitsPerSquad, 200 + index);
         makeSquad(mob, 2, index, owners[2], post);
         mob->setPost(post);
         mob->setAiActive(ai);
         mob->setInitialOrders({}, 0); // a patrol around the post
         mob->startNextOrder();
         mobs.push_back(mob);
      }
      for (S32 index = 0; index < PlayerSquads; ++index)
      {
         Squad* target = mobs[size_t(index * MobSquads / PlayerSquads)];
         Squad* squad = makeSquad(new Squad("Soldier", UnitsPerSquad, 100 + index), 1, index, owners[1],
                                  target->getCenter() + Point3F(0.0f, 6.0f, 0.0f));
         squad->attackSquad(target);
      }
      // Nothing the battle traces is printed or formatted while it ticks.
      wasQuiet = Con::isQuiet();
      Con::setQuiet(true);
   }
   ~MobBattle()
   {
      Con::setQuiet(wasQuiet);
      Thaumarchs::SquadHooks::install(nullptr);
      Thaumarchs::AbilityCastAI::setClock(nullptr);
      for (auto it = objects.rbegin(); it != objects.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
      Thaumarchs::BattleRoster::get(false).clear();
   }
   static void tick()
   {
      Sim::advanceTime(32);
      serverProcess(32);
   }
   // What shows the battle is on: the units attacking, and the abilities
   // waiting out their reuse time (used within the last 3 s).
   static void census(S32& attacking, S32& used)
   {
      attacking = used = 0;
      std::vector<Squad*> squads;
      for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
      {
         attacking += unit->getState() == Thaumarchs::UnitStateAttack ? 1 : 0;
         if (unit->getSquad() && std::find(squads.begin(), squads.end(), unit->getSquad()) == squads.end())
            squads.push_back(unit->getSquad());
      }
      for (Squad* squad : squads)
         for (S32 index = 0; index < 3; ++index)
            used += squad->getAbilityList().isReady(index) ? 0 : 1;
   }
};

// The median ms per tick of each way measured in this run (0: off, 1: on).
std::map<S32, double>& medians()
{
   static std::map<S32, double> values;
   return values;
}

void BM_MobBattle(benchmark::State& state)
{
   const bool ai = state.range(0) != 0;
   std::vector<double> ms;
   S32 attacking = 0, used = 0;
   for (auto _ : state)
   {
      MobBattle battle(ai);
      for (U32 i = 0; i < WarmUpTicks; ++i)
         MobBattle::tick();
      std::vector<double> ticks;
      for (U32 i = 0; i < MeasuredTicks; ++i)
      {
         const double start = threadSeconds();
         MobBattle::tick();
         ticks.push_back((threadSeconds() - start) * 1000.0);
      }
      ms.insert(ms.end(), ticks.begin(), ticks.end());
      state.SetIterationTime(sum(ticks) / 1000.0);
      MobBattle::census(attacking, used);
   }
   const double median = percentile(ms, 0.5);
   const double p99 = percentile(ms, 0.99);
   state.counters["median ms"] = median;
   state.counters["p99 ms"] = p99;
   medians()[ai ? 1 : 0] = median;
   char line[300];
   std::snprintf(line, sizeof(line),
                 "host tick of %d mob squads (%d units) against %d squads, AI %s: median %.3f ms, 99th %.3f ms "
                 "(goal: the AI adds under %.0f ms at the median); at the end %d units attack, %d abilities "
                 "recharge",
                 MobSquads, MobSquads * UnitsPerSquad, PlayerSquads, ai ? "on" : "off", median, p99, GoalMs,
                 attacking, used);
   std::printf("%s\n", line);
   setSummaryLine(ai ? "mob battle ai" : "mob battle no ai", line);
   if (medians().count(0) && medians().count(1))
   {
      std::snprintf(line, sizeof(line), "mob battle: the AI adds %.3f ms a tick at the median (goal under %.0f ms)",
                    medians()[1] - medians()[0], GoalMs);
      std::printf("%s\n", line);
      setSummaryLine("mob battle ai cost", line);
   }
}
BENCHMARK(BM_MobBattle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
} // namespace

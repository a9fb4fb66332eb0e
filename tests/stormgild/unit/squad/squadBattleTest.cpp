// A whole battle, headless: the engine hosts with its own client over the
// local game connection, the current match comes from the match data of
// tests/fixtures/stormgild/unit/makeBattleMatch.py sent by the stand-in game
// server (two players, the morale recovery share 0.2, the defence curve
// (40, 1, 0.05, 0.8)), and two armies of 16 squads of 12 soldiers (dodge and
// critical chance 0.25) get attack orders by script; a script re-aims every
// squad whose target has gone, until one army has no living unit. Every
// squad runs its own tick on the host: morale (maximum 100, back at 0.2 a
// second out of the fight) breaks at a loss of 100 and routs the squad
// (half speed) until it is back at 80, and two abilities are cast
// automatically through a casting decision the test installs: "Smite" (40
// damage before defence to the first enemy unit within 12 of the
// commander) and "Mend" (heals 30 on the most wounded own unit).
//
// The battle runs twice, each time in a fresh process (the test program run
// again with SquadBattle.OneRun), so that object ids and seeds start alike:
// both runs must log byte-identical "[UNITDAMAGE]" traces and end alike
// (winner, survivors, tick of the last death). tools/checkBattleTrace.py
// recomputes every strike of the trace and the shares of dodges and
// critical hits, and every "Smite" line against the ability's damage after
// defence; the stand-in game server decodes one unit-killed report of cause 1
// (a strike) or 2 (an ability) for every death, and "onDeath" runs once per
// death. On the client every dead unit's ghost has handled its death and
// lies within half a unit of the host's body.
//
// The mob battle (THAUM_BATTLE_MOBS set, SquadBattle.MobsAgainstAutomaticCasters):
// army 2 are mob squads that see 10 units around them; they patrol around
// their posts until tick 64, then get an aggressive order to the action
// point on army 1's line, and their own AI (threats, orders) leads them
// from there. Army 1 attacks at tick 64 and casts its abilities through the
// squads' own ability-casting AI (its clock fixed): "Smite" (a targeted
// hostile ability), "Mend" (heals when a unit in range is wounded) and
// "Quake" (an area effect). The trace then also holds the "[UNITAI]" lines
// of the casts the AI decided.
#include "../../gameserver/couplingTestSupport.h"
#include "../../recordSupport.h"

#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "math/mRandom.h"
#include "shapes/tsShape.h"
#include "sim/net/netConnection.h"
#include "sim/net/netObject.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/unit/abilities/abilityCastAI.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/body/unitResources.h"
#include "../../../localConnectionFrame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>

using namespace couplingTest;
using Thaumarchs::AutocastChoice;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::MobOrderRecord;
using Thaumarchs::MobSquad;
using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitSpawnTemplate;
using Thaumarchs::UnitStats;

namespace
{
// A smaller battle for a quick look: THAUM_BATTLE_SQUADS squads a side.
const S32 SquadsPerSide = std::getenv("THAUM_BATTLE_SQUADS") ? std::atoi(std::getenv("THAUM_BATTLE_SQUADS")) : 16;
constexpr const char* MobsVariable = "THAUM_BATTLE_MOBS";
// Army 2 of mob squads (see above).
const bool MobBattle = std::getenv(MobsVariable) != nullptr;
constexpr S32 UnitsPerSquad = 12;
const S32 MaxTicks = MobBattle ? 3000 : 12000;
constexpr S32 MobBattleSquads = 12;
// Squads of 8 in the mob battle, which keeps its run short.
constexpr S32 MobBattleUnits = 8;
const S32 SquadUnits = MobBattle ? MobBattleUnits : UnitsPerSquad;
// When the mobs leave their patrols and army 1 attacks.
constexpr S32 MobAttackTick = 64;
constexpr U32 MobTargetPoint = 1;
constexpr F32 MobScanRange = 10.0f;
constexpr S32 Seed = 4242;
constexpr const char* OutputVariable = "THAUM_BATTLE_OUT";
constexpr U32 SmiteId = 501;
constexpr U32 MendId = 502;
constexpr U32 QuakeId = 503;
constexpr S32 RoutModifierId = 601;
constexpr F32 AbilityRange = 12.0f;
// Mend waits for a unit this wounded.
constexpr F32 MendWound = 30.0f;

// The casting decision of the battle: Smite on the first enemy unit of the
// squad's target within range of its commander, Mend on the most wounded
// own unit. Counts what it started.
class BattleCasting : public Thaumarchs::SquadHooks
{
public:
   bool decideAutocast(Squad& squad, Ability& ability, AutocastChoice& choice) override
   {
      Unit* commander = squad.getCommander();
      Unit* chosen = nullptr;
      if (!commander)
         return false;
      if (ability.hasFlag(Ability::Hostile))
      {
         Squad* target = squad.getTargetSquad();
         for (Unit* unit : target ? target->getUnits() : std::vector<Unit*>{})
         {
            Point3F apart = unit->getPosition() - commander->getPosition();
            apart.z = 0.0f;
            if (!unit->isDead() && apart.len() <= ability.getRange())
            {
               chosen = unit;
               break;
            }
         }
      }
      else
      {
         F32 worst = MendWound;
         for (Unit* unit : squad.getUnits())
            if (!unit->isDead() && unit->getDamageLevel() > worst)
            {
               worst = unit->getDamageLevel();
               chosen = unit;
            }
      }
      if (!chosen)
         return false;
      choice.target = chosen;
      ++casts[ability.getAbilityId()];
      return true;
   }
   std::map<U32, S32> casts;
};

// While the armies form, nothing is cast (the squads' own casting decision
// would answer otherwise); the battle's decision takes over at the start.
class NoCasting : public Thaumarchs::SquadHooks
{
public:
   bool decideAutocast(Squad&, Ability&, AutocastChoice&) override { return false; }
};

// The strike traces of the run.
std::vector<std::string>& traces()
{
   static std::vector<std::string> lines;
   return lines;
}

void recordTrace(U32, const char* line)
{
   if (std::strstr(line, "[UNITDAMAGE]") || (MobBattle && std::strstr(line, "[UNITAI]")))
      traces().emplace_back(line);
}

// Where every unit of the host stands, to the bit: a hash (64-bit FNV-1a) of
// each unit's id and position in roster order, as a line of the outcome, so
// that a change in the steering shows even where no strike changes.
std::string positionsLine(S32 tick)
{
   U64 hash = 14695981039346656037ull;
   auto add = [&](const void* bytes, size_t size) {
      for (size_t i = 0; i < size; ++i)
         hash = (hash ^ static_cast<const U8*>(bytes)[i]) * 1099511628211ull;
   };
   for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
   {
      const U32 id = unit->getId();
      const Point3F at = unit->getPosition();
      add(&id, sizeof id);
      add(&at.x, sizeof at.x);
      add(&at.y, sizeof at.y);
      add(&at.z, sizeof at.z);
   }
   char line[64];
   std::snprintf(line, sizeof line, "positions %d %016llx", tick, static_cast<unsigned long long>(hash));
   return line;
}

constexpr const char* kBattleScripts = R"(
function Unit::onDeath(%this) { $battleDeaths++; %this.removeFromSquad(); }
function Squad::onAbilityActivate(%this, %abilityId) {}
function Squad::fireAbilityProjectile(%this, %abilityId, %unit) {}
// Every squad that still has units and whose target has gone attacks the
// nearest enemy squad that still has units (else the first such squad).
function reaimArmies()
{
   for (%side = 1; %side <= $reaimSides; %side++)
      for (%i = 0; %i < $squadsPerSide; %i++)
      {
         %squad = $army[%side, %i];
         if (%squad.getCount() == 0)
            continue;
         %target = %squad.getTarget();
         if (%target != -1 && isObject(%target) && %target.getCount() > 0)
            continue;
         %next = %squad.findClosestEnemySquad();
         if (%next == 0 || %next.getCount() == 0)
         {
            %next = 0;
            for (%j = 0; %j < $squadsPerSide && %next == 0; %j++)
               if ($army[3 - %side, %j].getCount() > 0)
                  %next = $army[3 - %side, %j];
         }
         if (%next != 0)
            %squad.attack(%next);
      }
}
)";

class SquadBattle : public CouplingTest
{
protected:
   static void SetUpTestSuite()
   {
      CouplingTest::SetUpTestSuite();
      TSShape::initStatics();
      namespace fs = std::filesystem;
      sRoot = new TempDir;
      fs::create_directories(sRoot->path() + "/common/shapes");
      fs::create_directories(sRoot->path() + "/vexa/data");
      fs::copy_file(std::string(THAUM_FIXTURES) + "/stormgild/unit/soldier.dts",
                    sRoot->path() + "/common/shapes/soldier.dts");
      sOldDir = fs::current_path().string();
      fs::current_path(sRoot->path());
   }
   // The resource manager comes after the coupling's set-up, which reads
   // the preferences from a file outside the data root.
   void SetUp() override
   {
      CouplingTest::SetUp();
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
      Con::evaluate("datablock UnitData(UnitTemplateBlock1) { shapeFile = \"common/shapes/soldier.dts\";"
                    " boundingBox = \"1 1 2\"; maxDamage = 100; category = \"Units\"; };"
                    "datablock GameBaseData(SquadDataBlock) { category = \"Squads\"; };"
                    "new SimGroup(ClientMissionCleanup); new SimGroup(MissionCleanup);");
   }
   static void TearDownTestSuite()
   {
      std::filesystem::current_path(sOldDir);
      delete sRoot;
      CouplingTest::TearDownTestSuite();
   }

   // Pumps the main thread until condition holds, polled every pass: what
   // it waits for comes from the stand-in game server (another process) and
   // the coupling's reader thread, so it counts no passes; the limit of two
   // minutes only ends a run whose messages never come.
   static bool pumpUntilServerAnswers(const std::function<bool()>& condition)
   {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!condition())
      {
         if (std::chrono::steady_clock::now() >= giveUp)
            return false;
         pump();
      }
      return true;
   }

   // The coupling tests' login, each wait on the stand-in server with the
   // limit above: two battles and the stand-in servers of both share a
   // loaded machine, where the login alone may take seconds.
   void logInAndWait()
   {
      server->command("on 1 send login_response result=0");
      ASSERT_TRUE(coupling()->connect("127.0.0.1", server->tcpPort(), true));
      ASSERT_NE("", server->waitFor("FRAME 1 ", pump, 120000)) << "the login reaches the server";
      ASSERT_TRUE(pumpUntilServerAnswers([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   }

   // One host and client tick (32 ms), the game-server link included.
   void frame()
   {
      Net::process();
      stepLocalFrame(host, client);
   }

   Squad* makeSquad(S32 side, S32 index, ThaumarchsConnection* owner, const Point3F& at, const Point3F& facing)
   {
      char name[32];
      std::snprintf(name, sizeof name, "Army%dSquad%02d", side, index);
      const bool mob = MobBattle && side == 2;
      Squad* squad = mob ? new MobSquad("Soldier", SquadUnits, side * 100 + index)
                         : new Squad("Soldier", SquadUnits, side * 100 + index);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject(name));
      squad->setPlayerId(side);
      squad->setRememberedTeam(side);
      squad->setScanRange(mob ? MobScanRange : 400.0f);
      squad->setFormationSpacingFactor(2.0f);
      for (S32 i = 0; i < SquadUnits; ++i)
      {
         UnitSpawnTemplate spawn;
         spawn.templateId = 1;
         Unit* unit = Unit::createFromTemplate(owner, S32(side * 10000 + index * 100 + i), squad, spawn);
         EXPECT_TRUE(unit);
         squad->addUnit(unit);
      }
      squad->setCommander(squad->getUnits().front());
      UnitStats base;
      base.set(UnitStats::HitPoints, 100.0f * SquadUnits);
      base.set(UnitStats::MeleeDamage, 30.0f * SquadUnits);
      base.set(UnitStats::MeleeSpeed, 320.0f);   // 10 ticks
      base.set(UnitStats::MeleeDistance, 150.0f); // 1.5 radii
      base.set(UnitStats::Speed, 400.0f);
      base.set(UnitStats::Defence, 20.0f);
      base.set(UnitStats::MaxMorale, 100.0f);
      base.set(UnitStats::MoraleRegen, 0.2f);
      // In the stats, so that a recalculation (a rout) keeps them.
      base.set(UnitStats::Dodge, 0.25f);
      base.set(UnitStats::Critical, 0.25f);
      squad->getStats().setBaseStats(base);
      if (!MobBattle)
         squad->addAbilities({S32(SmiteId), S32(MendId)});
      else if (!mob)
         squad->addAbilities({S32(SmiteId), S32(MendId), S32(QuakeId)});
      squad->setDodge(0.25f);
      squad->setCritical(0.25f);
      squad->setFacing(facing);
      squad->placeUnitsInFormation(at);
      squad->calcCenter();
      if (auto* mobSquad = dynamic_cast<MobSquad*>(squad))
         mobSquad->setPost(at);
      Con::evaluatef("$army[%d, %d] = %d;", side, index, squad->getId());
      squads.emplace_back(squad);
      return squad;
   }

   // Smite, Mend and the rout (half speed) join the match's data; in the
   // mob battle Mend is cast by any wounded unit in range, and Quake (an
   // area effect) joins them.
   void addAbilitiesAndRout(Match& match)
   {
      std::vector<std::tuple<U32, const char*, F32, U32>> abilities = {
         {SmiteId, "Smite", -40.0f, U32(Ability::Hostile)},
         {MendId, "Mend", MendWound, U32(Ability::Friendly) | (MobBattle ? U32(Ability::TargetInRange) : 0)}};
      if (MobBattle)
         abilities.emplace_back(QuakeId, "Quake", -20.0f, U32(Ability::Hostile | Ability::AreaEffect));
      for (const auto& [id, name, health, flags] : abilities)
      {
         records::AbilityRecord record;
         record.id = id;
         record.name = name;
         record.flags = flags | Ability::RequiresTarget | Ability::AutoCast;
         record.range = AbilityRange;
         record.radius = id == QuakeId ? 4.0f : 0.0f;
         record.health = health;
         record.reuseTime = 3000.0f;
         Ability* ability = record.read().release();
         EXPECT_TRUE(ability->registerObject());
         match.adoptAbility(ability);
      }
      records::ModifierRecord rout;
      rout.id = RoutModifierId;
      rout.name = "Rout";
      rout.harmful = true;
      rout.factor(Thaumarchs::GameServer::Modifier::Speed, 0.5f);
      match.mItems.push_back(rout.read());
      match.mNamedModifiers["RoutModifierId"] = RoutModifierId;
   }

   // Whether a unit of the side still lives.
   bool sideAlive(S32 side) const
   {
      for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
         if (unit->getTeam() == side && !unit->isDead())
            return true;
      return false;
   }

   // The battle; its trace and outcome as text.
   std::string fight()
   {
      logInAndWait();
      if (HasFatalFailure())
         return "";
      SimObjectPtr<Match> match = makeMatch(1);
      std::ifstream file(THAUM_FIXTURES "/stormgild/unit/battleMatch.bin", std::ios::binary);
      const std::vector<U8> body{std::istreambuf_iterator<char>(file), {}};
      EXPECT_FALSE(body.empty());
      server->command(frameCommand(9, body));
      EXPECT_TRUE(pumpUntilServerAnswers([&] { return match && match->getSettings(); }));
      if (!match || !match->getSettings())
         return "";
      EXPECT_FLOAT_EQ(0.2f, match->getSettings()->mTuning[0]);
      EXPECT_FLOAT_EQ(40.0f, match->getSettings()->mTuning[1]);
      EXPECT_FLOAT_EQ(0.8f, match->getSettings()->mTuning[4]);
      addAbilitiesAndRout(*match);
      Thaumarchs::SquadHooks::install(&forming);

      ThaumarchsConnection* owners[3] = {};
      for (S32 side = 1; side <= 2; ++side)
      {
         owners[side] = new ThaumarchsConnection;
         EXPECT_TRUE(owners[side]->registerObject());
         owners[side]->setTeam(side);
         owners[side]->setPlayerId(side);
         keep.emplace_back(owners[side]);
      }
      client = new GameConnection;
      EXPECT_TRUE(client->registerObject());
      EXPECT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      EXPECT_TRUE(host);
      if (!host)
         return "";

      Con::evaluate(kBattleScripts);
      Con::setIntVariable("$squadsPerSide", SquadsPerSide);
      // The mobs find their own targets.
      Con::setIntVariable("$reaimSides", MobBattle ? 1 : 2);
      if (MobBattle)
         addActionPoint(*match, MobTargetPoint, Point3F(-14.0f, 0.0f, 0.0f));
      Con::setIntVariable("$battleDeaths", 0);
      for (S32 index = 0; index < SquadsPerSide; ++index)
      {
         const F32 y = (F32(index) - 7.5f) * 16.0f;
         makeSquad(1, index, owners[1], Point3F(-14.0f, y, 0.0f), Point3F(1, 0, 0));
         makeSquad(2, index, owners[2], Point3F(14.0f, y, 0.0f), Point3F(-1, 0, 0));
      }
      // The battle starts once the client holds every squad and unit, as a
      // match starts once its clients are ready.
      host->activateGhosting();
      for (S32 i = 0; i < 5000 && !host->isGhosting(); ++i)
         frame();
      EXPECT_TRUE(host->isGhosting());
      for (S32 i = 0; i < 20; ++i)
         frame();

      // The same seeds for every run.
      Unit::seedCombatRolls(Seed);
      gRandomGenerator.setSeed(Seed);
      MRandomLCG::resetGlobalSeed();
      Con::addConsumer(recordTrace);
      if (!MobBattle)
      {
         Thaumarchs::SquadHooks::install(&casting);
         for (S32 index = 0; index < SquadsPerSide; ++index)
            for (S32 side = 1; side <= 2; ++side)
               Con::evaluatef("$army[%d, %d].attack($army[%d, %d]);", side, index, 3 - side, index);
      }
      else
      {
         // The squads' own casting AI, on a clock of its own.
         Thaumarchs::AbilityCastAI::setClock([]() -> U32 { return 1000; });
         Thaumarchs::SquadHooks::install(nullptr);
         for (Squad* squad : mobs())
         {
            MobOrderRecord patrol;
            patrol.mKind = MobOrderRecord::Patrol;
            patrol.mRadius = 4.0f;
            patrol.mDuration = MobOrderRecord::DefaultDuration;
            static_cast<MobSquad*>(squad)->setInitialOrders({patrol}, 0);
            static_cast<MobSquad*>(squad)->startNextOrder();
         }
      }

      S32 tick = 0;
      S32 lastDeathTick = 0;
      S32 deaths = 0;
      S32 killedReports = 0;
      S32 routs = 0;
      std::vector<bool> broken(squads.size(), false);
      std::vector<std::string> reports;
      std::vector<std::string> positions;
      auto drain = [&] {
         for (const std::string& event : server->drainEvents())
            if (event.rfind("UNITKILLED ", 0) == 0)
               reports.push_back(event);
      };
      while (tick < MaxTicks && sideAlive(1) && sideAlive(2))
      {
         ++tick;
         if (MobBattle && tick == MobAttackTick)
         {
            MobOrderRecord aggressive;
            aggressive.mKind = MobOrderRecord::Aggressive;
            aggressive.mTargetId = MobTargetPoint;
            aggressive.mDuration = MobOrderRecord::DefaultDuration;
            for (Squad* squad : mobs())
               static_cast<MobSquad*>(squad)->applyOrderUpdate({aggressive}, 0);
            for (S32 index = 0; index < SquadsPerSide; ++index)
               Con::evaluatef("$army[1, %d].attack($army[2, %d]);", index, index);
         }
         if (tick % 16 == 0 && (!MobBattle || tick > MobAttackTick))
            Con::evaluate("reaimArmies();");
         frame();
         for (size_t i = 0; i < squads.size(); ++i)
         {
            const bool isBroken = squads[i] && squads[i]->isMoraleBroken();
            routs += isBroken && !broken[i] ? 1 : 0;
            broken[i] = isBroken;
         }
         const S32 now = Con::getIntVariable("$battleDeaths");
         if (now != deaths)
         {
            deaths = now;
            lastDeathTick = tick;
         }
         if (tick % 32 == 0)
            drain();
         if (tick % 8 == 0)
            positions.push_back(positionsLine(tick));
      }
      Con::removeConsumer(recordTrace);
      Thaumarchs::SquadHooks::install(nullptr);
      Thaumarchs::AbilityCastAI::setClock(nullptr);
      S32 dead = 0;
      S32 survivors = 0;
      for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
         (unit->isDead() ? dead : survivors) += 1;
      // Every dead unit that has a ghost on the client has its death
      // handled there (the last ones within a few packets).
      auto ghostDeaths = [&](bool handledOnly) {
         S32 count = 0;
         for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
         {
            auto* ghost = unit->isDead() ? dynamic_cast<Unit*>(client->resolveGhost(host->getGhostIndex(unit)))
                                         : nullptr;
            count += ghost && (!handledOnly || ghost->isDeathHandled()) ? 1 : 0;
         }
         return count;
      };
      for (S32 i = 0; i < 1000 && ghostDeaths(true) < ghostDeaths(false); ++i)
         frame();
      const S32 handled = ghostDeaths(true);
      const S32 ghostedDead = ghostDeaths(false);
      // Every dead unit's ghost lies where the host's body lies: a death
      // mid-stride brings the last position along.
      S32 bodiesAway = 0;
      F32 farthest = 0.0f;
      for (Unit* unit : Thaumarchs::BattleRoster::get(false).getUnits())
         if (unit->isDead())
            if (auto* ghost = dynamic_cast<Unit*>(client->resolveGhost(host->getGhostIndex(unit))))
            {
               const F32 apart = (ghost->getPosition() - unit->getPosition()).len();
               bodiesAway += apart > 0.5f ? 1 : 0;
               farthest = std::max(farthest, apart);
            }
      // Every report of a death reaches the stand-in game server.
      pumpUntilServerAnswers([&] {
         drain();
         return S32(reports.size()) >= dead;
      });
      // Killed by a strike (cause 1) or by an ability (cause 2).
      for (const std::string& report : reports)
         if (report.rfind("UNITKILLED cause=1 ", 0) == 0 || report.rfind("UNITKILLED cause=2 ", 0) == 0)
            ++killedReports;

      std::ostringstream out;
      for (const std::string& line : traces())
         out << line << "\n";
      for (const std::string& line : positions)
         out << line << "\n";
      out << "winner " << (sideAlive(1) ? 1 : sideAlive(2) ? 2 : 0) << " survivors " << survivors
          << " lastDeathTick " << lastDeathTick << " ticks " << tick << "\n";
      out << "dead " << dead << " onDeath " << deaths << " reports " << killedReports << " reportsOfAnyCause "
          << reports.size() << " deathsHandledByGhosts " << handled << " deadWithGhosts " << ghostedDead << "\n";
      out << "deadGhostsAwayFromTheirBodies " << bodiesAway << " farthest " << farthest << "\n";
      out << "routs " << routs << " smites " << casting.casts[SmiteId] << " mends " << casting.casts[MendId] << "\n";
      return out.str();
   }

   // The mob squads still there.
   std::vector<Squad*> mobs() const
   {
      std::vector<Squad*> found;
      for (const SimObjectPtr<Squad>& squad : squads)
         if (dynamic_cast<MobSquad*>(squad.getObject()))
            found.push_back(squad);
      return found;
   }

   // An action point of the match at position.
   void addActionPoint(Match& match, U32 id, const Point3F& position)
   {
      auto* location = new Thaumarchs::ActionPointLocation;
      MatrixF at;
      at.setPosition(position);
      location->setTransform(at);
      EXPECT_TRUE(location->registerObject());
      keep.emplace_back(location);
      auto* record = new Thaumarchs::GameServer::ActionPoint;
      record->mActionPointId = id;
      EXPECT_TRUE(record->registerObject());
      location->setRecord(record);
      match.mActionPoints[id] = location;
   }

   void TearDown() override
   {
      Thaumarchs::SquadHooks::install(nullptr);
      Thaumarchs::AbilityCastAI::setClock(nullptr);
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      for (SimObjectPtr<SimObject>& object : keep)
         if (object)
            object->deleteObject();
      Thaumarchs::BattleRoster::get(false).clear();
      Thaumarchs::BattleRoster::get(true).clear();
      for (const char* name : {"ClientMissionCleanup", "MissionCleanup", "UnitTemplateBlock1", "SquadDataBlock"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      UnitResources::release();
      ResManager::destroy();
      CouplingTest::TearDown();
   }

   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
   std::vector<SimObjectPtr<SimObject>> keep;
   std::vector<SimObjectPtr<Squad>> squads;
   BattleCasting casting;
   NoCasting forming;
   static inline TempDir* sRoot = nullptr;
   static inline std::string sOldDir;
};

std::string readText(const std::string& path)
{
   std::ifstream file(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(file), {});
}

// A line of the outcome's numbers: the value after word.
S32 valueAfter(const std::string& text, const std::string& word)
{
   const size_t at = text.rfind(word + " ");
   return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + word.size() + 1);
}

// Battles of squads a side, side by side, each in a process of its own (the
// test program run again with SquadBattle.OneRun, not a shard of this one),
// with its files in dir: their outcomes (empty for a run that failed).
std::vector<std::string> runBattles(const std::string& dir, S32 count, S32 squads, bool mobs = false)
{
   char self[4096] = {};
   EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
   std::string all;
   for (S32 run = 0; run < count; ++run)
   {
      const std::string path = dir + "/run" + std::to_string(run);
      all += "(env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_FILTER THAUM_BATTLE_SQUADS=" +
             std::to_string(squads) + (mobs ? std::string(" ") + MobsVariable + "=1" : std::string()) + " " +
             OutputVariable + "=" + path + ".txt " + self +
             " --gtest_filter=SquadBattle.OneRun > " + path + ".log 2>&1; echo $? > " + path + ".rc) & ";
   }
   EXPECT_EQ(0, std::system((all + "wait").c_str()));
   std::vector<std::string> outcomes;
   for (S32 run = 0; run < count; ++run)
   {
      const std::string path = dir + "/run" + std::to_string(run);
      outcomes.push_back(readText(path + ".txt"));
      EXPECT_EQ("0\n", readText(path + ".rc")) << readText(path + ".log").substr(0, 20000);
      EXPECT_FALSE(outcomes.back().empty()) << readText(path + ".log").substr(0, 20000);
   }
   return outcomes;
}
} // namespace

// One battle, written to the file the environment names (skipped otherwise:
// the test below runs it in processes of its own).
TEST_F(SquadBattle, OneRun)
{
   const char* output = std::getenv(OutputVariable);
   if (!output || !*output)
      GTEST_SKIP() << "run by SquadBattle.TwoRunsFightTheSameBattle";
   const std::string result = fight();
   std::ofstream(output, std::ios::binary) << result;
   EXPECT_FALSE(result.empty());
}

TEST_F(SquadBattle, TwoRunsFightTheSameBattle)
{
   if (std::getenv(OutputVariable))
      GTEST_SKIP() << "inside a run";
   TempDir dir;
   const std::vector<std::string> runs = runBattles(dir.path(), 2, SquadsPerSide);
   ASSERT_FALSE(runs[0].empty() || runs[1].empty());
   EXPECT_TRUE(runs[0] == runs[1]) << "the two runs differ";
   // ... and the battle recorded before the steering looked up neighbours
   // through the roster's grid: the same strikes, the same steps.
   const std::string recorded = readText(THAUM_FIXTURES "/stormgild/unit/squadBattleOutcome.txt");
   ASSERT_FALSE(recorded.empty());
   if (runs[0] != recorded)
   {
      size_t at = 0;
      while (at < runs[0].size() && at < recorded.size() && runs[0][at] == recorded[at])
         ++at;
      const size_t from = runs[0].rfind('\n', at) == std::string::npos ? 0 : runs[0].rfind('\n', at) + 1;
      ADD_FAILURE() << "the battle differs from the recorded one from byte " << at << ":\n"
                    << runs[0].substr(from, 300) << "\nrecorded:\n" << recorded.substr(from, 300);
   }
   const std::string& outcome = runs[0];
   const S32 winner = valueAfter(outcome, "winner");
   const S32 dead = valueAfter(outcome, "dead");
   EXPECT_TRUE(winner == 1 || winner == 2) << outcome.substr(outcome.size() > 400 ? outcome.size() - 400 : 0);
   EXPECT_GT(valueAfter(outcome, "survivors"), 0);
   EXPECT_GE(dead, SquadsPerSide * UnitsPerSquad);
   EXPECT_EQ(dead, valueAfter(outcome, "onDeath"));
   EXPECT_EQ(dead, valueAfter(outcome, "reports"));
   EXPECT_EQ(dead, valueAfter(outcome, "reportsOfAnyCause"));
   EXPECT_GT(valueAfter(outcome, "deadWithGhosts"), 0);
   // Every dead unit's ghost handled its death: a squad read before its
   // units' ghosts arrived still takes them in as they come.
   EXPECT_EQ(valueAfter(outcome, "deadWithGhosts"), valueAfter(outcome, "deathsHandledByGhosts"));
   // ... and lies within half a unit of the host's body.
   EXPECT_EQ(0, valueAfter(outcome, "deadGhostsAwayFromTheirBodies")) << outcome.substr(outcome.rfind("dead "));
   EXPECT_GT(valueAfter(outcome, "lastDeathTick"), 0);
   // Morale and both abilities took part.
   EXPECT_GT(valueAfter(outcome, "routs"), 0);
   EXPECT_GT(valueAfter(outcome, "smites"), 0);
   EXPECT_GT(valueAfter(outcome, "mends"), 0);

   const std::string check = "python3 " THAUM_TOOLS "/checkBattleTrace.py " + dir.path() +
                             "/run0.txt --units 12 --hit-points 100 --curve 40 1 0.05 0.8"
                             " --ability Smite=40 --ability-defence 20 > " + dir.path() +
                             "/check.txt 2>&1";
   EXPECT_EQ(0, std::system(check.c_str())) << readText(dir.path() + "/check.txt");
}

// The battle above in small, among the shards (the whole battle runs as
// SquadBattle.TwoRunsFightTheSameBattle, alone): every unit that died, most
// of them mid-stride, lies on the client where its body lies on the host,
// not where the client's copy had walked on to.
TEST(SmallSquadBattle, DeadUnitsLieOnTheClientWhereTheyFellOnTheHost)
{
   if (std::getenv(OutputVariable))
      GTEST_SKIP() << "inside a run";
   constexpr S32 Squads = 4;
   TempDir dir;
   const std::string outcome = runBattles(dir.path(), 1, Squads)[0];
   ASSERT_FALSE(outcome.empty());
   EXPECT_GE(valueAfter(outcome, "dead"), Squads * UnitsPerSquad);
   EXPECT_GT(valueAfter(outcome, "deadWithGhosts"), 0);
   EXPECT_EQ(0, valueAfter(outcome, "deadGhostsAwayFromTheirBodies")) << outcome.substr(outcome.rfind("dead "));
}

// Mob squads that patrol, then march on army 1 with their own AI, against
// squads whose abilities the casting AI uses: a winner within 3,000 ticks,
// the same battle twice, every strike and ability hit as the formulas say,
// and AI casts of the three kinds.
TEST_F(SquadBattle, MobsAgainstAutomaticCastersFightTheSameBattleTwice)
{
   if (std::getenv(OutputVariable))
      GTEST_SKIP() << "inside a run";
   TempDir dir;
   const std::vector<std::string> runs = runBattles(dir.path(), 2, MobBattleSquads, true);
   ASSERT_FALSE(runs[0].empty() || runs[1].empty());
   EXPECT_TRUE(runs[0] == runs[1]) << "the two runs differ";
   const std::string& outcome = runs[0];
   const S32 winner = valueAfter(outcome, "winner");
   EXPECT_TRUE(winner == 1 || winner == 2) << outcome.substr(outcome.size() > 400 ? outcome.size() - 400 : 0);
   EXPECT_LT(valueAfter(outcome, "ticks"), 3000);
   EXPECT_GE(valueAfter(outcome, "dead"), MobBattleSquads * MobBattleUnits);
   EXPECT_EQ(valueAfter(outcome, "dead"), valueAfter(outcome, "onDeath"));
   const std::string check = "python3 " THAUM_TOOLS "/checkBattleTrace.py " + dir.path() +
                             "/run0.txt --units 8 --hit-points 100 --curve 40 1 0.05 0.8"
                             " --ability Smite=40 --ability Quake=20 --ability-defence 20"
                             // Three standard deviations of the 25 % shares at
                             // the battle's thousand-odd strikes.
                             " --tolerance 4"
                             " --ai-casts Smite --ai-casts Mend --ai-casts Quake > " +
                             dir.path() + "/check.txt 2>&1";
   EXPECT_EQ(0, std::system(check.c_str())) << readText(dir.path() + "/check.txt");
}

// The mob squads' tests' world: the soldier world with a battle match, mob
// squads of team 9 and enemy squads of team 1 made to measure, and
// abilities the match knows.
#pragma once

#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/unit/abilities/abilityList.h"
#include "stormgild/unit/squad/mobSquad.h"

// Builds the world the mob tests act in: set-up starts a battle match, and the helpers then make
// squads and abilities for it. Mob and enemy squads come out of one shared builder, so they differ
// just in type, name, team, place, speed and size, and a test drives them by direct calls.
// Abilities are handed to the current match, so they can be made only after set-up has run.
class MobWorld : public SoldierWorld
{
protected:
   using MobSquad = Thaumarchs::MobSquad;
   using Squad = Thaumarchs::Squad;
   using Match = Thaumarchs::GameServer::Match;
   using Ability = Thaumarchs::GameServer::Ability;
   using UnitStats = Thaumarchs::UnitStats;
   // Seconds per update: a span of 7 seconds lasts 7 / 0.032 = 218.75, so about 219 updates.
   static constexpr F32 Tick = 0.032f;

   void SetUp() override { match = startBattleMatch(0.2f); }
   void TearDown() override
   {
      SoldierWorld::TearDown();
      // Comes last, so the coupling still exists while the base class takes the world down.
      Thaumarchs::GameServer::ServerCoupling::destroyInstance();
   }
   template <class T> T* squadOf(T* squad, S32 count, S32 team, const Point3F& start, F32 speed)
   {
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
      {
         // Units stand one apart along x: a squad of 2 started at x = 3 has them at 3 and 4.
         SoldierProbe* unit = makeSoldier(start + Point3F(F32(i), 0, 0), squad);
         unit->setTeam(team);
         unit->setMaxDamage(100.0f);
         unit->mHitPoints = 100.0f;
      }
      UnitStats base;
      base.set(UnitStats::Speed, speed);
      // A factor of 1 leaves threat unscaled, so tests can expect the plain amounts they add.
      base.set(UnitStats::ThreatMultiplier, 1.0f);
      base.set(UnitStats::HitPoints, 100.0f);
      squad->getStats().setBaseStats(base);
      squad->getStats().getModifiedStats();
      squad->setScanRange(10.0f);
      // Needs the units in place, so it follows the loop.
      squad->calcCenter();
      return squad;
   }
   // A mob of team 9 at the origin, its post there, scan radius 10.
   MobSquad* mob(F32 speed = 1.0f)
   {
      MobSquad* made = squadOf(new MobSquad("Wolves", 2, 5), 2, 9, Point3F(0, 0, 0), speed);
      made->setPost(Point3F(0, 0, 0));
      return made;
   }
   Squad* enemy(const Point3F& at, F32 speed = 1.0f, S32 count = 2)
   {
      return squadOf(new Squad("Guards", count, 7), count, 1, at, speed);
   }
   Ability* ability(U32 id, U32 flags, F32 health, S32 threat, S32 targetThreat)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      record.range = 100.0f;
      record.health = health;
      record.threat = threat;
      record.targetThreat = targetThreat;
      // The record's owning pointer gives the ability up here; the match adopts it below.
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   // Updates until the target is gone; the update it went, 0 after limit.
   static S32 updatesUntilDropped(MobSquad* mob, S32 limit)
   {
      // Counting from 1 keeps 0 free to mean the target was held throughout; a mob with no target
      // to begin with normally yields 1.
      for (S32 t = 1; t <= limit; ++t)
      {
         mob->updateThreats();
         if (!mob->getThreatTarget())
            return t;
      }
      return 0;
   }

   Match* match = nullptr;
};

// An activated ability's bolt: "<squad>.fireAbilityProjectile(ability, unit)"
// makes a BattleBolt RTSProjectile from the squad's commander to the target
// unit, which flies and explodes; without the datablock, a target that is
// no unit or a squad without units it answers 0 with a clear message; an
// explosion script run while the bolt is added (the target at the caster)
// that deletes the casting squad or the bolt itself ends the call without
// touching what it deleted.
#include "../soldierWorld.h"

#include "../../../core/consoleCapture.h"
#include "../../recordSupport.h"
#include "game/gameProcess.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/unit/body/rtsProjectile.h"

#include <gtest/gtest.h>

#include <string>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
std::string run(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

class SquadProjectileTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      run("datablock ProjectileData(BattleBolt) { lifetime = 8000; };"
          "function ProjectileData::onClientExplode(%this, %proj, %pos, %fade) { $exploded = %pos; }");
      run("$exploded = \"\";");
      cleanup = keep(new SimGroup);
      ASSERT_TRUE(cleanup->registerObject("ClientMissionCleanup"));
   }
   void TearDown() override
   {
      run("function ProjectileData::onClientExplode(%this, %proj, %pos, %fade) { }");
      if (SimObject* bolt = Sim::findObject("BattleBolt"))
         bolt->deleteObject();
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   Ability* ability(U32 id)
   {
      records::AbilityRecord record;
      record.id = id;
      record.range = 100.0f;
      record.reuseTime = 2000.0f;
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   static std::string fire(Squad* squad, Ability* used, const std::string& target)
   {
      return run("return " + std::string(squad->getIdString()) + ".fireAbilityProjectile(" +
                 used->getIdString() + ", " + target + ");");
   }

   GameServer::Match* match = nullptr;
   SimGroup* cleanup = nullptr;
};

TEST_F(SquadProjectileTest, TheBoltFliesFromTheCommanderToTheTargetAndExplodes)
{
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* targets = squadOf(1, 2, Point3F(20, 0, 0));
   Unit* commander = casters->getUnits()[1];
   casters->setCommander(commander);
   Unit* target = targets->getUnits()[0];
   ConsoleCapture capture;
   auto* bolt = dynamic_cast<RTSProjectile*>(Sim::findObject(fire(casters, ability(11), target->getIdString()).c_str()));
   ASSERT_TRUE(bolt);
   EXPECT_TRUE(capture.errors().empty());
   EXPECT_EQ(Sim::findObject("BattleBolt")->getId(), bolt->getDataBlock()->getId());
   EXPECT_EQ(cleanup, bolt->getGroup());
   EXPECT_EQ(target->getBoxCenter(), bolt->getTargetPosition());
   EXPECT_FLOAT_EQ(40.0f, bolt->getSpeed());
   EXPECT_EQ(commander->getBoxCenter(), bolt->getPosition());
   EXPECT_FALSE(bolt->hasExploded());
   // 19 units at 40 a second: the 15th tick of 32 ms is within a step.
   SimObjectPtr<RTSProjectile> held(bolt);
   for (S32 i = 0; i < 20 && held && !held->hasExploded(); ++i)
      getClientTickList().tickObjects();
   ASSERT_TRUE(held);
   EXPECT_TRUE(held->hasExploded());
   EXPECT_NE("", Con::getVariable("$exploded"));
}

TEST_F(SquadProjectileTest, WhatCannotFireAnswersNothingWithAClearMessage)
{
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* empty = squadOf(0, 1, Point3F(5, 0, 0));
   Squad* targets = squadOf(1, 2, Point3F(20, 0, 0));
   const std::string target = targets->getUnits()[0]->getIdString();
   struct Case
   {
      const char* what;
      Squad* squad;
      std::string target;
      bool dropData;
      const char* message;
   } cases[] = {
      {"no unit", casters, targets->getIdString(), false, "is not a unit"},
      {"no such object", casters, "987654", false, "is not a unit"},
      {"no caster", empty, target, false, "has no unit to cast from"},
      {"no datablock", casters, target, true, "no projectile datablock \"BattleBolt\""},
   };
   Ability* used = ability(12);
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      if (c.dropData)
         Sim::findObject("BattleBolt")->deleteObject();
      const U32 before = cleanup->size();
      ConsoleCapture capture;
      EXPECT_EQ("0", fire(c.squad, used, c.target));
      EXPECT_TRUE(logged(capture, c.message));
      EXPECT_EQ(before, cleanup->size());
   }
}

TEST_F(SquadProjectileTest, AnExplosionScriptDeletingTheCasterOrTheBoltEndsTheCallSafely)
{
   // The target stands where the caster's box is: the bolt explodes as it
   // is added, and its script deletes the casting squad with its unit, or
   // the bolt itself (then no bolt is answered).
   struct Case
   {
      const char* what;
      const char* deletes;
      bool throughActivation;
      bool casterGone, boltGone;
   } cases[] = {
      {"the caster, during the activation", "%c.getObject(0).delete(); %c.delete();", true, true, false},
      {"the caster, called by script", "%c.getObject(0).delete(); %c.delete();", false, true, false},
      {"the bolt", "%proj.delete();", false, false, true},
   };
   U32 abilityId = 13;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
      Unit* target = squadOf(1, 2, Point3F(0, 0, 0))->getUnits()[0];
      SimObjectPtr<Squad> held(casters);
      run("$c = " + std::string(casters->getIdString()) + "; $exploded = \"\";");
      run(std::string("function ProjectileData::onClientExplode(%this, %proj, %pos, %fade) { %c = $c; "
                      "$exploded = %pos; ") + c.deletes + " }");
      Ability* used = ability(abilityId++);
      if (c.throughActivation)
         casters->onAbilityActivated(used, target);
      else
      {
         const std::string answer = fire(casters, used, target->getIdString());
         EXPECT_EQ(c.boltGone, answer == "0") << answer;
      }
      EXPECT_NE("", Con::getVariable("$exploded"));
      EXPECT_EQ(c.casterGone, !held);
   }
}
} // namespace

// Unit combat against values computed by hand from the damage formulas with
// the defence curve (A, B, C, D) = (40, 1, 0.05, 0.8): a defence of 20 takes
// away 0.8 x 0.5 x (1 + tanh(0.05 x (20 - 20))) = 0.4 of a hit. Then the
// dodge and critical rolls, the attack cadence, deaths with their callback
// and report, life steal, ability and modifier damage, kill, and callbacks
// that delete the units in the middle of a strike.
#include "../soldierWorld.h"

#include "../../../core/consoleCapture.h"
#include "../../../fileTestSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "core/resManager.h"
#include "stormgild/utility/settingsManager.h"

#include <algorithm>
#include <fstream>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::MatchSettings;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// Kept at namespace scope because the chat sink is a lambda without captures. It outlives each
// fixture, so SetUp empties it.
std::vector<std::string> gDebugLines;

class UnitCombatTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      startBattleMatch(0.0f);
      // Script globals and functions outlive a fixture as well: the counter starts again at 0, and
      // the callback of the test before is replaced by one that only counts.
      eval("$deaths = 0; function Unit::onDeath(%this) { $deaths++; }");
      gDebugLines.clear();
   }
   void TearDown() override
   {
      // Leaves an empty callback behind, so that a later death runs neither the counter nor the
      // deleting version that one test installs.
      eval("function Unit::onDeath(%this) { }");
      setDebugChatSink(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }

   // Raw pointers that do not notice a deletion. A test whose callback deletes the units has to
   // watch them through SimObjectPtr instead.
   struct Duel
   {
      Squad* attackers;
      Squad* defenders;
      SoldierProbe* striker;
      SoldierProbe* target;
   };
   // A striker with melee damage 30 (reach 2 radii) and a target of
   // defence 20 and 100 hit points, side by side.
   Duel duel(const char* attackerName = "Raiders", const char* defenderName = "Guards")
   {
      Duel d;
      d.attackers = makeSquad();
      d.attackers->assignName(attackerName);
      d.defenders = makeSquad();
      d.defenders->assignName(defenderName);
      d.striker = makeSoldier(Point3F(0, 0, 0), d.attackers);
      d.target = makeSoldier(Point3F(1, 0, 0), d.defenders);
      d.striker->setTeam(1);
      d.target->setTeam(2);
      d.striker->setMeleeDamage(30.0f);
      d.striker->setMeleeDistance(2.0f);
      d.striker->setHitPoints(100.0f);
      d.target->setDefence(20.0f);
      d.target->setHitPoints(100.0f);
      // The probe's mPosition is set by hand to match the real position. The test of a target out
      // of reach later moves the target through this field alone.
      d.striker->mPosition = d.striker->getPosition();
      d.target->mPosition = d.target->getPosition();
      d.attackers->setTarget(d.defenders);
      return d;
   }
};

TEST_F(UnitCombatTest, StrikesDealTheHandComputedDamage)
{
   struct Case
   {
      const char* what;
      F32 armourPiercing;
      // A chance, not a factor: 1.5 lies above every roll, so the hit is surely doubled from 30 to
      // 60, while 0 never doubles it.
      F32 critical;
      F32 dealt;
   };
   // Piercing scales down the defence's share. In the last row 0.4 x (1 - 1) = 0, so the doubled
   // 60 arrives whole.
   const Case cases[] = {
      {"plain", 0.0f, 0.0f, 18.0f},          // 30 x (1 - 0.4)
      {"half piercing", 0.5f, 0.0f, 24.0f},  // 30 x (1 - 0.4 x 0.5)
      {"critical", 0.0f, 1.5f, 36.0f},       // 60 x (1 - 0.4)
      {"critical, full piercing", 1.0f, 1.5f, 60.0f},
   };
   for (const Case& c : cases)
   {
      // Each case needs new units and squads. Damage adds up on a target, and the four cases
      // together deal 18 + 24 + 36 + 60 = 138, more than its 100 hit points.
      Duel d = duel();
      d.attackers->addArmourPiercing(Unit::MeleeAttack, c.armourPiercing);
      d.attackers->setCritical(c.critical);
      ConsoleCapture capture;
      d.striker->attackUnit(Unit::MeleeAttack, d.target);
      EXPECT_FLOAT_EQ(c.dealt, d.target->getDamageLevel()) << c.what;
      // The report names a unit by its squad's name, with the target's id in brackets. The cast
      // gives "18", where std::to_string of the float would give "18.000000".
      const std::string dealt = "dealt " + std::to_string(S32(c.dealt)) + " melee damage to Guards(" +
                                std::to_string(d.target->getId()) + ")";
      EXPECT_TRUE(logged(capture, "[UNITDAMAGE] Unit Raiders " + dealt)) << c.what;
      EXPECT_TRUE(d.defenders->isInCombat()) << c.what;
   }
}

TEST_F(UnitCombatTest, TheRollsOfZeroNeverAndAboveOneAlwaysHit)
{
   for (S32 i = 0; i < 300; ++i)
   {
      ASSERT_FALSE(Unit::rollChance(0.0f));
      ASSERT_TRUE(Unit::rollChance(1.01f));
   }
   // A chance of 0.25 comes true for 25 of the 101 rolls: about a quarter,
   // and every seed gives the same rolls again.
   for (S32 seed : {1, 977, 30011})
   {
      Unit::seedCombatRolls(seed);
      std::vector<bool> rolls;
      for (S32 i = 0; i < 4000; ++i)
         rolls.push_back(Unit::rollChance(0.25f));
      // The expected share is about 0.2475. Over 4000 rolls its standard deviation is about 0.007,
      // so 0.02 allows nearly three of them, and the fixed seeds keep the outcome the same from
      // run to run.
      EXPECT_NEAR(25.0 / 101.0, std::count(rolls.begin(), rolls.end(), true) / 4000.0, 0.02) << seed;
      Unit::seedCombatRolls(seed);
      for (size_t i = 0; i < 50; ++i)
         ASSERT_EQ(rolls[i], Unit::rollChance(0.25f)) << seed << " " << i;
   }

   Duel d = duel();
   // Just above 1, so the dodge is certain. A dodged hit returns 0, leaves no damage and does not
   // put the defenders in combat.
   d.defenders->setDodge(1.01f);
   EXPECT_FLOAT_EQ(0.0f, d.target->takeDamage(d.striker, 30.0f, 0.0f, Unit::MeleeAttack));
   EXPECT_FLOAT_EQ(0.0f, d.target->getDamageLevel());
   EXPECT_FALSE(d.defenders->isInCombat());
}

TEST_F(UnitCombatTest, TheAttackCounterFiresOnTheIntervalsTick)
{
   Duel d = duel();
   struct Case
   {
      // In ticks. Zero and negative intervals fire on every tick.
      F32 interval;
      std::vector<S32> fires; // of nine ticks
   };
   const Case cases[] = {{3.0f, {3, 6, 9}}, {0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {-2.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                         {4.0f, {4, 8}}};
   for (const Case& c : cases)
   {
      d.striker->setMeleeSpeed(c.interval);
      // isAttackReady advances the counter as well as answering, so calling it until the counter
      // is back at 0 starts each case at the beginning of a cycle. For the same reason the loop
      // below calls it exactly once per tick.
      while (d.striker->getAttackCounter() != 0)
         d.striker->isAttackReady();
      std::vector<S32> fires;
      for (S32 tick = 1; tick <= 9; ++tick)
         if (d.striker->isAttackReady())
            fires.push_back(tick);
      EXPECT_EQ(c.fires, fires) << c.interval;
   }
   // The squad's flag decides which of the soldier's own values the getters return: from here on
   // the ranged speed and distance instead of the melee ones.
   d.attackers->setRanged(true);
   d.striker->setRangedSpeed(5.0f);
   EXPECT_FLOAT_EQ(5.0f, d.striker->getAttackInterval());
   d.striker->setRangedDistance(12.0f);
   EXPECT_FLOAT_EQ(12.0f, d.striker->getAttackRange());
}

TEST_F(UnitCombatTest, ATargetStruckEveryTenTicksDiesOnTheSixthStrike)
{
   Duel d = duel();
   d.striker->setMeleeSpeed(10.0f);
   d.striker->setTarget(d.target);
   d.striker->setState(UnitStateAttack);
   d.target->setState(UnitStateIdle);
   ConsoleCapture capture;
   S32 thinks = 0;
   S32 strikes = 0;
   F32 before = 0.0f;
   // The limit of 200 ends the loop should the target never die.
   while (!d.target->isDead() && thinks < 200)
   {
      d.striker->think();
      ++thinks;
      if (d.target->getDamageLevel() != before)
      {
         ++strikes;
         before = d.target->getDamageLevel();
      }
   }
   // Five strikes of 18 make 90, short of 100 hit points; the sixth would make 108. At one strike
   // every ten thinks, that is think 60.
   EXPECT_EQ(6, strikes);
   EXPECT_EQ(60, thinks);
   EXPECT_EQ("1", eval("return $deaths;"));
   // Death by a strike takes the unit out of its squad, unlike death by kill, which leaves it
   // there.
   EXPECT_FALSE(d.defenders->holdsUnit(d.target));
   EXPECT_TRUE(logged(capture, "Sending UnitKilledMessage message to gameserver"));
   // The next think finds the target dead: Idle at the end of the cycle.
   d.striker->think();
   EXPECT_EQ(nullptr, d.striker->getTarget());
   EXPECT_EQ(UnitStateIdle, d.striker->getNextState());
   // A dead unit takes no more damage.
   ConsoleCapture again;
   EXPECT_FLOAT_EQ(0.0f, d.target->takeDamage(d.striker, 30.0f, 0.0f, Unit::MeleeAttack));
   EXPECT_TRUE(logged(again, "Unit is already dead."));
   EXPECT_EQ("1", eval("return $deaths;"));
}

TEST_F(UnitCombatTest, ATargetOutOfReachIsStruckOnceMoreThenDropped)
{
   Duel d = duel();
   d.striker->setMeleeSpeed(2.0f);
   d.striker->setTarget(d.target);
   d.striker->setState(UnitStateAttack);
   d.target->mPosition = Point3F(40, 0, 0);
   d.striker->think();
   EXPECT_EQ(d.target, d.striker->getTarget());
   // The first think falls between strikes and keeps the target despite the distance. This second
   // one completes the interval of 2: the strike still lands for its full 18, and then the target
   // is dropped.
   d.striker->think();
   EXPECT_FLOAT_EQ(18.0f, d.target->getDamageLevel());
   EXPECT_EQ(nullptr, d.striker->getTarget());
   EXPECT_EQ(UnitStateIdle, d.striker->getNextState());
}

TEST_F(UnitCombatTest, LifeStealHealsTheStriker)
{
   Duel d = duel();
   d.attackers->setLifeSteal(0.5f);
   // Starts wounded so that healing can show. The share is taken from the 18 that gets past the
   // defence, not from the raw 30, so each strike gives back 9: 20, 11, 2.
   d.striker->setDamageLevel(20.0f);
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   EXPECT_FLOAT_EQ(11.0f, d.striker->getDamageLevel()); // 20 - 18 x 0.5
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   EXPECT_FLOAT_EQ(2.0f, d.striker->getDamageLevel());
}

TEST_F(UnitCombatTest, StrikesThatCannotBeMade)
{
   Duel d = duel();
   ConsoleCapture capture;
   d.striker->attackUnit(7, d.target);
   EXPECT_TRUE(logged(capture, "Unknown attack type."));
   d.attackers->enableAttack(false);
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   EXPECT_TRUE(logged(capture, "Attack not enabled"));
   EXPECT_FLOAT_EQ(0.0f, d.target->getDamageLevel());
   // Attacks must be allowed again, or the check below would pass without reaching the
   // invulnerability.
   d.attackers->enableAttack(true);
   d.defenders->setInvulnerable(true);
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   EXPECT_FLOAT_EQ(0.0f, d.target->getDamageLevel());
}

TEST_F(UnitCombatTest, AbilityAndModifierDamageIgnoreInvulnerabilityDodgeAndDefence)
{
   Duel d = duel();
   d.defenders->setInvulnerable(true);
   d.defenders->setDodge(2.0f);
   ConsoleCapture capture;
   // The full 30 counts, where the defence would have left 18. An unknown ability or modifier id
   // is only logged, and the damage is applied all the same: 30 + 25 = 55.
   EXPECT_FLOAT_EQ(30.0f, d.target->takeAbilityDamage(d.attackers, 30.0f, 5));
   EXPECT_TRUE(logged(capture, "[UNITABILITIES] Ability 5 is not found"));
   EXPECT_FLOAT_EQ(25.0f, d.target->takeModifierDamage(25.0f, 9, 0, nullptr));
   EXPECT_TRUE(logged(capture, "[UNITABILITIES] Could not resolve modifier 9"));
   EXPECT_FLOAT_EQ(55.0f, d.target->getDamageLevel());
   d.target->takeAbilityDamage(nullptr, -3.0f, 5);
   EXPECT_TRUE(logged(capture, "*** BAD DAMAGE: -3 ***"));
   // Death by ability: "onDeath", and the unit stays in its squad.
   EXPECT_FLOAT_EQ(50.0f, d.target->takeAbilityDamage(d.attackers, 50.0f, 5));
   EXPECT_TRUE(d.target->isDead());
   EXPECT_EQ("1", eval("return $deaths;"));
   EXPECT_TRUE(logged(capture, "Sending UnitKilledMessage message to gameserver"));
}

TEST_F(UnitCombatTest, KillCallsNoCallbackAndKeepsTheUnitInItsSquad)
{
   Duel d = duel();
   ConsoleCapture capture;
   // Skips onDeath but still sends the report. A second kill only logs that the unit is dead.
   d.target->kill();
   EXPECT_TRUE(d.target->isDead());
   EXPECT_EQ("0", eval("return $deaths;"));
   EXPECT_TRUE(d.defenders->holdsUnit(d.target));
   EXPECT_TRUE(logged(capture, "Sending UnitKilledMessage message to gameserver"));
   d.target->kill();
   EXPECT_TRUE(logged(capture, "Unit is already dead."));
}

TEST_F(UnitCombatTest, ADeathCallbackMayDeleteTheStrikerTheTargetAndTheirSquads)
{
   Duel d = duel();
   // One strike of 18 is now enough to kill.
   d.target->setHitPoints(10.0f);
   // The callback finds its victims by id, through script globals. It deletes the striker while
   // the striker's own think is still running.
   eval("$striker = " + std::to_string(d.striker->getId()) + "; $squads = \"" +
        std::to_string(d.attackers->getId()) + " " + std::to_string(d.defenders->getId()) +
        "\"; function Unit::onDeath(%this) { $deaths++; $striker.delete(); %this.delete();"
        " getWord($squads, 0).delete(); getWord($squads, 1).delete(); }");
   // These turn null when their object is deleted. After the think, the pointers in d must not be
   // followed any more.
   SimObjectPtr<Unit> striker(d.striker);
   SimObjectPtr<Unit> target(d.target);
   d.striker->setTarget(d.target);
   d.striker->setMeleeSpeed(1.0f);
   d.striker->setState(UnitStateAttack);
   d.striker->think();
   EXPECT_EQ("1", eval("return $deaths;"));
   EXPECT_FALSE(striker);
   EXPECT_FALSE(target);
}

TEST_F(UnitCombatTest, DebugLinesNeutraliseSquadNames)
{
   // Settings are read through the resource manager: a file under the root.
   const std::string path = "vexa/debugSettings.xml";
   // The temporary stream closes at the end of the statement, so the file is complete before it is
   // loaded.
   std::ofstream(path) << "<settings><debug><enabledebugmsg>true</enabledebugmsg><logdamage>true</logdamage>"
                          "<debug><logdamage>true</logdamage></debug></debug></settings>";
   ResourceManager->addWrittenFile(path.c_str());
   ASSERT_TRUE(SettingsManager::getInstance()->loadSettings(path));
   setDebugChatSink([](const std::string& line) { gDebugLines.push_back(line); });
   Duel d = duel("Red<color:ff0000>", "Blue");
   d.target->setDefence(0.0f);
   d.target->setHitPoints(1000.0f);
   // With a defence of 0 the curve takes about 0.095, so this lands for about 27.1 and gives the
   // first line. The second strike is surely dodged and gives the other.
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   d.defenders->setDodge(2.0f);
   d.striker->attackUnit(Unit::MeleeAttack, d.target);
   // The settings belong to a shared instance that outlives the test. They are switched off before
   // the line checks, because a failing ASSERT would leave the function early.
   std::ofstream(path) << "<settings><debug><enabledebugmsg>false</enabledebugmsg><logdamage>false</logdamage>"
                          "<debug><logdamage>false</logdamage></debug></debug></settings>";
   ResourceManager->addWrittenFile(path.c_str());
   ASSERT_TRUE(SettingsManager::getInstance()->loadSettings(path));
   // Has to be an ASSERT, since the checks below index both lines.
   ASSERT_EQ(2u, gDebugLines.size());
   // A defence of 0 on this curve still takes 0.8 x 0.5 x (1 + tanh(-1)) of the hit.
   EXPECT_NE(std::string::npos, gDebugLines[0].find("Damage: ")) << gDebugLines[0];
   EXPECT_NE(std::string::npos, gDebugLines[1].find("Dodge: Blue[M]->")) << gDebugLines[1];
   for (const std::string& line : gDebugLines)
      EXPECT_EQ(std::string::npos, line.find("<color:ff0000>")) << line;
}
} // namespace

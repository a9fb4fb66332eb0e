// A mob squad's behaviours: the ranged mob that kites away from melee hits,
// the flight on low health, the call for help (once until the health
// recovers), the ghost's roaming sound, the activation script named by the
// server and the mob unit's script name.
#include "mobWorld.h"

#include "core/resManager.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/unit/squad/mob.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <filesystem>

using namespace Thaumarchs;
using Thaumarchs::GameServer::MobBehaviour;

namespace
{
// A mob squad whose roaming sounds the test hears, by tick.
class RoamingProbe : public MobSquad
{
public:
   std::vector<S32> heard;
   // The test's loop sets this before it calls simulateTick, so that a sound played inside the
   // tick is recorded under the right number.
   S32 tick = 0;

protected:
   void playRoamingSound() override { heard.push_back(tick); }
};

// A mob the tests can make a client's copy of.
class MobProbe : public Mob
{
public:
   explicit MobProbe(S32 id) : Mob(id) {}
   void makeGhost() { mNetFlags |= IsGhost; }
};

// Hits and ticks are direct calls here, so nothing happens between two of them and the expected
// counts are exact. A tick is 32 ms, which makes 2 s 62.5 ticks.
class MobBehaviourTest : public MobWorld
{
protected:
   // A mob of one unit at the origin (ranged when asked) and its unit.
   MobSquad* loneMob(bool ranged, const Point3F& at = Point3F(0, 0, 0))
   {
      MobSquad* made = squadOf(new MobSquad("Wolves", 1, 5), 1, 9, at, 1.0f);
      made->setPost(at);
      if (ranged)
         made->getUnits().front()->setRangedDistance(20.0f);
      return made;
   }
   static SoldierProbe* unitOf(Squad* squad) { return static_cast<SoldierProbe*>(squad->getUnits().front()); }
   static Point2F goalOf(Squad* squad)
   {
      const Point3F goal = unitOf(squad)->getGoal();
      return Point2F(goal.x, goal.y);
   }
   static void meleeHit(Squad* mob, Squad* attacker)
   {
      unitOf(mob)->takeDamage(unitOf(attacker), 1.0f, 0.0f, Unit::MeleeAttack);
   }
   // Loads the phrase file the client ships for language through the world's root.
   void shippedPhrases(const std::string& language)
   {
      const std::string file = "vexa/system/locale/locale_" + language + ".xml";
      // The directory has to exist before copy_file runs, and the copy has to be in place before
      // the paths are set below, since that call lists the files the resource manager can open.
      std::filesystem::create_directories(root->path() + "/vexa/system/locale");
      std::filesystem::copy_file(std::string(THAUM_DATA) + "/" + file, root->path() + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths); // lists the new file
      ASSERT_TRUE(LanguageParser::getInstance()->loadFile(file)) << file;
   }
   static void ticks(MobSquad* mob, S32 count)
   {
      for (S32 t = 0; t < count; ++t)
         mob->simulateTick(nullptr);
   }
};

// Each melee hit adds 1 to the hit counter, and the sixth starts the flight. From then on the same
// counter holds the seconds left to recover, which is why it reads 5 before the flight and 2 right
// after it.
TEST_F(MobBehaviourTest, ARangedMobKitesAtTheSixthQuickMeleeHitAndIgnoresHitsWhileItRecovers)
{
   // The message checked below is a text from the phrase file, so the file must be loaded before
   // the sixth hit.
   shippedPhrases("en");
   MobSquad* archers = loneMob(true);
   archers->setBehaviours({MobBehaviour{1, 1.0f, 0}});
   Squad* brutes = enemy(Point3F(3, 1, 0), 1.0f, 1);
   for (S32 hit = 1; hit <= 5; ++hit)
      meleeHit(archers, brutes);
   EXPECT_FALSE(archers->isFleeing());
   EXPECT_FLOAT_EQ(5.0f, archers->getHitCounter());
   EXPECT_TRUE(archers->hasThreat(brutes));

   ConsoleCapture capture;
   meleeHit(archers, brutes);
   ASSERT_TRUE(archers->isFleeing());
   EXPECT_TRUE(logged(capture, "Message: Wolves falls back to keep its distance."));
   // Ten times the distance beyond itself, away from the attacker.
   EXPECT_NEAR(-30.0f, goalOf(archers).x, 1e-3f);
   // The attacker stands at (3, 1) and the mob at the origin, so away is (-3, -1), and ten times
   // that is (-30, -10).
   EXPECT_NEAR(-10.0f, goalOf(archers).y, 1e-3f);
   EXPECT_EQ(0u, archers->getThreatCount()) << "a flight forgets every threat";
   EXPECT_FLOAT_EQ(2.0f, archers->getHitCounter()) << "the recovery time";

   // Hits during the flight count for nothing.
   meleeHit(archers, brutes);
   EXPECT_EQ(0u, archers->getThreatCount());
   EXPECT_FLOAT_EQ(2.0f, archers->getHitCounter());
   // 62 ticks are 1.984 s, which leaves 0.016 s of the recovery; the next tick uses that up, and
   // the counter stops at 0 instead of going below.
   ticks(archers, 62);
   EXPECT_TRUE(archers->isFleeing()) << "2 s are 62.5 ticks";
   ticks(archers, 1);
   EXPECT_FALSE(archers->isFleeing());
   EXPECT_FLOAT_EQ(0.0f, archers->getHitCounter()) << "the count starts again from 0";

   // A melee mob, or a ranged mob hit by a ranged squad, never kites.
   MobSquad* melee = loneMob(false, Point3F(0, 20, 0));
   melee->setBehaviours({MobBehaviour{1, 1.0f, 0}});
   Squad* bowmen = enemy(Point3F(0, 25, 0), 1.0f, 1);
   // The hits on the second mob are still dealt as MeleeAttack; what spares it from kiting is that
   // the attacking squad is a ranged one.
   unitOf(bowmen)->setRangedDistance(20.0f);
   MobSquad* ranged = loneMob(true, Point3F(0, 40, 0));
   ranged->setBehaviours({MobBehaviour{1, 1.0f, 0}});
   for (S32 hit = 0; hit < 10; ++hit)
   {
      meleeHit(melee, brutes);
      meleeHit(ranged, bowmen);
   }
   EXPECT_FALSE(melee->isFleeing());
   EXPECT_FALSE(ranged->isFleeing());
}

// Twelve hits are twice the number that starts a flight, but the 63 ticks after each are 2.016 s,
// enough for the counter to drop back to 0. It therefore reads at most 1 right after a hit.
TEST_F(MobBehaviourTest, MeleeHitsTwoSecondsApartNeverAddUpToAFlight)
{
   MobSquad* archers = loneMob(true);
   archers->setBehaviours({MobBehaviour{1, 1.0f, 0}});
   Squad* brutes = enemy(Point3F(3, 0, 0), 1.0f, 1);
   for (S32 hit = 0; hit < 12; ++hit)
   {
      meleeHit(archers, brutes);
      EXPECT_LE(archers->getHitCounter(), 1.0f);
      ticks(archers, 63);
   }
   EXPECT_FALSE(archers->isFleeing());
}

// The flight is decided when damage arrives, from the share of health left after the hit:
// behaviour 1 must be on and the share must lie under the value of behaviour 7.
TEST_F(MobBehaviourTest, ALowHealthFlightNeedsFleeingOnAndAFleeHealth)
{
   struct Case
   {
      F32 fleeEnabled;
      F32 fleeHealth;
      F32 damageBefore; // of 100
      bool flees;
   };
   // The hit adds 1 to the damage set before. 94 becomes 95 and leaves 0.05, which is under 0.1
   // but not under 0.0; 50 becomes 51 and leaves 0.49, which is over 0.1 and under 0.6.
   const Case cases[] = {{1.0f, 0.1f, 94.0f, true},
                         {1.0f, 0.0f, 94.0f, false},
                         {0.0f, 0.1f, 94.0f, false},
                         {1.0f, 0.1f, 50.0f, false},
                         {1.0f, 0.6f, 50.0f, true}};
   F32 x = 0.0f;
   shippedPhrases("de");
   for (const Case& c : cases)
   {
      MobSquad* wolves = loneMob(false, Point3F(x, 0, 0));
      Squad* guards = enemy(Point3F(x + 2, 0, 0), 1.0f, 1);
      x += 50.0f;
      wolves->setBehaviours({MobBehaviour{1, c.fleeEnabled, 0}, MobBehaviour{7, c.fleeHealth, 0}});
      unitOf(wolves)->setDamageLevel(c.damageBefore);
      ConsoleCapture capture;
      unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
      EXPECT_EQ(c.flees, wolves->isFleeing()) << c.fleeHealth << " at " << c.damageBefore;
      EXPECT_EQ(c.flees, logged(capture, "Enable fleeing for mob")) << c.fleeHealth;
      EXPECT_EQ(c.flees, logged(capture, "Message: Wolves flieht!")) << c.fleeHealth;
      if (!c.flees)
         continue;
      EXPECT_FLOAT_EQ(5.0f, wolves->getFleeTime());
      // 156 ticks are 4.992 s, just short of 5; the 157th passes it.
      ticks(wolves, 156);
      EXPECT_TRUE(wolves->isFleeing()) << "5 s are 156.25 ticks";
      ConsoleCapture ending;
      ticks(wolves, 1);
      EXPECT_FALSE(wolves->isFleeing());
      EXPECT_TRUE(logged(ending, "Disable fleeing for mob"));
   }
}

// A hit mob without a target attacks its attacker at once, within the
// hit's own tick, unless it flees, is passive or has its AI off.
TEST_F(MobBehaviourTest, AHitMobWithoutATargetThatDoesNotFleeAttacksBackInTheSameTick)
{
   struct Case
   {
      const char* name;
      bool flees;
      bool passive;
      bool aiOn;
      bool attacksBack;
   };
   const Case cases[] = {{"plain", false, false, true, true},
                         {"fleeing", true, false, true, false},
                         {"passive", false, true, true, false},
                         {"AI off", false, false, false, false}};
   F32 x = 0.0f;
   shippedPhrases("de");
   for (const Case& c : cases)
   {
      MobSquad* wolves = loneMob(false, Point3F(x, 0, 0));
      Squad* guards = enemy(Point3F(x + 2, 0, 0), 1.0f, 1);
      x += 50.0f;
      if (c.flees)
      {
         // Damage 50 plus the hit of 1 leaves 0.49 of the health, under the flee health of 0.6, so
         // the hit that would otherwise give the mob a target starts a flight instead.
         wolves->setBehaviours({MobBehaviour{1, 1.0f, 0}, MobBehaviour{7, 0.6f, 0}});
         unitOf(wolves)->setDamageLevel(50.0f);
      }
      wolves->setPassive(c.passive, 10.0f);
      wolves->setAiActive(c.aiOn);
      ASSERT_EQ(nullptr, wolves->getTargetSquad()) << c.name;
      meleeHit(wolves, guards);
      EXPECT_EQ(c.attacksBack, wolves->getTargetSquad() == guards) << c.name;
      EXPECT_EQ(c.flees, wolves->isFleeing()) << c.name;
   }
}

// A call alarms mobs within the help radius and sets a flag that blocks further calls. The flag is
// cleared by a periodic check once the health is back above the help health, not by time alone.
TEST_F(MobBehaviourTest, AWoundedMobCallsTheMobsNearForHelpOnceUntilItsHealthRecovers)
{
   MobSquad* wolves = loneMob(false);
   MobSquad* pack = loneMob(false, Point3F(20, 0, 0));
   MobSquad* farPack = loneMob(false, Point3F(100, 0, 0));
   Squad* guards = enemy(Point3F(0, 3, 0), 1.0f, 1);
   // Set to 3 while the wolves are given a threat of 1 below, so the value found at the pack shows
   // that it comes from the guards and not from the wolves.
   guards->setThreat(3.0f);
   wolves->addThreatFrom(guards, 1.0f);
   ASSERT_EQ(guards, wolves->getTargetSquad());
   const auto calls = [](const ConsoleCapture& capture) {
      return std::count_if(capture.all().begin(), capture.all().end(), [](const auto& line) {
         return line.second.find("is asking for help by nearby squads") != std::string::npos;
      });
   };

   ConsoleCapture capture;
   unitOf(wolves)->setDamageLevel(80.0f);
   unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
   EXPECT_EQ(0, calls(capture)) << "0.19 of its health is above the help health";
   // 94 plus 1 leaves 0.05 of the health. Together with the 0.19 of the step before, this encloses
   // the default help health from both sides.
   unitOf(wolves)->setDamageLevel(94.0f);
   unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
   EXPECT_EQ(1, calls(capture));
   EXPECT_TRUE(wolves->hasCalledForHelp());
   EXPECT_FLOAT_EQ(3.0f, pack->getThreatOf(guards)) << "the helper takes the target's threat";
   EXPECT_FALSE(farPack->hasThreat(guards)) << "beyond the help radius of 70";

   // Still wounded: no second call, however long.
   unitOf(pack)->setState(UnitStateIdle);
   unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
   // 100 ticks are 3.2 s, time for several health checks; the wolves are at 0.04 of their health,
   // so none of the checks clears the flag.
   ticks(wolves, 100);
   unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
   EXPECT_EQ(1, calls(capture));

   // Healed above the help health (checked once a second), then wounded again.
   unitOf(wolves)->setDamageLevel(0.0f);
   // 32 ticks are 1.024 s, the smallest count that is sure to contain one of the checks made once
   // a second.
   ticks(wolves, 32);
   EXPECT_FALSE(wolves->hasCalledForHelp());
   unitOf(wolves)->setDamageLevel(94.0f);
   unitOf(pack)->setState(UnitStateIdle);
   unitOf(wolves)->takeAbilityDamage(guards, 1.0f, 0);
   EXPECT_EQ(2, calls(capture));
}

TEST_F(MobBehaviourTest, AGhostRoamsEvery156To625TicksButNeverWhileItsUnitsFight)
{
   auto* roamer = new RoamingProbe;
   roamer->makeClientOnly();
   roamer->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   ASSERT_TRUE(roamer->registerObject());
   keep(roamer);
   SoldierProbe* first = makeSoldier(Point3F(0, 0, 0), roamer, true);
   SoldierProbe* second = makeSoldier(Point3F(2, 0, 0), roamer, true);
   // The seed must be set before the timer restarts, because the restart draws the first wait; the
   // other way round, that wait would not match the sequence worked out below.
   roamer->getRoamRandom().setSeed(4242);
   roamer->restartRoamTimer();

   // The ticks at which the sound is due, from the same random sequence.
   MRandomLCG random(4242);
   std::vector<S32> due;
   for (S32 at = 0;;)
   {
      // The remainder is 0 to 469, so a wait is 156 to 625 ticks, about 5 to 20 s.
      at += S32(random.nextRaw() % 470) + 156;
      if (at > 4000)
         break;
      due.push_back(at);
   }
   // Six waits of the longest length end at tick 3750, so 4000 ticks hold at least six sounds
   // whatever the seed gives.
   ASSERT_GE(due.size(), 6u);
   second->setState(UnitStateMove);
   for (roamer->tick = 1; roamer->tick <= 4000; ++roamer->tick)
      roamer->simulateTick(nullptr);
   EXPECT_EQ(due, roamer->heard);
   S32 last = 0;
   for (S32 at : roamer->heard)
   {
      EXPECT_GE(at - last, 156);
      EXPECT_LE(at - last, 625);
      last = at;
   }

   // While every unit attacks (or any unit is neither idle nor moving) the
   // timer stands.
   roamer->heard.clear();
   // 2000 ticks are more than three of the longest waits, so a running timer would have sounded.
   // The equal value afterwards shows that the timer is held and not restarted.
   const S32 left = roamer->getRoamTimer();
   first->setState(UnitStateAttack);
   second->setState(UnitStateAttack);
   for (S32 t = 0; t < 2000; ++t)
      roamer->simulateTick(nullptr);
   EXPECT_TRUE(roamer->heard.empty());
   EXPECT_EQ(left, roamer->getRoamTimer());
}

// The script name picks the namespace whose isActivated is called, and names with characters such
// as spaces or colons are refused and logged. The call is made inside registerObject, so the name
// has to be set before it.
TEST_F(MobBehaviourTest, OnlyAPlainScriptNameIsAskedIsActivated)
{
   // Leaves the mob's id behind, so a call is told apart from the 0 set before each case. The
   // second function leaves -1, which would show up if a name with colons were run.
   eval("function Wolves_2::isActivated(%id) { $activated = %id; }");
   eval("function x::isActivated(%id) { $activated = -1; }");
   struct Case
   {
      const char* name;
      bool called;
      bool refused;
   };
   // The shipped default script answers its own kind.
   const std::vector<U8> script = readFileBytes(std::string(THAUM_DATA) + "/vexa/server/scripts/pve/ai/DefaultAI.cs");
   ASSERT_FALSE(script.empty());
   eval(std::string(script.begin(), script.end()));
   {
      auto* plain = new MobSquad("Wolves", 1, 5);
      plain->setScriptName("DefaultAI");
      plain->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      ConsoleCapture capture;
      ASSERT_TRUE(plain->registerObject());
      keep(plain);
      EXPECT_TRUE(logged(capture, "Mob squad " + std::to_string(plain->getId()) + " is activated"));
   }
   // An empty name is a case of its own: nothing is called and nothing is logged as refused. The
   // third name would set $hacked if it were pasted into a script line as it stands, with the //
   // cutting off the rest.
   const Case cases[] = {{"Wolves_2", true, false},
                         {"", false, false},
                         {"x::isActivated(1);$hacked=1;//", false, true},
                         {"Wolves 2", false, true},
                         {"x::y", false, true}};
   for (const Case& c : cases)
   {
      eval("$activated = 0; $hacked = 0;");
      auto* wolves = new MobSquad("Wolves", 1, 5);
      wolves->setScriptName(c.name);
      wolves->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      ConsoleCapture capture;
      ASSERT_TRUE(wolves->registerObject());
      keep(wolves);
      EXPECT_EQ(c.called ? std::to_string(wolves->getId()) : "0", eval("return $activated;")) << c.name;
      EXPECT_EQ("0", eval("return $hacked;")) << c.name;
      EXPECT_EQ(c.refused, logged(capture, "refused script name")) << c.name;
      EXPECT_NE(nullptr, wolves->getAbilitySet()) << "the host makes the ability set";
   }
}

TEST_F(MobBehaviourTest, AMobNamesItsSquadsScriptNameAndNothingWithoutASquad)
{
   MobSquad* wolves = loneMob(false);
   wolves->setScriptName("Wolves");
   auto* member = placeUnit(new MobProbe(7), Point3F(1, 0, 0), false, "TestSoldierData");
   member->setSquad(wolves);
   auto* stray = placeUnit(new MobProbe(8), Point3F(2, 0, 0), false, "TestSoldierData");
   EXPECT_EQ("Wolves", eval("return " + std::to_string(member->getId()) + ".getScriptFriendlyName();"));
   EXPECT_EQ("", eval("return " + std::to_string(stray->getId()) + ".getScriptFriendlyName();"));
   EXPECT_NE(0u, member->getType() & Squad::MobObjectType);
   // The mob colours follow the squad's controllable flag.
   wolves->setControllable(false);
   EXPECT_EQ(ColorI(158, 213, 255, 255), member->getHealthBarBackColor());
   EXPECT_EQ(ColorI(0, 0, 255, 255), member->getHealthBarColor());
   EXPECT_TRUE(member->isAiControlledForTeam(member->getTeam()));
   wolves->setControllable(true);
   EXPECT_EQ(ColorI(75, 189, 45, 255), member->getHealthBarBackColor());
   EXPECT_FALSE(member->isAiControlledForTeam(member->getTeam()));
}

// Creation finds its datablock by the name UnitTemplateBlock followed by the template's number: 31
// is declared here and 32 is not, which gives null and a log line. A copy is made from an existing
// mob and takes over its scale.
TEST_F(MobBehaviourTest, MobsAreMadeFromATemplateOrACopyAndCounted)
{
   eval("datablock UnitData(UnitTemplateBlock31 : TestSoldierData) { maxDamage = 100; };");
   // Starting at 4 shows that creation adds to the count and does not set it: the failed attempt
   // adds nothing, and the template mob and the copy add 1 each, so 6 is expected.
   eval("$NumMobs = 4;");
   MobSquad* wolves = loneMob(false);
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, Mob::createFromTemplate(UnitSpawnTemplate{32, 1.0f, 1.0f, nullptr}, 901, wolves));
   EXPECT_TRUE(logged(capture, "Could not find unit template datablock UnitTemplateBlock32"));

   Mob* made = keep(Mob::createFromTemplate(UnitSpawnTemplate{31, 1.5f, 0.5f, nullptr}, 902, wolves));
   ASSERT_NE(nullptr, made);
   Mob* copy = keep(Mob::createCopy(*made, 903, wolves));
   ASSERT_NE(nullptr, copy);
   for (Mob* mob : {made, copy})
   {
      EXPECT_TRUE(wolves->holdsUnit(mob));
      EXPECT_EQ(wolves, mob->getSquad());
      EXPECT_FLOAT_EQ(1.5f, mob->getUnitScale());
      EXPECT_NE(0u, mob->getType() & Squad::MobObjectType);
   }
   EXPECT_EQ(903, copy->getUnitId());
   EXPECT_EQ("6", eval("return $NumMobs;"));
   EXPECT_TRUE(logged(capture, "Mob created 903"));
}

// Removing the squad also deletes the members of its ability set, and that can run script. Here
// the script of one member deletes the set itself, so the removal must not rely on the set still
// being there.
TEST_F(MobBehaviourTest, TheAbilitySetsMembersGoWithTheSquadEvenWhenOneDeletesTheSet)
{
   MobSquad* wolves = loneMob(false);
   const std::string id = std::to_string(wolves->getId());
   ASSERT_EQ(std::to_string(wolves->getAbilitySet()->getId()), eval("return " + id + ".getSquadAbilities();"));
   eval("function Reaper::onRemove(%this) { %this.set.delete(); }");
   eval("$set = " + id + ".getAbilityList(); $plain = new ScriptObject(); $set.add($plain);"
        "$reaper = new ScriptObject() { class = Reaper; set = $set; }; $set.add($reaper);");
   wolves->deleteObject();
   EXPECT_EQ("0", eval("return isObject($set) + isObject($plain) + isObject($reaper);"));
}

TEST_F(MobBehaviourTest, BehavioursSetTheirValuesAndAnUnknownTypeIsLoggedAndSkipped)
{
   MobSquad* wolves = loneMob(false);
   ConsoleCapture capture;
   // The unknown 13 stands second, so the four values after it show that the rest of the list is
   // still applied. For type 9 the third field picks the threat factor: {9, 3.0, 2} sets factor 2
   // to 3. Types 11 and 12 write factors 5 and 6.
   wolves->setBehaviours({MobBehaviour{2, 30.0f, 0}, MobBehaviour{13, 5.0f, 0}, MobBehaviour{9, 3.0f, 2},
                          MobBehaviour{11, 2.0f, 0}, MobBehaviour{12, 0.5f, 0}, MobBehaviour{10, 0.3f, 0}});
   EXPECT_FLOAT_EQ(30.0f, wolves->getBehaviourValue(2));
   EXPECT_TRUE(logged(capture, "Invalid behaviour type: 13"));
   EXPECT_FLOAT_EQ(3.0f, wolves->getThreatFactor(2));
   EXPECT_FLOAT_EQ(2.0f, wolves->getThreatFactor(5));
   EXPECT_FLOAT_EQ(0.5f, wolves->getThreatFactor(6));
   EXPECT_FLOAT_EQ(0.3f, wolves->getBehaviourValue(10));
   EXPECT_FLOAT_EQ(15.0f, wolves->getBehaviourValue(3)) << "untouched: the default";
}
} // namespace

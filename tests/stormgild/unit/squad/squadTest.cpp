// The battle squad: its defaults, the enable counters, the set methods of
// its script interface, morale and the stats text, the stats block's push to
// the squad and its units, the closest-squad searches, team changes, the
// attack order and the death notice; then its formation and orders.
#include "../soldierWorld.h"

#include "../../../core/consoleCapture.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/utility/languageParser.h"

#include <cmath>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
class SquadTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      // The two datablocks below copy from TestSoldierData, so the set-up of the base suite comes
      // first.
      SoldierWorld::SetUpTestSuite();
      // The boxes differ in depth alone, 2 and 1.5 to a width of 1, which puts them on different
      // sides of the rule tested in SpacingDependsOnTheBaseBoxShape.
      eval("datablock UnitData(DeepData : TestSoldierData) { boundingBox = \"1 2 2\"; };");
      eval("datablock UnitData(HalfDeepData : TestSoldierData) { boundingBox = \"1 1.5 2\"; };");
   }
   void TearDown() override
   {
      SoldierWorld::TearDown();
      // The coupling outlives a single test and holds the match from startMatch. It is destroyed
      // each time so that a later test that needs to run without a match does not find an old one.
      ServerCoupling::destroyInstance();
   }
   // Runs a script method on the object by its id and returns the result as text. The arguments
   // are pasted into the script as they are, so a string or a point has to bring its own quotes,
   // as in "\"10 0 0\"".
   static std::string call(SimObject* object, const std::string& method, const std::string& args = "")
   {
      return eval("return " + std::to_string(object->getId()) + "." + method + "(" + args + ");");
   }
   static void run(SimObject* object, const std::string& method, const std::string& args = "")
   {
      eval(std::to_string(object->getId()) + "." + method + "(" + args + ");");
   }
   Match* startMatch()
   {
      auto* match = keep(new Match);
      // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. A
      // failed registration is reported, and the test goes on.
      EXPECT_TRUE(match->registerObject());
      ServerCoupling::getInstance()->setMatch(match);
      return match;
   }
   // A squad of count soldiers in a row along x from start, team team.
   Squad* squadOf(S32 count, const Point3F& start, S32 team = 0, const char* dataBlock = "TestSoldierData")
   {
      Squad* squad = makeSquad();
      for (S32 i = 0; i < count; ++i)
      {
         SoldierProbe* unit = makeSoldier(start + Point3F(F32(i), 0, 0), squad, false, dataBlock);
         unit->setTeam(team);
      }
      // The tests of this file do not tick the squad, so its centre is worked out here once the
      // units stand in place. Two soldiers from x = 0 give a centre of 0.5, which is why tests
      // that need exact directions set the centre themselves.
      squad->calcCenter();
      return squad;
   }
};

TEST_F(SquadTest, ASquadMadeByClassNameHasTheDefaults)
{
   // The script returns the id of the new object as text. The cast yields null if the class name
   // made something other than a Squad, and the assertion then stops the test before the pointer
   // is used.
   auto* squad = dynamic_cast<Squad*>(
      Sim::findObject(eval("return new Squad() { dataBlock = SquadDataBlock; };").c_str()));
   ASSERT_NE(nullptr, squad);
   keep(squad);
   EXPECT_EQ("", call(squad, "getUnitName"));
   EXPECT_EQ("0", call(squad, "getOriginalNrUnits"));
   EXPECT_EQ(-1, squad->getPlayerId());
   EXPECT_EQ(Point3F(0, 1, 0), squad->getFacing());
   EXPECT_TRUE(squad->isMirrored());
   for (const char* method : {"isAttackEnabled", "isMovementEnabled", "isAbilitiesEnabled", "isControllable"})
      EXPECT_EQ("1", call(squad, method)) << method;
   EXPECT_TRUE(squad->hasMorale());
   // A new squad starts with a long time since its last fight instead of zero, so it does not look
   // as if it had just been in combat.
   EXPECT_FLOAT_EQ(100000.0f, squad->getTimeSinceCombat());
   EXPECT_EQ(7, squad->getAutocastInterval());
   EXPECT_EQ("melee", call(squad, "getAttackMode"));
   squad->setRanged(true);
   EXPECT_EQ("ranged", call(squad, "getAttackMode"));
   EXPECT_EQ("-1", call(squad, "getTarget"));
   EXPECT_EQ("-1", call(squad, "getCommander"));
   EXPECT_EQ(Squad::SquadObjectType, squad->getType() & Squad::SquadObjectType);
   // The host seeds the squad's generator with its id.
   EXPECT_EQ(S32(squad->getId()), squad->getRandom().getSeed());
}

// A disable adds one to the counter and an enable takes one off; the squad may attack while the
// counter is zero or less. Two disables and one enable leave 1, still off. An enable that comes
// first leaves -1, so the next disable only brings it back to 0 and the attack stays on.
TEST_F(SquadTest, EnableCountersAreNotClamped)
{
   struct Case
   {
      std::vector<const char*> calls;
      bool enabled;
      S32 counter;
   };
   const Case cases[] = {
      {{"false", "false", "true"}, false, 1},
      {{"false", "false", "true", "true"}, true, 0},
      {{"true"}, true, -1},
      {{"true", "false"}, true, 0}, // the earlier enable is owed
      {{"true", "false", "false"}, false, 1},
      {{"0"}, false, 1},
   };
   for (const Case& c : cases)
   {
      // Each case gets its own squad, since the counter would otherwise carry over from the case
      // before.
      Squad* squad = makeSquad();
      std::string trail;
      for (const char* value : c.calls)
      {
         run(squad, "enableAttack", value);
         trail += std::string(value) + " ";
      }
      EXPECT_EQ(c.enabled ? "1" : "0", call(squad, "isAttackEnabled")) << trail;
      EXPECT_EQ(c.counter, squad->getAttackDisableCounter()) << trail;
   }
   // Invulnerability counts requests to turn it on.
   Squad* squad = makeSquad();
   ConsoleCapture capture;
   // Two requests to turn it on need two to turn it off: the count goes 1, 2, 1, and the squad is
   // still invulnerable until the second release brings it to 0.
   squad->setInvulnerable(true);
   squad->setInvulnerable(true);
   squad->setInvulnerable(false);
   EXPECT_TRUE(squad->isInvulnerable());
   squad->setInvulnerable(false);
   EXPECT_FALSE(squad->isInvulnerable());
   EXPECT_TRUE(logged(capture, "Enabled invilnerability"));
}

TEST_F(SquadTest, TheSetMethodsReportMissingObjectsAndBadIndices)
{
   Squad* squad = makeSquad();
   // With a single unit the valid range is index 0 alone, so 1 tests the first index past the end
   // and -1 the one before the start.
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   for (const char* index : {"-1", "1", "7"})
   {
      // A new capture for each index, so that the message of an earlier round cannot satisfy a
      // later one.
      ConsoleCapture capture;
      EXPECT_EQ("-1", call(squad, "getObject", index)) << index;
      EXPECT_TRUE(logged(capture, "Set::getObject index out of range.")) << index;
   }
   EXPECT_EQ(std::to_string(unit->getId()), call(squad, "getObject", "0"));
   ConsoleCapture capture;
   run(squad, "add", "\"NoSuchUnit\"");
   run(squad, "remove", "\"NoSuchUnit\"");
   EXPECT_TRUE(logged(capture, "Set::add: Object \"NoSuchUnit\" doesn't exist"));
   EXPECT_TRUE(logged(capture, "Set::remove: Object \"NoSuchUnit\" doesn't exist"));
   // The failed add and remove must leave the squad's one unit where it is.
   EXPECT_EQ("1", call(squad, "getCount"));
   run(squad, "remove", std::to_string(unit->getId()));
   EXPECT_EQ("0", call(squad, "getCount"));
}

TEST_F(SquadTest, MoraleAndTheStatsText)
{
   Squad* squad = makeSquad();
   EXPECT_EQ("", call(squad, "getStatsValueText"));
   squad->setMaxMorale(100.0f);
   // 100 - 30.5 leaves 69.5, which the script reports as 69: the fraction is cut off, not rounded
   // up.
   squad->setMoraleLoss(30.5f);
   EXPECT_EQ("69", call(squad, "getMorale"));
   EXPECT_EQ("100", call(squad, "getMaxMorale"));

   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   // The fractions are chosen to tell cutting from rounding: 120.7, 20.9 and 7.9 must show as 120,
   // 20 and 7. Attack speeds are shown as seconds with one decimal, the value divided by 32: 25
   // gives 0.78, shown as 0.8, and 50 gives 1.56, shown as 1.6.
   unit->setHitPoints(120.7f);
   unit->setDefence(20.9f);
   unit->setMeleeDamage(30.2f);
   unit->setMeleeSpeed(25.0f);
   unit->setRangedDamage(7.9f);
   unit->setRangedSpeed(50.0f);
   EXPECT_EQ("120\n100\n20\n30\n0.8 sec\n7\n1.6 sec", call(squad, "getStatsValueText"));
}

TEST_F(SquadTest, TheStatsBlockPushesPerUnitValuesToEveryUnit)
{
   auto* squad = new Squad("Pikemen", 4, 3);
   squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   ASSERT_TRUE(squad->registerObject());
   keep(squad);
   std::vector<SoldierProbe*> units;
   for (S32 i = 0; i < 4; ++i)
      units.push_back(makeSoldier(Point3F(F32(i), 0, 0), squad));
   // The fourth unit is killed before the stats are set, to show that a dead unit gets the values
   // too and that the totals are still shared among the original four.
   units[3]->setHitPoints(50.0f);
   units[3]->kill();
   ASSERT_TRUE(units[3]->isDead());
   // Hit points and melee damage are totals for the squad, 400 / 4 = 100 and 120 / 4 = 30 per
   // unit; sharing among the three living would give 133.3 and 40. Defence reaches the units
   // undivided, and the maximum morale belongs to the squad itself.
   UnitStats base;
   base.set(UnitStats::HitPoints, 400.0f);
   base.set(UnitStats::MeleeDamage, 120.0f);
   base.set(UnitStats::Defence, 20.0f);
   base.set(UnitStats::MaxMorale, 80.0f);
   // Setting the base stats is what pushes them: no tick runs between this call and the checks on
   // the units.
   squad->getStats().setBaseStats(base);
   for (SoldierProbe* unit : units)
   {
      EXPECT_FLOAT_EQ(100.0f, unit->getHitPoints());
      EXPECT_FLOAT_EQ(100.0f, unit->getMaxDamage());
      EXPECT_FLOAT_EQ(30.0f, unit->getMeleeDamage());
      EXPECT_FLOAT_EQ(20.0f, unit->getDefence());
   }
   EXPECT_FLOAT_EQ(80.0f, squad->getMaxMorale());
   EXPECT_EQ("Pikemen", call(squad, "getUnitName"));
   EXPECT_EQ("4", call(squad, "getOriginalNrUnits"));
   EXPECT_EQ(3, squad->getSquadId());
}

TEST_F(SquadTest, ClosestSquadsByTeam)
{
   Squad* empty = makeSquad();
   // The searches answer "0" when they find nothing, unlike getTarget and getCommander, which
   // answer "-1".
   EXPECT_EQ("0", call(empty, "findClosestFriendlySquad"));
   Squad* mine = squadOf(2, Point3F(0, 0, 0), 1);
   mine->setScanRange(50.0f);
   // Alone on the map: its own units are the nearest friends.
   EXPECT_EQ(std::to_string(mine->getId()), call(mine, "findClosestFriendlySquad"));
   EXPECT_EQ("0", call(mine, "findClosestEnemySquad"));
   // Two enemy squads lie within the scan range of 50, at 10 and at -30, so the search has to
   // compare distances and not just take one that is in range.
   Squad* near = squadOf(2, Point3F(10, 0, 0), 2);
   Squad* far = squadOf(2, Point3F(-30, 0, 0), 2);
   squadOf(2, Point3F(0, 200, 0), 2); // beyond the scan range
   (void)far;
   EXPECT_EQ(std::to_string(near->getId()), call(mine, "findClosestEnemySquad"));
}

TEST_F(SquadTest, SwapTeamNeedsAMatchAndKeepsTheOwnTeam)
{
   Squad* squad = squadOf(2, Point3F(0, 0, 0), 1);
   Squad* enemy = squadOf(1, Point3F(20, 0, 0), 2);
   {
      ConsoleCapture capture;
      // Without a match the call fails before anything changes; the squad keeps team 1 for the
      // steps below.
      EXPECT_FALSE(squad->swapTeam(2, true));
      EXPECT_TRUE(logged(capture, "Error, can not swap mobsquad when no match is present."));
   }
   startMatch();
   // The target shows whether a swap did its work: a swap to the squad's own team succeeds and
   // keeps it, while the real change to team 3 clears it.
   squad->setTarget(enemy);
   EXPECT_TRUE(squad->swapTeam(1, false));
   EXPECT_EQ(enemy, squad->getTargetSquad());

   // Puts the units in motion first, so that finding them idle after the swap proves they were
   // stopped.
   for (Unit* unit : squad->getUnits())
      unit->setState(UnitStateMove);
   // No connection plays team 3: the units still change and stop.
   EXPECT_FALSE(squad->swapTeam(3, true));
   EXPECT_EQ(nullptr, squad->getTargetSquad());
   EXPECT_EQ(3, squad->getRememberedTeam());
   for (Unit* unit : squad->getUnits())
   {
      EXPECT_EQ(3, unit->getTeam());
      EXPECT_EQ(UnitStateIdle, unit->getState());
   }
   EXPECT_FALSE(squad->isTeamSwapped());
}

TEST_F(SquadTest, AnAttackOnTheCurrentTargetWhileFightingIsNotReissued)
{
   Squad* mine = squadOf(2, Point3F(0, 0, 0), 1);
   Squad* theirs = squadOf(2, Point3F(40, 0, 0), 2);
   run(mine, "attack", std::to_string(theirs->getId()));
   EXPECT_EQ(theirs, mine->getTargetSquad());
   EXPECT_TRUE(mine->isAttackMove());
   EXPECT_TRUE(mine->allUnitsInState(UnitStateAttackMove));
   // One unit fights and the other is set to idle by hand. An order that was issued again would
   // send the idle unit back to attack move, so its staying idle shows that the second order had
   // no effect.
   mine->getUnits()[0]->setState(UnitStateAttack);
   mine->getUnits()[1]->setState(UnitStateIdle);
   run(mine, "attack", std::to_string(theirs->getId()));
   EXPECT_EQ(UnitStateIdle, mine->getUnits()[1]->getState());
   ConsoleCapture capture;
   run(mine, "attack", "\"NoSuchSquad\"");
   EXPECT_TRUE(logged(capture, "Squad Target not found"));
}

TEST_F(SquadTest, TheDeathNoticeComesWithTheLastUnit)
{
   Match* match = startMatch();
   ASSERT_NE(nullptr, match->getEventLog());
   Squad* squad = squadOf(2, Point3F(0, 0, 0), 1);
   squad->setPortraitName("pikemen.png");
   // A copy of the list, so the units can be reached by index whatever the squad does with its own
   // list when they die.
   std::vector<Unit*> units = squad->getUnits();
   for (Unit* unit : units)
      unit->setHitPoints(100.0f);
   units[0]->kill();
   // One of the two units is still alive, so this call must not add an event. The same call after
   // the second death adds exactly one, whose icon is the given path with the portrait name
   // appended and whose key is the squad's id.
   squad->postDeathNotice("vexa/client/gui/combat/images/portrait_buttons/");
   EXPECT_TRUE(match->getEventLog()->getEvents().empty());
   units[1]->kill();
   squad->postDeathNotice("vexa/client/gui/combat/images/portrait_buttons/");
   ASSERT_EQ(1u, match->getEventLog()->getEvents().size());
   const GameServer::ActionEvent& event = *match->getEventLog()->getEvents().front();
   EXPECT_EQ("vexa/client/gui/combat/images/portrait_buttons/pikemen.png", event.mIcon);
   EXPECT_EQ(S32(squad->getId()), event.mKey);
   // The fallen-squad phrase of whatever language is loaded, its squad named.
   LocalizedText expected(LanguageParser::getInstance(), "match_unitkilled");
   expected.addArg(squad->getUnitName());
   EXPECT_EQ(expected.format(), event.mText);
}

// --- formation and orders ------------------------------------------------------------------------------

TEST_F(SquadTest, FormationSlotsOfThreeUnits)
{
   // The slots for a spacing of 2 without mirroring. The first two share a column at x = -0.5 and
   // stand one to each side at y = -1 and 1; the third starts the next column, one spacing further
   // at 1.5.
   const Point3F expected[] = {{-0.5f, -1, 0}, {-0.5f, 1, 0}, {1.5f, -1, 0}};
   Squad* squad = squadOf(1, Point3F(0, 0, 0));
   ASSERT_TRUE(squad->isMirrored());
   for (S32 i = 0; i < 3; ++i)
   {
      const Point3F slot = squad->getFormationSlot(i, 3, 2.0f);
      // A mirrored squad has the signs of both x and y turned, so its slots are the expected ones
      // rotated by half a turn.
      EXPECT_FLOAT_EQ(-expected[i].x, slot.x) << i;
      EXPECT_FLOAT_EQ(-expected[i].y, slot.y) << i;
      EXPECT_FLOAT_EQ(0.0f, slot.z) << i;
   }
   squad->moveTo(Point3F(0, -10, 0), false, true); // 180 degrees: mirroring off
   ASSERT_FALSE(squad->isMirrored());
   for (S32 i = 0; i < 3; ++i)
   {
      const Point3F slot = squad->getFormationSlot(i, 3, 2.0f);
      EXPECT_FLOAT_EQ(expected[i].x, slot.x) << i;
      EXPECT_FLOAT_EQ(expected[i].y, slot.y) << i;
   }
   // Eight units stand in four columns at -1.5 s .. 1.5 s.
   EXPECT_FLOAT_EQ(-1.5f, squad->getFormationSlot(0, 8, 1.0f).x);
   EXPECT_FLOAT_EQ(1.5f, squad->getFormationSlot(7, 8, 1.0f).x);
}

TEST_F(SquadTest, SpacingDependsOnTheBaseBoxShape)
{
   struct Case
   {
      const char* dataBlock;
      F32 factor; // of radius x spacing factor
   };
   // A box twice as deep as wide packs at factor 1, while one 1.5 times as deep still gets 1.5, so
   // the switch lies somewhere between these two ratios.
   const Case cases[] = {{"DeepData", 1.0f}, {"LongData", 1.0f}, {"HalfDeepData", 1.5f}, {"TestSoldierData", 1.5f}};
   for (const Case& c : cases)
   {
      Squad* squad = squadOf(2, Point3F(0, 0, 0), 0, c.dataBlock);
      squad->setFormationSpacingFactor(2.0f);
      // The radius is read from the unit, so the expectation follows the datablock's box and
      // scale. With a spacing factor of 2 the spacing is twice the radius for a deep box and three
      // times for the others.
      const F32 r = squad->getUnits()[0]->getScaledRadius();
      EXPECT_FLOAT_EQ(r * 2.0f * c.factor, squad->getFormationSpacing()) << c.dataBlock;
   }
   // The offset reaches from the centre to the far side of the outermost unit: 0 without units,
   // and just the radius for one unit, which stands on the centre itself.
   Squad* empty = makeSquad();
   EXPECT_EQ("0", call(empty, "getOffset"));
   Squad* one = squadOf(1, Point3F(0, 0, 0));
   // The value comes back as text with limited digits, hence the tolerance.
   EXPECT_NEAR(one->getUnits()[0]->getScaledRadius(), std::stof(call(one, "getOffset")), 1e-4f);
   Squad* two = squadOf(2, Point3F(0, 0, 0));
   two->setFormationSpacingFactor(2.0f);
   const F32 s = two->getFormationSpacing();
   // Slots (0, -s/2) and (0, s/2): the longest is s/2.
   EXPECT_FLOAT_EQ(two->getUnits()[0]->getScaledRadius() + s * 0.5f, two->getOffset());
}

TEST_F(SquadTest, TurnsOfMoreThanNinetyDegreesToggleMirroring)
{
   struct Case
   {
      const char* turn;
      Point3F to; // from facing (0, 1, 0) at the origin
      bool toggles;
   };
   // The angle is measured from (0, 1, 0). For the first point the cosine is -10 / 20 = -0.5,
   // which is 120 degrees. Exactly 90 degrees must not toggle, so the limit itself still counts as
   // a small turn.
   const Case cases[] = {{"120", {17.320508f, -10.0f, 0}, true},
                         {"90", {20, 0, 0}, false},
                         {"45", {10, 10, 0}, false},
                         {"180", {0, -20, 0}, true}};
   for (const Case& c : cases)
   {
      Squad* squad = squadOf(2, Point3F(0, 0, 0));
      // squadOf left the centre at x = 0.5. From there the direction to the first point would not
      // be the one the table states, and the facing check with its small tolerance would fail.
      squad->setCenter(Point3F(0, 0, 0));
      squad->moveTo(c.to, false, true);
      // A new squad starts mirrored, so one toggle turns the flag off.
      EXPECT_EQ(!c.toggles, squad->isMirrored()) << c.turn;
      Point3F facing = c.to;
      facing.normalize();
      EXPECT_NEAR(facing.x, squad->getFacing().x, 1e-5f) << c.turn;
   }
}

TEST_F(SquadTest, UnitsWalkToTheirSlotsAroundTheDestination)
{
   Squad* squad = squadOf(3, Point3F(0, 0, 0));
   squad->setFormationSpacingFactor(2.0f);
   // Three units in a row have their centre at x = 1. Moved to the origin, the way to (0, 50, 0)
   // runs exactly along y, and slots can be added to the destination without a rotation.
   squad->setCenter(Point3F(0, 0, 0));
   // The second argument makes this an attack move: the units end in UnitStateAttackMove here, and
   // in UnitStateMove for the false passed below.
   squad->moveTo(Point3F(0, 50, 0), true, true);
   const F32 s = squad->getFormationSpacing();
   // Facing (0, 1, 0): right is (1, 0, 0), so a slot (x, y) lies at (x, y).
   std::vector<Unit*> units = squad->getUnits();
   for (S32 i = 0; i < 3; ++i)
   {
      const Point3F slot = squad->getFormationSlot(i, 3, s);
      const Point3F expected = Point3F(0, 50, 0) + Point3F(slot.x, slot.y, 0);
      EXPECT_NEAR(expected.x, units[size_t(i)]->getGoal().x, 1e-4f) << i;
      EXPECT_NEAR(expected.y, units[size_t(i)]->getGoal().y, 1e-4f) << i;
      EXPECT_EQ(UnitStateAttackMove, units[size_t(i)]->getState()) << i;
   }
   EXPECT_EQ(0u, squad->getWaypointCount());

   // A one-unit squad walks its commander to the point itself.
   Squad* one = squadOf(1, Point3F(0, 0, 0));
   one->setFormationSpacingFactor(2.0f);
   one->moveTo(Point3F(7, 9, 0), false, true);
   EXPECT_NEAR(7.0f, one->getUnits()[0]->getGoal().x, 1e-4f);
   EXPECT_NEAR(9.0f, one->getUnits()[0]->getGoal().y, 1e-4f);
   EXPECT_EQ(UnitStateMove, one->getUnits()[0]->getState());
}

TEST_F(SquadTest, TheOrderQueueKeepsTen)
{
   Squad* squad = squadOf(2, Point3F(0, 0, 0));
   run(squad, "addMoveDestination", "\"10 0 0\"");
   // An idle squad with an empty queue moves at once.
   EXPECT_TRUE(squad->getQueuedDestinations().empty());
   EXPECT_TRUE(squad->allUnitsInState(UnitStateAttackMove));
   // The units are now on the move, so these orders go into the queue. They are x = 20 to 30; the
   // queue takes the first ten, and the eleventh is dropped instead of pushing out the oldest, so
   // 29 is last.
   for (S32 i = 0; i < 11; ++i)
      run(squad, "addMoveDestination", "\"" + std::to_string(20 + i) + " 0 0\"");
   ASSERT_EQ(10u, squad->getQueuedDestinations().size());
   EXPECT_FLOAT_EQ(29.0f, squad->getQueuedDestinations().back().x);
   // A new move order clears the queue.
   run(squad, "setMoveDestination", "\"0 5 0\"");
   EXPECT_TRUE(squad->getQueuedDestinations().empty());
}

TEST_F(SquadTest, InitMoveStepsTowardTheOrigin)
{
   // From (100, 0, 0) index 0 goes 4 toward the origin, to 96, and index 1 goes 16, to 84. The
   // start lies on the x axis, so y must stay 0.
   for (const auto& [index, x] : {std::pair<S32, F32>{0, 96.0f}, std::pair<S32, F32>{1, 84.0f}})
   {
      Squad* squad = squadOf(2, Point3F(100, 0, 0));
      squad->setPlayerId(0); // the local player's, without a match
      run(squad, "initMove", "\"100 0 0\", " + std::to_string(index));
      EXPECT_FLOAT_EQ(x, squad->getLastDestination().x) << index;
      EXPECT_FLOAT_EQ(0.0f, squad->getLastDestination().y) << index;
   }
}

// A map that is the square -50..50 in x and y.
class SquareMap : public MapBoundary
{
public:
   // Strictly inside: a point exactly on an edge counts as outside.
   bool isInsideMap(const Point3F& p) const override { return std::fabs(p.x) < 50 && std::fabs(p.y) < 50; }
   Point3F findClosestIntersection(const Point3F& start, const Point3F& end) const override
   {
      // Answers the first crossing, or the origin when the segment does not cross the edge, so a
      // caller cannot tell "no crossing" from a crossing at the origin.
      std::vector<Point3F> all = getIntersections(start, end);
      return all.empty() ? Point3F(0, 0, 0) : all.front();
   }
   bool findCrossedBoundaryEdge(const Point3F&, const Point3F&, Edge*) const override { return false; }
   std::vector<Point3F> getIntersections(const Point3F& start, const Point3F& end) const override
   {
      // Only the right-hand edge x = 50 is crossed in these tests.
      if ((start.x < 50) == (end.x < 50))
         return {};
      // The share of the segment that lies before the edge. From x = 40 to 60 it is (50 - 40) / 20
      // = 0.5. The test above returns when both ends lie on the same side, so the divisor cannot
      // be zero here.
      const F32 t = (50 - start.x) / (end.x - start.x);
      return {start + (end - start) * t};
   }
};

TEST_F(SquadTest, OrdersOutsideTheMapAreIgnoredAndPlacingStaysInside)
{
   SquareMap map;
   MapBoundary::install(&map);
   Squad* squad = squadOf(2, Point3F(0, 0, 0));
   squad->setFormationSpacingFactor(2.0f);
   squad->moveTo(Point3F(0, 30, 0), false, true);
   // Keeps the goal of the accepted order, to show that the order to x = 80 changes neither the
   // goal nor the moving state.
   const Point3F goal = squad->getUnits()[0]->getGoal();
   run(squad, "setMoveDestination", "\"80 0 0\"");
   EXPECT_EQ(goal, squad->getUnits()[0]->getGoal());
   EXPECT_EQ(UnitStateMove, squad->getUnits()[0]->getState());
   EXPECT_EQ("0", call(squad, "insideMap", "\"80 0 0\""));
   EXPECT_EQ("1", call(squad, "insideMap", "\"8 0 0\""));

   // Placed at the edge, facing along y: the slot beyond x = 50 is pulled
   // back inside by the unit's radius.
   squad->setFacing(Point3F(0, 1, 0));
   // The units are still moving from the first order. Placing sets them down at once and leaves
   // them idle, without a walk to their slots.
   squad->placeUnitsInFormation(Point3F(49.5f, 0, 0));
   for (Unit* unit : squad->getUnits())
   {
      EXPECT_LT(unit->getPosition().x, 50.0f);
      EXPECT_EQ(UnitStateIdle, unit->getState());
   }

   ConsoleCapture capture;
   run(squad, "teleportToPosition", "\"10 10 0\"");
   EXPECT_TRUE(logged(capture, "Teleporting"));
   // A teleport puts the units on the point itself, without formation slots.
   for (Unit* unit : squad->getUnits())
      EXPECT_EQ(Point3F(10, 10, 0), unit->getPosition());
   // x = 90 lies outside the map, so the call must leave the units at the earlier point.
   run(squad, "teleportToPosition", "\"90 10 0\"");
   EXPECT_EQ(Point3F(10, 10, 0), squad->getUnits()[0]->getPosition());
}

TEST_F(SquadTest, HoldPositionStopsEverything)
{
   Squad* squad = squadOf(2, Point3F(0, 0, 0));
   Squad* enemy = squadOf(1, Point3F(30, 0, 0), 2);
   // Gives the squad a target, an attack move and, with the loop below, three queued points, so
   // that the hold order has something of each kind to clear.
   squad->attackSquad(enemy);
   for (S32 i = 0; i < 3; ++i)
      squad->queueMoveDestination(Point3F(F32(i), 5, 0));
   run(squad, "enableHoldPosition");
   EXPECT_EQ("1", call(squad, "isHoldingPosition"));
   EXPECT_TRUE(squad->allUnitsInState(UnitStateIdle));
   EXPECT_TRUE(squad->getQueuedDestinations().empty());
   EXPECT_FALSE(squad->isAttackMove());
   // A move order lifts it.
   squad->moveTo(Point3F(0, 20, 0), false, true);
   EXPECT_EQ("0", call(squad, "isHoldingPosition"));

   ConsoleCapture capture;
   // The squad has no attack-move destination at this point, so resuming falls back to its return
   // point. After attackMoveTo there is one to resume, and resuming also turns the aggro delay on,
   // which puts off the next target scan.
   squad->resumeAttackMove();
   EXPECT_TRUE(logged(capture, "No attackMoveDest, use returnPoint"));
   squad->attackMoveTo(Point3F(3, 4, 0));
   squad->resumeAttackMove();
   EXPECT_TRUE(logged(capture, "Aggro delay on"));
   EXPECT_TRUE(squad->isAggroDelayed());
}
} // namespace

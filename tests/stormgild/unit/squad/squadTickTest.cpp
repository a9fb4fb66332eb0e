// The squad's tick on the host, driven tick by tick: morale breaking and
// recovering with its rout modifier, the combat flag, regeneration after the
// match's delay, the target scans and their delay, the order queue and the
// commander.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/body/unitRing.h"
#include "platform/event.h"
#include "platformSDL/sdlInternal.h"

#include <algorithm>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::MatchSettings;
using Thaumarchs::GameServer::ServerCoupling;
using records::ModifierRecord;
using M = Thaumarchs::GameServer::Modifier;

namespace
{
// The battle view and the objectives as a test sets them.
class ProbeHooks : public SquadHooks
{
public:
   bool isBattleViewShown() override { return shown; }
   // Compares by identity, so with selected left null no squad counts as selected.
   bool isSelected(const Squad& squad) override { return &squad == selected; }
   bool joinProtection(SimObject* objective, S32 team, Squad& squad) override
   {
      // Accepts a squad only for the chosen place and only for team 1. A refusal leaves no trace
      // in protectors, so the tests can count the squads that joined.
      if (objective != protectedPlace || team != 1)
         return false;
      protectors.push_back(&squad);
      return true;
   }
   SimObject* findStrategicLocation(const char* name) override
   {
      // One name is known, so a script order with any other name takes the path where no location
      // is found.
      return std::string(name) == "Mill" ? location : nullptr;
   }
   bool isCapturedBySameTeam(SimObject*, Squad&) override { return capturedByUs; }
   void stopCapture(SimObject* place, Squad& squad) override { released.emplace_back(place, &squad); }
   // The id 9 alone leads to an objective; 8 is used to test an unknown one.
   SimObject* findBonusObjective(S32 id) override { return id == 9 ? objective : nullptr; }

   bool shown = true;
   const Squad* selected = nullptr;
   SimObject* protectedPlace = nullptr;
   std::vector<Squad*> protectors;
   SimObject* location = nullptr;
   SimObject* objective = nullptr;
   bool capturedByUs = false;
   // Place and squad of each stopCapture call in order, so a test can tell a release that happened
   // from one that did not.
   std::vector<std::pair<SimObject*, Squad*>> released;
};

class SquadTickTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
   }
   void TearDown() override
   {
      // The modifier keys and the installed hooks are global. The hooks are a local of the test
      // body and already gone when this runs, so they are taken out before the base class clears
      // the world.
      gSDLPlatform.modifierKeys = 0;
      SquadHooks::install(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // A squad of count soldiers of team from start along x: 100 hit points
   // each, maximum morale 100 with a recovery of 0.2 a second.
   Squad* squadOf(S32 count, S32 team, const Point3F& start)
   {
      // The count is passed as the original number of units as well. The stats block divides the
      // hit points by it, so 100 x count in the base stats gives 100 to each unit.
      auto* squad = new Squad("Guards", count, 7);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
         makeSoldier(start + Point3F(F32(i), 0, 0), squad)->setTeam(team);
      UnitStats base;
      base.set(UnitStats::HitPoints, 100.0f * F32(count));
      base.set(UnitStats::MaxMorale, 100.0f);
      base.set(UnitStats::MoraleRegen, 0.2f);
      // Comes after the units have joined, as the push of the per-unit values goes to the units
      // that are in the squad at that moment.
      squad->getStats().setBaseStats(base);
      squad->setMoraleEnabled(true);
      squad->setScanRange(20.0f);
      squad->setLeashFactor(2.0f);
      return squad;
   }
   // Ticks until done answers true; the tick it did, or 0 after limit.
   template <class Done> static S32 ticksUntil(Squad* squad, S32 limit, Done done)
   {
      for (S32 t = 1; t <= limit; ++t)
      {
         squad->simulateTick(nullptr);
         if (done())
            return t;
      }
      return 0;
   }

   Match* match = nullptr;
};

TEST_F(SquadTickTest, MoraleBreaksAtItsMaximumAndRecoversAtTheRecoveryShare)
{
   ModifierRecord rout;
   rout.id = 40;
   rout.name = "Rout";
   rout.harmful = true;
   rout.effects = M::DisablesAttacks;
   std::shared_ptr<M> routModifier = rout.read();
   // The squad finds its rout modifier in two steps: the name RoutModifierId gives the id 40, and
   // the id leads to this entry in the match's items. Both have to be set before morale breaks.
   match->mItems.push_back(routModifier);
   match->mNamedModifiers["RoutModifierId"] = 40;
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));

   struct Step
   {
      F32 loss;     // set, then the state is tested
      bool broken;
      F32 after;    // the loss the test leaves
   };
   // One sequence on one squad, so the order matters. Morale breaks at a loss of exactly 100, and
   // 130 is cut back to 100. At 80.5 it is still broken, at 80 it recovers, and the later 95 does
   // not break it again, as breaking needs the full maximum. A negative loss becomes 0.
   const Step steps[] = {
      {99.0f, false, 99.0f}, {100.0f, true, 100.0f}, {130.0f, true, 100.0f},
      {80.5f, true, 80.5f},  {80.0f, false, 80.0f},  {95.0f, false, 95.0f},
      {-5.0f, false, 0.0f},
   };
   for (const Step& step : steps)
   {
      squad->setMoraleLoss(step.loss);
      squad->updateMoraleState();
      EXPECT_EQ(step.broken, squad->isMoraleBroken()) << step.loss;
      // The modifier is there exactly while morale is broken, and through DisablesAttacks it also
      // switches the attack off. Recovery has to undo both.
      EXPECT_EQ(step.broken, squad->getStats().hasModifier(routModifier)) << step.loss;
      EXPECT_EQ(!step.broken, squad->isAttackEnabled()) << step.loss;
      EXPECT_FLOAT_EQ(step.after, squad->getMoraleLoss()) << step.loss;
   }
   // Morale modifiers go through the same test.
   squad->addMoraleLoss(100.0f);
   EXPECT_TRUE(squad->isMoraleBroken());
   EXPECT_EQ(1u, squad->getStats().getModifierList().size());
}

TEST_F(SquadTickTest, TheCombatFlagClearsOnTheSixtyThirdTickAfterTheLastBlow)
{
   Squad* squad = squadOf(1, 1, Point3F(0, 0, 0));
   squad->setInCombat();
   squad->resetCombatTimer();
   // A tick is 32 ms, so 62 ticks make 1.984 s and 63 make 2.016 s: the flag falls on the first
   // tick past two seconds.
   EXPECT_EQ(63, ticksUntil(squad, 100, [&] { return !squad->isInCombat(); }));
}

TEST_F(SquadTickTest, RegenerationWaitsForTheMatchDelayWhetherFightingOrNot)
{
   match->mRegenDelay = 5.0f;
   match->mRegenRate = 0.1f;
   Squad* squad = squadOf(4, 1, Point3F(0, 0, 0));
   std::vector<Unit*> units = squad->getUnits();
   for (Unit* unit : units)
      unit->setDamageLevel(50.7f);
   // One unit is put into the attack state directly, without the effects of setState. The squad
   // must heal on time although it is fighting.
   static_cast<SoldierProbe*>(units[1])->mState = UnitStateAttack;
   squad->setMoraleLoss(50.0f);
   squad->resetCombatTimer();
   // 5 s pass at tick 157; the second's timer runs out 31 ticks later.
   const S32 healed = ticksUntil(squad, 300, [&] { return units[0]->getDamageLevel() < 50.0f; });
   EXPECT_EQ(157 + 31, healed);
   // Whole points: 50 - 0.1 x 400 hit points of the base stats.
   EXPECT_FLOAT_EQ(10.0f, units[0]->getDamageLevel());
   EXPECT_FLOAT_EQ(30.0f, squad->getMoraleLoss()); // 50 - 100 x 0.2
   // Later rounds come 32 ticks apart, 1.024 s. The second would take 40 from a level of 10, and
   // the result stops at 0.
   EXPECT_EQ(32, ticksUntil(squad, 300, [&] { return units[0]->getDamageLevel() < 10.0f; }));
   EXPECT_FLOAT_EQ(0.0f, units[0]->getDamageLevel());
}

TEST_F(SquadTickTest, IdleSquadsScanEveryTwelveTicksAndAfterAGivenUpChaseOnlyAfter128)
{
   for (bool delayed : {false, true})
   {
      Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
      Squad* enemy = squadOf(2, 2, Point3F(10, 0, 0));
      squad->setAggroDelay(delayed);
      ConsoleCapture capture;
      // The enemy stands at 10, within the scan range of 20, so the first scan finds it. The delay
      // is used up by that wait: the flag is off afterwards in both rounds.
      EXPECT_EQ(delayed ? 128 : 12, ticksUntil(squad, 200, [&] { return squad->getTargetSquad() == enemy; }));
      EXPECT_EQ(delayed, logged(capture, "Aggro delay off"));
      EXPECT_FALSE(squad->isAggroDelayed());
      // Clears the field, so that the squads of the first round cannot be found by the scans of
      // the second or by the part below.
      for (Squad* gone : {squad, enemy})
      {
         for (Unit* unit : gone->getUnits())
            unit->deleteObject();
         gone->deleteObject();
      }
   }
   // Nothing in range: the scans come every 12 ticks all the same.
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(2, 2, Point3F(100, 0, 0));
   EXPECT_EQ(0, ticksUntil(squad, 20, [&] { return squad->getTargetSquad() != nullptr; }));
   // Twenty ticks hold one scan at tick 12 and leave the counter at 8. The enemy is then moved to
   // 15 and 16, within range, but is only noticed when the counter reaches 12, four ticks later.
   EXPECT_EQ(8, squad->getAggroCounter());
   for (Unit* unit : enemy->getUnits())
      unit->setPosition(unit->getPosition() - Point3F(85, 0, 0));
   EXPECT_EQ(4, ticksUntil(squad, 20, [&] { return squad->getTargetSquad() == enemy; }));
   // Taking a target records where the squad stood as its return point.
   EXPECT_EQ(squad->getReturnPoint(), squad->getCenter());
}

TEST_F(SquadTickTest, AQueuedPointAtTheLastDestinationIsDroppedAndTheRestGoOn)
{
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   squad->setPlayerId(0);
   const Point3F there(5, 5, 0);
   const Point3F further(9, 5, 0);
   squad->moveTo(there, false, true);
   ASSERT_EQ(there, squad->getLastDestination());
   squad->queueMoveDestination(there);
   squad->queueMoveDestination(further);
   ASSERT_EQ(2u, squad->getQueuedDestinations().size());
   // Makes the units idle without walking them there. The queue moves on when the squad has
   // nothing left to do, so this stands in for having arrived.
   for (Unit* unit : squad->getUnits())
      static_cast<SoldierProbe*>(unit)->mState = UnitStateIdle;
   // One tick handles one queued point: the first only drops the point that equals the last
   // destination, and the second sends the squad to the next. That order is an attack move,
   // although the order before it was a plain one.
   squad->simulateTick(nullptr);
   EXPECT_EQ(1u, squad->getQueuedDestinations().size());
   squad->simulateTick(nullptr);
   EXPECT_TRUE(squad->getQueuedDestinations().empty());
   EXPECT_EQ(further, squad->getLastDestination());
   EXPECT_TRUE(squad->isAttackMove());
}

TEST_F(SquadTickTest, ADeadCommanderGivesWayToTheFirstUnitEvenADeadOne)
{
   Squad* squad = squadOf(3, 1, Point3F(0, 0, 0));
   std::vector<Unit*> units = squad->getUnits();
   squad->setCommander(units[2]);
   // The first unit dies while the commander lives, which must not change the commander. When the
   // commander dies too, the first unit in the list takes over without a check that it is alive.
   units[0]->kill();
   squad->simulateTick(nullptr);
   EXPECT_EQ(units[2], squad->getCommander());
   units[2]->kill();
   squad->simulateTick(nullptr);
   EXPECT_EQ(units[0], squad->getCommander());
   // The dead stay in the list, so the indices still match the positions from the start.
   for (size_t i = 0; i < units.size(); ++i)
      EXPECT_EQ(S32(i), units[i]->getSquadIndex());
}

TEST_F(SquadTickTest, AClientShowsTheAuraRingWithAltAndThePathWithShiftOfASelectedSquad)
{
   ProbeHooks hooks;
   SquadHooks::install(&hooks);
   Squad* squad = makeSquad(true);
   SoldierProbe* commander = makeSoldier(Point3F(2, 0, 0), squad, true);
   makeSoldier(Point3F(4, 0, 0), squad, true);
   squad->addUnit(commander);
   // The ring takes its radius from this aura, 12, so the squad needs an entry with an aura for
   // the ring to be shown.
   ModifierRecord banner;
   banner.auraId = 5;
   banner.auraRadius = 12.0f;
   squad->getStats().addPassiveEntry(banner.read());
   UnitRing* ring = squad->getAttackRangeRing();
   ASSERT_TRUE(ring);
   WaypointMarker* marker = squad->getWaypointMarker();
   ASSERT_TRUE(marker);
   commander->mState = UnitStateMove;
   struct Case
   {
      bool selected;
      U8 keys;
      bool ring, marker;
   };
   // Alt governs the ring and Shift the marker, independently and with the left or the right key.
   // The last two cases show that neither the keys without a selection nor a selection without
   // keys is enough.
   const Case cases[] = {
      {true, SI_LALT, true, false}, {true, SI_RSHIFT, false, true}, {true, SI_LALT | SI_LSHIFT, true, true},
      {false, SI_LALT | SI_LSHIFT, false, false}, {true, 0, false, false},
   };
   for (const Case& c : cases)
   {
      hooks.selected = c.selected ? squad : nullptr;
      gSDLPlatform.modifierKeys = c.keys;
      squad->simulateTick(nullptr);
      EXPECT_EQ(c.ring, ring->isVisible()) << int(c.keys) << c.selected;
      EXPECT_EQ(c.marker, squad->isWaypointMarkerVisible()) << int(c.keys) << c.selected;
      EXPECT_EQ(c.marker, marker->isVisible()) << int(c.keys) << c.selected;
      if (c.ring)
      {
         EXPECT_FLOAT_EQ(12.0f, ring->getRadius());
         // The ring lies around the middle of the units, which stand at x = 2 and 4, and not
         // around the commander.
         EXPECT_EQ(Point3F(3, 0, 0), ring->getPosition());
      }
   }
}

TEST_F(SquadTickTest, AClientTakesAnEmptySquadOutOfTheBattleViewOnce)
{
   // Replaces the script function by one that appends the id to a variable, so a second removal
   // would show up as a second id.
   eval("$removed = \"\"; function GroupManager::removeSquad(%id) { $removed = $removed @ %id @ \" \"; }");
   Squad* squad = makeSquad(true);
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad, true);
   squad->addUnit(unit);
   // A tick with the unit still present must not report the squad. The two ticks after its
   // deletion may add the id just once, and the squad gives up its ring and commander with it.
   squad->simulateTick(nullptr);
   unit->deleteObject();
   squad->simulateTick(nullptr);
   squad->simulateTick(nullptr);
   EXPECT_EQ(std::to_string(squad->getId()) + " ", eval("return $removed;"));
   EXPECT_TRUE(squad->isRemoved());
   EXPECT_EQ(nullptr, squad->getAttackRangeRing());
   EXPECT_EQ(nullptr, squad->getCommander());
}

TEST_F(SquadTickTest, ASquadHoldingPositionStopsInsteadOfChasing)
{
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(2, 2, Point3F(15, 0, 0));
   // The target is given directly, so no scan is involved and the first check of the chase comes
   // after 32 ticks. Holding position, the squad drops the target at that check; otherwise it
   // keeps it and sets out toward it.
   squad->setTarget(enemy);
   squad->setReturnPoint(Point3F(1, 1, 0));
   squad->setHoldPosition(true);
   S32 stopped = ticksUntil(squad, 40, [&] { return squad->getTargetSquad() == nullptr; });
   EXPECT_EQ(32, stopped);
   for (Unit* unit : squad->getUnits())
      EXPECT_EQ(UnitStateIdle, unit->getState());
   EXPECT_FALSE(squad->isAttackMove());
   // Without hold position the chase re-paths to the enemy every 32 ticks.
   squad->setHoldPosition(false);
   squad->setTarget(enemy);
   EXPECT_EQ(32, ticksUntil(squad, 40, [&] { return squad->isAttackMove(); }));
   EXPECT_EQ(enemy, squad->getTargetSquad());
}

TEST_F(SquadTickTest, AProtectionLocationIsJoinedFromStrictlyWithinFourteen)
{
   ProbeHooks hooks;
   SquadHooks::install(&hooks);
   for (F32 distance : {13.9f, 14.0f})
   {
      // The hooks are shared by both rounds, so the squad that joined in the first must not be
      // counted in the second.
      hooks.protectors.clear();
      Squad* squad = squadOf(3, 1, Point3F(0, 0, 0)); // the middle unit stands at x = 1
      SoldierProbe* place = makeSoldier(Point3F(1.0f + distance, 0, 0), makeSquad());
      hooks.protectedPlace = place;
      squad->setBonusObjectiveTarget(place);
      squad->simulateTick(nullptr);
      const bool joined = distance < 14.0f;
      EXPECT_EQ(joined ? 1u : 0u, hooks.protectors.size()) << distance;
      // Joining uses up the objective, so the target is cleared in the near round and kept in the
      // far one.
      EXPECT_EQ(joined ? nullptr : place, squad->getBonusObjectiveTarget()) << distance;
      // A dead objective is dropped.
      place->setHitPoints(100.0f);
      place->kill();
      ASSERT_TRUE(place->isDead());
      ConsoleCapture capture;
      squad->simulateTick(nullptr);
      EXPECT_EQ(nullptr, squad->getBonusObjectiveTarget());
      // The message appears in the far round alone. In the near round the objective was already
      // cleared by joining, so there is nothing left to drop when the place dies.
      EXPECT_EQ(!joined, logged(capture, "Bo Target is Null")) << distance;
   }
}

TEST_F(SquadTickTest, CaptureAndBonusObjectiveOrdersByScript)
{
   ProbeHooks hooks;
   SquadHooks::install(&hooks);
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   SoldierProbe* mill = makeSoldier(Point3F(20, 0, 0), makeSquad());
   SoldierProbe* shrine = makeSoldier(Point3F(0, 20, 0), makeSquad());
   hooks.location = mill;
   hooks.objective = shrine;
   const std::string id = std::to_string(squad->getId());
   EXPECT_EQ("0", eval("return " + id + ".getSLTarget();"));
   // The location exists but already belongs to a capture by the same team, so the order is
   // refused with a message and sets no target.
   hooks.capturedByUs = true;
   ConsoleCapture capture;
   eval(id + ".setSLTarget(Mill);");
   EXPECT_TRUE(logged(capture, "Object is already being captured by this team"));
   EXPECT_EQ(nullptr, squad->getLocationTarget());
   hooks.capturedByUs = false;
   // The name is not known to the hooks, so no location is found and the target stays empty.
   eval(id + ".setSLTarget(Nowhere);");
   EXPECT_EQ(nullptr, squad->getLocationTarget());
   eval(id + ".setSLTarget(Mill);");
   EXPECT_EQ(std::to_string(mill->getId()), eval("return " + id + ".getSLTarget();"));
   EXPECT_FALSE(squad->isAttackMove());
   // Only a capture in progress is released at the location.
   eval(id + ".stopCapture();");
   EXPECT_TRUE(hooks.released.empty());
   EXPECT_EQ(nullptr, squad->getLocationTarget());
   eval(id + ".setSLTarget(Mill);");
   squad->setCapturing(true);
   eval(id + ".stopCapture();");
   ASSERT_EQ(1u, hooks.released.size());
   EXPECT_EQ(mill, hooks.released[0].first);
   EXPECT_FALSE(squad->isCapturing());

   eval(id + ".setBOTarget(8);");
   EXPECT_EQ(nullptr, squad->getBonusObjectiveTarget());
   eval(id + ".setBOTarget(9);");
   EXPECT_EQ(shrine, squad->getBonusObjectiveTarget());
}
} // namespace

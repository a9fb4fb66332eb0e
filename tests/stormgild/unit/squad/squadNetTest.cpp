// The squad on the wire and its ability list: updates against the goldens
// of tests/fixtures/stormgild/unit/makeSquadFixtures.py (initial, delta,
// path display with and without commander) and read back into a client's
// squad; the list's changes in two updates of a match between players and
// one of a mission, its limits, the cooldown a client shows and the use
// records it keeps whatever a host repeats or loses.
#include "../soldierWorld.h"

#include "../../../core/consoleCapture.h"
#include "../../recordSupport.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include <sstream>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
constexpr U32 kAllBits = 0xFFFFFFFFu;

class SquadNetTest : public SoldierWorld
{
protected:
   void TearDown() override
   {
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // A match (a mission when single) that knows abilities 11 (reuse
   // 1000 ms) and 12 (autocastable), and ids 20 to 40.
   Match* startMatch(bool single = false)
   {
      Match* match = keep(single ? new GameServer::SinglePlayerMission : new Match);
      EXPECT_TRUE(match->registerObject());
      ServerCoupling::getInstance()->setMatch(match);
      addAbility(match, 11, 0, 1000.0f);
      addAbility(match, 12, GameServer::Ability::AutoCast, 0.0f);
      for (U32 id = 20; id <= 40; ++id)
         addAbility(match, id, 0, 0.0f);
      return match;
   }
   static void addAbility(Match* match, U32 id, U32 flags, F32 reuse)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      record.reuseTime = reuse;
      GameServer::Ability* ability = record.read().release();
      ASSERT_TRUE(ability->registerObject());
      match->adoptAbility(ability);
   }
   Squad* namedSquad(const char* name, S32 initialCount, S32 templateId, bool ghost = false)
   {
      auto* squad = new Squad(name, initialCount, templateId);
      if (ghost)
         squad->makeClientOnly();
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      return keep(squad);
   }
   SoldierProbe* movingSoldier(Squad* squad, const Point3F& at)
   {
      SoldierProbe* unit = makeSoldier(at, squad);
      unit->mState = UnitStateMove;
      return unit;
   }
   // The squad's own part of an update for mask (after GameBase's part and
   // the stats block's), as whole bytes from bit 0.
   static std::vector<U8> ownPart(Squad* squad, U32 mask, NetConnection* connection = nullptr)
   {
      NetConnection plain;
      if (!connection)
         connection = &plain;
      U8 scratch[512] = {};
      BitStream base(scratch, sizeof(scratch));
      squad->GameBase::packUpdate(connection, mask, &base);
      squad->getStats().packUpdate(mask, &base, connection);
      const U32 start = U32(base.getCurPos());
      U8 bytes[512] = {};
      BitStream out(bytes, sizeof(bytes));
      squad->packUpdate(connection, mask, &out);
      return bitsBetween(bytes, start, U32(out.getCurPos()));
   }
   static void readInto(Squad* ghost, Squad* host, U32 mask)
   {
      NetConnection connection;
      U8 bytes[512] = {};
      BitStream out(bytes, sizeof(bytes));
      host->packUpdate(&connection, mask, &out);
      BitStream in(bytes, sizeof(bytes));
      ghost->unpackUpdate(&connection, &in);
      EXPECT_FALSE(in.hasError());
      EXPECT_EQ(out.getCurPos(), in.getCurPos());
   }
   // A squad with every field of the initial golden set.
   Squad* goldenSquad()
   {
      Squad* squad = namedSquad("{|", 12, 301);
      squad->setUnitTypeId(7);
      squad->setDisplayName("|{");
      squad->setPortraitName("{{");
      EXPECT_TRUE(squad->getAbilityList().addAbility(11));
      EXPECT_TRUE(squad->getAbilityList().addAbility(12));
      squad->setModifierCount(3);
      squad->setScanRange(400.0f);
      squad->setDisplayOrder(5);
      squad->setUnitValue(150);
      squad->setPlayerId(2);
      squad->setSpawnId(9);
      squad->enableAbilities(false);
      squad->setImmune(true);
      SoldierProbe* first = movingSoldier(squad, Point3F(0, 0, 0));
      movingSoldier(squad, Point3F(2, 0, 0));
      squad->moveTo(Point3F(3, 4, 0), false, true);
      first->mState = UnitStateMove;
      squad->queueMoveDestination(Point3F(5, 6, 0));
      squad->queueMoveDestination(Point3F(7, 8, 0));
      squad->setThreat(1.5f);
      squad->setLifeSteal(0.25f);
      squad->setCritical(0.125f);
      squad->setDodge(0.5f);
      squad->setMaxMorale(100.0f);
      squad->setMoraleRegen(2.0f);
      squad->setMoraleLoss(12.5f);
      squad->addArmourPiercing(0, 0.75f);
      squad->addArmourPiercing(1, 0.625f);
      squad->setTarget(namedSquad("", 0, 0));
      return squad;
   }
};

TEST_F(SquadNetTest, TheInitialUpdateMatchesItsGoldenAndReadsBack)
{
   // The path goes to clients for the local player's squads only.
   startMatch()->mLocalPlayerId = 2;
   Squad* squad = goldenSquad();
   EXPECT_EQ(unitFixture("squadInitial.bin"), ownPart(squad, kAllBits));

   Squad* ghost = namedSquad("", 0, 0, true);
   readInto(ghost, squad, kAllBits);
   EXPECT_EQ("{|", ghost->getUnitName());
   EXPECT_EQ("|{", ghost->getDisplayName());
   EXPECT_EQ("{{", ghost->getPortraitName());
   EXPECT_EQ(7, ghost->getUnitTypeId());
   EXPECT_EQ(301, ghost->getSpawnTemplateId());
   EXPECT_EQ(12, ghost->getInitialUnitCount());
   EXPECT_EQ(3, ghost->getModifierCount());
   EXPECT_FLOAT_EQ(400.0f, ghost->getScanRange());
   EXPECT_EQ(5, ghost->getDisplayOrder());
   EXPECT_EQ(150, ghost->getUnitValue());
   EXPECT_EQ(2, ghost->getPlayerId());
   EXPECT_EQ(9, ghost->getSpawnId());
   ASSERT_EQ(2u, ghost->getAbilityList().size());
   EXPECT_EQ(1, ghost->getAbilityIndex(12));
   EXPECT_TRUE(ghost->getAbilityList().isAutomatic(1));
   EXPECT_FALSE(ghost->isAbilitiesEnabled());
   EXPECT_TRUE(ghost->isImmune());
   EXPECT_FLOAT_EQ(0.625f, ghost->getArmourPiercing(1));
   EXPECT_FLOAT_EQ(12.5f, ghost->getMoraleLoss());
   // No unit and no target has a ghost on the plain connection.
   EXPECT_EQ(0u, ghost->getUnitCount());
   EXPECT_EQ(nullptr, ghost->getTargetSquad());
   const std::vector<Point3F> path{{3, 4, 0}, {5, 6, 0}, {7, 8, 0}};
   EXPECT_EQ(path, ghost->getPathDisplay());
   ASSERT_TRUE(ghost->getWaypointMarker());
   EXPECT_EQ(path, ghost->getWaypointMarker()->getFlagPoints());
}

TEST_F(SquadNetTest, ADeltaCarriesTheAbilityChangeAndANoTargetIndex)
{
   startMatch();
   Squad* squad = namedSquad("{|", 1, 1);
   ASSERT_TRUE(squad->getAbilityList().addAbility(11));
   squad->setInCombat();
   squad->getAbilityList().setUsed(0, 11);
   EXPECT_EQ(unitFixture("squadDelta.bin"), ownPart(squad, Squad::AbilitiesMask | Squad::TargetMask));
}

TEST_F(SquadNetTest, ThePathShowsTheLastDestinationOnlyWithACommander)
{
   // Squads of the local player (0 without a match).
   Squad* without = namedSquad("", 1, 1);
   without->setPlayerId(0);
   SoldierProbe* unit = movingSoldier(without, Point3F(0, 0, 0));
   without->queueMoveDestination(Point3F(1, 2, 0));
   without->removeUnit(unit);
   ASSERT_EQ(nullptr, without->getCommander());
   EXPECT_EQ(unitFixture("squadPathNoCommander.bin"), ownPart(without, Squad::PathMask));

   Squad* with = namedSquad("", 1, 1);
   with->setPlayerId(0);
   movingSoldier(with, Point3F(0, 0, 0));
   with->moveTo(Point3F(-3.5f, 9, 0), false, true);
   ASSERT_TRUE(with->getQueuedDestinations().empty());
   EXPECT_EQ(unitFixture("squadPathCommander.bin"), ownPart(with, Squad::PathMask));
}

TEST_F(SquadNetTest, AChangeGoesIntoTwoUpdatesOfAMatchAndOneOfAMission)
{
   for (bool single : {false, true})
   {
      SCOPED_TRACE(single ? "mission" : "match");
      startMatch(single);
      Squad* squad = namedSquad("", 1, 1);
      AbilityList& list = squad->getAbilityList();
      ASSERT_TRUE(list.addAbility(11));
      ASSERT_TRUE(list.addAbility(12));
      // A new list's state part is one clear flag.
      auto state = [&] {
         U8 bytes[64] = {};
         BitStream out(bytes, sizeof(bytes));
         list.packState(&out);
         return std::vector<U8>(bytes, bytes + (out.getCurPos() + 7) / 8);
      };
      EXPECT_EQ(std::vector<U8>{0}, state());
      list.setReady(1, 12);
      const std::vector<U8> golden = unitFixture("abilityChange.bin");
      EXPECT_EQ(golden, state());
      if (!single)
         EXPECT_EQ(golden, state());
      EXPECT_EQ(std::vector<U8>{0}, state());
      ServerCoupling::destroyInstance();
   }
}

TEST_F(SquadNetTest, TheListKeepsItsLimits)
{
   startMatch(true);
   Squad* squad = namedSquad("", 1, 1);
   AbilityList& list = squad->getAbilityList();
   ConsoleCapture capture;
   EXPECT_FALSE(list.addAbility(99));
   EXPECT_TRUE(logged(capture, "Didn't find ability 99"));
   for (U32 id = 20; id < 35; ++id)
      EXPECT_TRUE(list.addAbility(S32(id)));
   EXPECT_FALSE(list.addAbility(35));
   EXPECT_EQ(15u, list.size());
   EXPECT_EQ(-1, list.indexOf(35));

   // A new list: all ten ready, nothing queued; index 10 has no ready bit.
   EXPECT_TRUE(list.isReady(9));
   EXPECT_FALSE(list.isReady(10));
   list.setUsed(10, 30);
   EXPECT_TRUE(list.getQueuedChanges().empty());

   // Seventeen changes: sixteen go now, the last waits for the next update.
   for (S32 i = 0; i < 17; ++i)
      list.setUsed(i % 10, 20 + i % 10);
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   list.packState(&out);
   EXPECT_EQ(1 + 4 + 16 * 18, out.getCurPos());
   ASSERT_EQ(1u, list.getQueuedChanges().size());
   EXPECT_EQ(26, list.getQueuedChanges()[0].abilityId);
   BitStream in(bytes, sizeof(bytes));
   in.readFlag();
   EXPECT_EQ(15, in.readInt(4));
}

TEST_F(SquadNetTest, TheClientsCooldownClimbsFromZeroToOneOverTheReuseTime)
{
   startMatch();
   Squad* squad = namedSquad("", 1, 1);
   ASSERT_TRUE(squad->getAbilityList().addAbility(11));
   Squad* ghost = namedSquad("", 0, 0, true);
   readInto(ghost, squad, kAllBits);
   GameServer::Ability* ability = ghost->getAbilityList().getAbility(0);
   ASSERT_TRUE(ability);
   EXPECT_FLOAT_EQ(1.0f, ghost->getAbilityList().getCooldownFraction(ability));

   squad->getAbilityList().setUsed(0, 11);
   readInto(ghost, squad, Squad::AbilitiesMask);
   EXPECT_FALSE(ghost->getAbilityList().isReady(0));
   EXPECT_FLOAT_EQ(0.0f, ghost->getAbilityList().getCooldownFraction(ability));
   Platform::advanceTime(500);
   EXPECT_NEAR(0.5f, ghost->getAbilityList().getCooldownFraction(ability), 0.001f);
   Platform::advanceTime(600);
   EXPECT_FLOAT_EQ(1.0f, ghost->getAbilityList().getCooldownFraction(ability));

   // The second copy of the change adds nothing new; ready again clears it.
   squad->getAbilityList().setReady(0, 11);
   readInto(ghost, squad, Squad::AbilitiesMask);
   readInto(ghost, squad, Squad::AbilitiesMask);
   EXPECT_TRUE(ghost->getAbilityList().isReady(0));
   EXPECT_TRUE(ghost->getAbilityList().getUseTimes().empty());
   EXPECT_FLOAT_EQ(1.0f, ghost->getAbilityList().getCooldownFraction(ability));
}

// A client's use records under what a host may send: each step of a case
// is a report in one update ("U" not ready, "A" not ready with the
// automatic setting turned on, "R" ready) or "+ms" of time. Ability 11
// has a reuse time of 1000 ms.
TEST_F(SquadNetTest, TheClientKeepsOneUseRecordPerAbilityWhateverTheHostRepeatsOrLoses)
{
   startMatch();
   Squad* host = namedSquad("", 1, 1);
   ASSERT_TRUE(host->getAbilityList().addAbility(11));
   // One change as the update carries it: flag, count - 1, id, ready, automatic.
   auto report = [](Squad* ghost, bool ready, bool automatic) {
      U8 bytes[8] = {};
      BitStream out(bytes, sizeof(bytes));
      out.writeFlag(true);
      out.writeInt(0, AbilityList::CountBits);
      out.writeInt(11, AbilityList::IdBits);
      out.writeFlag(ready);
      out.writeFlag(automatic);
      BitStream in(bytes, sizeof(bytes));
      ghost->getAbilityList().unpackState(&in);
      EXPECT_FALSE(in.hasError());
   };
   struct Case
   {
      const char* what;
      const char* steps;
      F32 fraction;
      size_t records;
   };
   const Case cases[] = {
      {"both copies of a use: the first one's time", "U +100 U +400", 0.5f, 1},
      {"the automatic setting changed while cooling down", "U U +300 A", 0.3f, 1},
      {"ready clears", "U U +1000 R R", 1.0f, 0},
      {"one copy of ready lost, then the next use", "U U +1000 R +1000 U U", 0.0f, 1},
      {"both copies of ready lost, then the next use", "U U +1000 +1000 U +200 U", 0.2f, 1},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.what) + ": " + c.steps);
      Squad* ghost = namedSquad("", 0, 0, true);
      readInto(ghost, host, kAllBits);
      GameServer::Ability* ability = ghost->getAbilityList().getAbility(0);
      ASSERT_TRUE(ability);
      std::istringstream steps(c.steps);
      for (std::string step; steps >> step;)
      {
         if (step[0] == '+')
            Platform::advanceTime(U32(std::stoul(step.substr(1))));
         else
            report(ghost, step == "R", step == "A");
      }
      EXPECT_NEAR(c.fraction, ghost->getAbilityList().getCooldownFraction(ability), 0.001f);
      EXPECT_EQ(c.records, ghost->getAbilityList().getUseTimes().size());
   }

   // A host that says "not ready" in every update, for ever.
   Squad* ghost = namedSquad("", 0, 0, true);
   readInto(ghost, host, kAllBits);
   for (S32 i = 0; i < 10000; ++i)
   {
      report(ghost, false, false);
      Platform::advanceTime(32);
   }
   EXPECT_EQ(1u, ghost->getAbilityList().getUseTimes().size());
}

TEST_F(SquadNetTest, ASquadRefusesASixteenthUnit)
{
   Squad* squad = namedSquad("", 16, 1);
   ConsoleCapture capture;
   for (S32 i = 0; i < 16; ++i)
      makeSoldier(Point3F(F32(i), 0, 0), squad);
   EXPECT_EQ(Squad::MaxUnits, squad->getUnitCount());
   EXPECT_TRUE(logged(capture, "holds no more than 15 units"));
}

} // namespace

namespace
{
// An ability's health effect: a heal stops at no damage, a factor scales by
// the unit's maximum damage, and piercing damage ignores the defence.
TEST_F(SquadNetTest, AHealStopsAtNoDamageAndPiercingDamageIgnoresDefence)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), makeSquad());
   unit->setMaxDamage(100.0f);
   unit->setDamageLevel(30.0f);
   records::AbilityRecord heal;
   heal.health = 50.0f;
   applyHealthEffect(*heal.read(), unit, nullptr);
   EXPECT_FLOAT_EQ(0.0f, unit->getDamageLevel());

   records::AbilityRecord strike;
   strike.health = -0.25f;
   strike.healthType = GameServer::Ability::HealthFactor;
   strike.armorPiercing = true;
   applyHealthEffect(*strike.read(), unit, nullptr);
   EXPECT_FLOAT_EQ(25.0f, unit->getDamageLevel());

   records::AbilityRecord nothing;
   applyHealthEffect(*nothing.read(), unit, nullptr);
   EXPECT_FLOAT_EQ(25.0f, unit->getDamageLevel());
}
} // namespace

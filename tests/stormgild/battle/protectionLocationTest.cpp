// Bonus objectives and protection locations on the host: damage through the
// defence, the emitter and sound scripts of a hit, the owner's notices with
// their cooldown, the destroyer, the hospital queue, creation, and the
// network form against the bits of tools/bitWriter.py.
#include "protectionWorld.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/squad/squadHooks.h"

#include "../../core/consoleCapture.h"

#include <fstream>
#include <iterator>

using namespace Thaumarchs;

namespace
{
class ProtectionLocationTest : public ProtectionWorld
{
};

// A listener that keeps the squads it was told of.
class DestroyedLog : public ProtectionLocationListener
{
public:
   void buildingDestroyed(Squad* squad) override { squads.push_back(squad); }
   std::vector<Squad*> squads;
};

using Notices = std::vector<std::pair<S32, S32>>;

TEST_F(ProtectionLocationTest, TheDefenceTakesItsShareOfAHitUnlessPierced)
{
   // Defence 10 on the test curve: factor 0.5; piercing counts up to 1.
   const struct
   {
      F32 piercing;
      F32 applied;
   } cases[] = {{0.0f, 5.0f}, {1.0f, 10.0f}, {2.0f, 10.0f}, {0.5f, 7.5f}};
   for (const auto& c : cases)
   {
      // A new building for each row, since damage adds up and the level is compared with the
      // single hit.
      ProtectionProbe* location = makeStronghold(0);
      ASSERT_TRUE(location);
      EXPECT_EQ(10.0f, location->getDefence());
      EXPECT_EQ(100.0f, location->getMaxDamage());
      // Piercing closes the gap between the factor and the whole hit: for 0.5 it is 10 * (0.5 +
      // 0.5 * 0.5) = 7.5. A piercing of 2 counts as 1 and gives 10, not more than the hit.
      EXPECT_FLOAT_EQ(c.applied, location->takeDamage(nullptr, 10.0f, c.piercing)) << c.piercing;
      EXPECT_FLOAT_EQ(c.applied, location->getDamageLevel()) << c.piercing;
   }
   // Only a bonus objective's datablock will do.
   auto* plain = new BonusObjective;
   plain->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("LocationTestData")));
   EXPECT_FALSE(plain->registerObject());
   // A refused registration leaves the object with the test, which has to delete it.
   delete plain;
   EXPECT_EQ("0", eval("return " + std::to_string(makeStronghold(0)->getId()) + ".getDefence();"))
      << "the script's answer reads no defence";
}

TEST_F(ProtectionLocationTest, AHitShowsTheEmittersOfTheFirstLevelItCrossedAndPlaysItsSound)
{
   // (damage before, hit, on a client) -> the scripts run, once per client
   // of "ClientGroup" (players 1 and 2) for the emitters.
   const struct
   {
      F32 before;
      F32 hit;
      bool ghost;
      const char* calls;
   } cases[] = {
      {55.0f, 30.0f, false, "emit 0.85 1;emit 0.85 2;sound;"},
      {10.0f, 5.0f, false, "sound;"},
      {0.0f, 45.0f, false, "emit 0.45 1;emit 0.45 2;sound;"},
      {80.0f, 5.0f, false, "sound;"}, // 0.8 was reached before
      {90.0f, 20.0f, false, "ruin 1;ruin 2;sound;"},
      {55.0f, 30.0f, true, ""},
   };
   for (const auto& c : cases)
   {
      ProtectionProbe* location = makeStronghold(0, true, c.ghost);
      ASSERT_TRUE(location);
      location->setDamageLevel(c.before);
      // Emptied only after the starting damage is set, so $calls holds what the hit itself ran.
      eval("$calls = \"\";");
      // Full piercing lets the whole hit through. 55 + 30 of 100 makes the 0.85 the emitter script
      // is told, 10 + 5 reaches no level, and 90 + 20 goes past the maximum, where the ruin
      // scripts run in place of the emitters.
      location->takeDamage(nullptr, c.hit, 1.0f);
      EXPECT_EQ(c.calls, calls()) << c.before << " + " << c.hit << (c.ghost ? " on a client" : "");
   }
}

TEST_F(ProtectionLocationTest, AUnitsStrikeGoesThroughTheDefenceUnlessRefused)
{
   // (what is wrong) -> the refusal; nothing is dealt then.
   enum Fault
   {
      None,
      Dead,
      GhostUnit,
      AttackOff,
      BadKind
   };
   const struct
   {
      Fault fault;
      const char* error;
      F32 dealt;
   } cases[] = {{None, "", 10.0f},
                {Dead, "Bonus objective is dead", 0.0f},
                {GhostUnit, "Bonus objective is a ghost", 0.0f},
                {AttackOff, "Attack not enabled", 0.0f},
                {BadKind, "Unknown attack type.", 0.0f}};
   for (const auto& c : cases)
   {
      ProtectionProbe* location = makeStronghold(2);
      Squad* squad = squadWithId(1, 8, 0);
      SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad, c.fault == GhostUnit);
      unit->setMeleeDamage(20.0f);
      squad->setAttackEnabled(c.fault != AttackOff);
      if (c.fault == Dead)
         location->setDamageLevel(100.0f);
      // Read after the dead case has been filled to 100, so that the difference is the strike's
      // alone.
      const F32 before = location->getDamageLevel();
      ConsoleCapture capture;
      // The bad kind is passed in only for its own row; the other faults lie in the unit, squad or
      // building made above, so a row breaks at most one condition.
      unit->attackBonusObjective(location, c.fault == BadKind ? 7 : Unit::MeleeAttack);
      EXPECT_FLOAT_EQ(c.dealt, location->getDamageLevel() - before) << c.error << ": defence 10 halves 20";
      const std::vector<std::string> errors = capture.errors();
      // A row that names an error must find it among the logged ones, whatever else was logged.
      EXPECT_EQ(*c.error != 0, std::find(errors.begin(), errors.end(), c.error) != errors.end()) << c.error;
   }
}

TEST_F(ProtectionLocationTest, AnOwnerUnderAttackHearsTheFirstHitAndAgainAfterThreeQuietSeconds)
{
   for (const bool stronghold : {true, false})
   {
      const S32 kind = stronghold ? ProtectionLocation::StrongholdUnderAttack : ProtectionLocation::LocationUnderAttack;
      ProtectionProbe* location = makeStronghold(1, stronghold);
      ASSERT_TRUE(location);
      // A hit a second (every 31st tick) for ten seconds: one notice.
      for (S32 tick = 0; tick <= 313; ++tick)
      {
         // 31 ticks are 992 ms, so ticks 0 to 310 bring eleven hits less than three seconds apart.
         // Each restarts the quiet time; counted from the last notice instead, the wait would run
         // out during the ten seconds and a second notice would follow.
         if (tick % 31 == 0)
            location->takeDamage(nullptr, 0.1f, 0.0f);
         location->simulateTick(nullptr);
      }
      // A notice is the pair of the player told and its kind.
      EXPECT_EQ(Notices({{1, kind}}), location->notices) << stronghold;
      // 93 ticks (2976 ms) after a hit is too early; 94 ticks after that
      // one (3008 ms) is not.
      location->takeDamage(nullptr, 0.1f, 0.0f);
      for (S32 tick = 0; tick < 93; ++tick)
         location->simulateTick(nullptr);
      // This hit stays silent but still restarts the wait, which is why the 94 ticks below are
      // counted from here.
      location->takeDamage(nullptr, 0.1f, 0.0f);
      EXPECT_EQ(1u, location->notices.size()) << stronghold;
      for (S32 tick = 0; tick < 94; ++tick)
         location->simulateTick(nullptr);
      location->takeDamage(nullptr, 0.1f, 0.0f);
      EXPECT_EQ(Notices({{1, kind}, {1, kind}}), location->notices) << stronghold;
   }
}

TEST_F(ProtectionLocationTest, TheDestroyingHitNamesTheDestroyerAndSendsTheDestructionNotices)
{
   // (stronghold, owner) -> notices after the one destroying hit.
   const struct
   {
      bool stronghold;
      S32 owner;
      // Pairs of player and kind, in the order sent. Player 2, whose squad strikes, is told only
      // when a stronghold falls: the second row has no entry for it.
      Notices notices;
   } cases[] = {
      {true, 1, {{1, 0}, {1, 1}, {2, 12}}},
      {false, 1, {{1, 2}, {1, 3}}},
      {true, 0, {}}, // without owner: only the destroyer and the listener
   };
   for (const auto& c : cases)
   {
      ProtectionProbe* location = makeStronghold(c.owner, c.stronghold);
      ASSERT_TRUE(location);
      DestroyedLog listener;
      location->setListener(&listener);
      Squad* squad = squadWithId(2, 77, 1);
      Unit* attacker = squad->getUnits().front();
      // Full piercing, so 50 of 100 leaves the building standing and the next 60 brings it to 110,
      // past the maximum. Only that second hit may name a destroyer.
      location->takeDamage(attacker, 50.0f, 1.0f);
      EXPECT_EQ(nullptr, location->getDestroyer()) << "still standing";
      location->takeDamage(attacker, 60.0f, 1.0f);
      EXPECT_NE(ShapeBase::Enabled, location->getDamageState());
      EXPECT_EQ(attacker, location->getDestroyer());
      EXPECT_EQ(77, location->getDestroyerSquadId());
      EXPECT_EQ(std::vector<Squad*>{squad}, listener.squads);
      EXPECT_EQ(c.notices, location->notices) << c.stronghold << " " << c.owner;
      // The unit and its squad die: the location keeps no dangling pointer
      // and still names the squad.
      attacker->deleteObject();
      squad->deleteObject();
      // The unit's reference empties with its deletion, while the squad is remembered by its id
      // 77, a number that outlives the object.
      EXPECT_EQ(nullptr, location->getDestroyer());
      EXPECT_EQ(77, location->getDestroyerSquadId());
      // The listener lives on this iteration's stack and the location outlives it, so the pointer
      // is taken back before the listener goes.
      location->setListener(nullptr);
   }
}

TEST_F(ProtectionLocationTest, TheHostSendsQueuedSquadsHomeAndDropsEmptyOnes)
{
   for (const bool ghost : {false, true})
      for (const bool hospitalBuilding : {false, true})
      {
         Building* building = nullptr;
         if (hospitalBuilding)
            building = placeBuilding(new Hospital, "LocationTestData", 1, ghost);
         else
            building = makeStronghold(1, true, ghost);
         ASSERT_TRUE(building);
         const auto queue = [&](Squad* squad)
         {
            if (auto* hospital = dynamic_cast<Hospital*>(building))
               hospital->queueSquad(squad);
            else
               static_cast<ProtectionLocation*>(building)->queueSquad(squad);
         };
         // These pointers become null when their object is deleted, so the checks below can tell a
         // deleted squad or unit from a living one without touching freed memory.
         SimObjectPtr<Squad> full = squadWithId(1, 12, 2);
         SimObjectPtr<Squad> empty = squadWithId(1, 13, 0);
         SimObjectPtr<Squad> killed = squadWithId(1, 14, 1);
         std::vector<SimObjectPtr<Unit>> units;
         for (Unit* unit : full->getUnits())
            units.emplace_back(unit);
         // The squad loses its one unit before it is queued; with the squad that never had one,
         // both ways of being empty are covered.
         killed->getUnits().front()->deleteObject();
         for (Squad* squad : {full.getObject(), empty.getObject(), killed.getObject()})
            queue(squad);
         building->simulateTick(nullptr);
         const char* what = hospitalBuilding ? "hospital" : "protection location";
         if (ghost)
         {
            EXPECT_TRUE(sent().empty()) << what << ": a client's copy sends nothing";
            EXPECT_TRUE(full && full->getUnitCount() == 2) << what << ": a client's copy deletes nothing";
            continue;
         }
         // The frame ends in 12, the full squad's id; the ids 13 and 14 go into no frame.
         EXPECT_EQ(stateFrame({0, 0, 0, 8, 0, 0, 0, 12}), sent()) << what << ": only the squad with units";
         EXPECT_FALSE(full) << what;
         for (const SimObjectPtr<Unit>& unit : units)
            EXPECT_FALSE(unit) << what << ": its units go with it";
         EXPECT_TRUE(empty && killed) << what << ": squads without units are only dropped";
         building->simulateTick(nullptr);
         EXPECT_TRUE(sent().empty()) << what << ": the queue is empty";
      }
}

TEST_F(ProtectionLocationTest, ASquadOfTheTeamJoinsAHospitalQueueThroughTheSquadHooks)
{
   SquadHooks::install(nullptr);
   SquadHooks& hooks = SquadHooks::get();
   const struct
   {
      bool hospital;
      S32 team;
      bool joined;
   } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
   for (const auto& c : cases)
   {
      ProtectionProbe* location = makeStronghold(1);
      location->isHospital = c.hospital;
      Squad* squad = squadWithId(1, 5, 1);
      // Player 1's stronghold is of team 0. The squad joins only if the building is a hospital and
      // the team asked for is its own; either one missing leaves the squad out of the queue.
      EXPECT_EQ(c.joined, hooks.joinProtection(location, c.team, *squad)) << c.hospital << c.team;
      EXPECT_EQ(c.joined, location->isQueued(squad));
   }
   ProtectionProbe* location = makeStronghold(2);
   EXPECT_EQ(location, hooks.findBonusObjective(S32(location->getId())));
   EXPECT_EQ(nullptr, hooks.findBonusObjective(S32(squadOf(1)->getId())));
   EXPECT_EQ(1, hooks.getObjectiveTeam(location));
   EXPECT_FALSE(hooks.isObjectiveActive(location)) << "a protection location starts not attackable";
   location->setAttackable(true);
   EXPECT_TRUE(hooks.isObjectiveActive(location));
   // The host's local connection lists its buildings; this world has none.
   BattleRoster::get(false).addBuilding(location);
   // A squad among the buildings is there to be filtered out of the objectives.
   BattleRoster::get(false).addBuilding(squadOf(1));
   const std::vector<SimObject*> objectives = hooks.getBonusObjectives();
   EXPECT_EQ(std::vector<SimObject*>{location}, objectives) << "only the bonus objectives";
   // 100 is the whole of its damage. It is still set attackable, so destruction alone must make it
   // inactive.
   location->setDamageLevel(100.0f);
   EXPECT_FALSE(hooks.isObjectiveActive(location)) << "destroyed";
}

TEST_F(ProtectionLocationTest, CreationTakesTheOwnersConnectionAndRefusesWhatIsMissing)
{
   const Point3F at(3, 4, 0);
   const Point3F turn(0, 0, 0);
   ProtectionLocation* made = ProtectionLocation::create(at, 2, "TestStronghold", turn, true);
   ASSERT_TRUE(made);
   keep(made);
   EXPECT_EQ(2, made->getOwnerId());
   EXPECT_EQ(1, made->getTeam()) << "the owner's connection's team";
   EXPECT_EQ(connections[2], made->getUnitConnection());
   EXPECT_TRUE(made->getSelectOnStart());
   EXPECT_FALSE(made->isAttackable());
   EXPECT_EQ(at, made->getPosition());
   // The world's match has player 1 as its local player, so the same call without a named owner
   // ends up with that one.
   ProtectionLocation* local = ProtectionLocation::create(at, -1, "TestStronghold", turn, false);
   ASSERT_TRUE(local);
   keep(local);
   EXPECT_EQ(1, local->getOwnerId()) << "-1 names the local player";

   // The root group's size tells whether a refused creation left a half-made object registered: it
   // must be the same after all three refusals.
   const U32 before = Sim::getRootGroup()->size();
   EXPECT_EQ(nullptr, ProtectionLocation::create(at, 7, "TestStronghold", turn, false)) << "no such player";
   EXPECT_EQ(nullptr, ProtectionLocation::create(at, 1, "LocationTestData", turn, false)) << "not a stronghold's";
   EXPECT_EQ(nullptr, ProtectionLocation::create(at, 1, static_cast<const char*>(nullptr), turn, false));
   EXPECT_EQ(before, Sim::getRootGroup()->size()) << "nothing is left behind";
}

// --- the network form -------------------------------------------------------------------------

std::vector<U8> protectionFixture(const char* name)
{
   // A missing file gives an empty vector, which fails the comparison instead of passing unseen.
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/battle/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(ProtectionLocationTest, UpdatesCarryTheBitsOfTheWriterAndAClientReadsThem)
{
   ProtectionProbe* location = makeStronghold(0);
   location->setActionPointId(9);
   location->isHospital = true;
   // The defence differs from the datablock's 10 and the damage from a new building's none, so the
   // ghost can only have them from the update.
   location->setDefence(12.5f);
   location->setDamageLevel(25.0f);
   const U32 mask = GameBase::InitialUpdateMask | Building::FlagsMask | Building::OwnerMask |
                    ProtectionLocation::DataBlockMask;
   NetConnection connection;
   U8 unitPart[512] = {};
   BitStream prefix(unitPart, sizeof(unitPart));
   // The unit part is packed alone with the same mask and state, and its end is where the
   // protection location's bits begin in the full update.
   location->RTSUnit::packUpdate(&connection, mask, &prefix);
   std::vector<U8> whole(512, 0);
   BitStream stream(whole.data(), S32(whole.size()));
   location->packUpdate(&connection, mask, &stream);
   const U32 bits = U32(stream.getCurPos());
   EXPECT_EQ(protectionFixture("protectionFirst.bin"), bitsBetween(whole.data(), U32(prefix.getCurPos()), bits));

   ProtectionProbe* ghost = makeStronghold(0, false, true);
   BitStream reader(whole.data(), S32(whole.size()));
   ghost->unpackUpdate(&connection, &reader);
   // Equal end positions show that the ghost read the same number of bits as the host's copy
   // wrote.
   EXPECT_EQ(bits, U32(reader.getCurPos()));
   EXPECT_EQ(12.5f, ghost->getDefence());
   EXPECT_EQ(9, ghost->getActionPointId());
   EXPECT_TRUE(ghost->isHospital);
   EXPECT_FALSE(ghost->getSelectOnStart());
   EXPECT_EQ(25.0f, ghost->getDamageLevel());
}
} // namespace

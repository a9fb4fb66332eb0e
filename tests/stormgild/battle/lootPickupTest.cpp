// Loot pickups on the host: who takes one and when, creation by script,
// and the taken state on the wire against the bits of tools/bitWriter.py;
// and the update of the mission's objectives.
#include "protectionWorld.h"

#include "core/bitStream.h"
#include "core/resManager.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/unit/objectives.h"
#include "stormgild/unit/squad/mobSquad.h"

#include "../../core/consoleCapture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace Thaumarchs;

namespace
{
// Puts a pickup and units into the world and counts ticks until the pickup is taken. The tests
// drive simulateTick themselves, so a tick count is exact and does not depend on time.
class LootPickupTest : public ProtectionWorld
{
protected:
   LootPickup* makeLoot(const Point3F& at = Point3F(0, 0, 0))
   {
      LootPickup* loot = LootPickup::create(dynamic_cast<RTSUnitData*>(Sim::findObject("TestLoot")), at,
                                            Point3F(1, 1, 1));
      return loot ? keep(loot) : nullptr;
   }
   // A unit of a mob squad (or of player 2's squad) at a point.
   Unit* unitAt(const Point3F& at, bool mob)
   {
      Squad* squad = nullptr;
      if (mob)
      {
         squad = new MobSquad("Wolves", 1, 5);
         squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
         EXPECT_TRUE(squad->registerObject());
         keep(squad);
      }
      else
         squad = squadWithId(2, 31, 0);
      return makeSoldier(at, squad);
   }
   // The tick on which the pickup was taken, or 0 within limit ticks.
   static S32 tickTaken(LootPickup* loot, S32 limit)
   {
      // Ticks count from 1, which leaves 0 free to mean not taken. A limit of 0 runs no tick at
      // all, as the case of a unit there from the start needs.
      for (S32 tick = 1; tick <= limit; ++tick)
      {
         loot->simulateTick(nullptr);
         if (loot->isTaken())
            return tick;
      }
      return 0;
   }
};

TEST_F(LootPickupTest, APlayerUnitNearTakesThePickupAtTheNextSixteenthTick)
{
   // (ticks before the unit arrives) -> the tick of the taking.
   const struct
   {
      S32 arrives;
      S32 taken;
   } cases[] = {{0, 16}, {15, 16}, {16, 32}, {20, 32}};
   for (const auto& c : cases)
   {
      LootPickup* loot = makeLoot();
      ASSERT_TRUE(loot);
      EXPECT_EQ(0, tickTaken(loot, c.arrives));
      unitAt(Point3F(3, 0, 0), false);
      // The pickup looks for a taker on each sixteenth tick of its own life, not sixteen ticks
      // after an arrival. A unit there after 20 ticks missed the look at 16 and waits for 32, so
      // 32 - 20 = 12 more ticks; one arriving after 15 needs a single tick.
      EXPECT_EQ(c.taken - c.arrives, tickTaken(loot, 40)) << c.arrives;
      EXPECT_EQ(31, loot->getTakerSquadId());
      // The next pickup stands at the same origin, so a unit left 3 away would take it too early:
      // in the case of 16 it would be gone at tick 16, before the new unit arrives.
      for (Unit* unit : BattleRoster::get(false).getUnits())
         unit->deleteObject();
   }
}

TEST_F(LootPickupTest, MobsAndUnitsBeyondFiveUnitsLeaveItAndTheNearestPlayerTakesIt)
{
   LootPickup* loot = makeLoot();
   unitAt(Point3F(5, 0, 0), true);
   unitAt(Point3F(0, 5.1f, 0), false);
   // The mob stands at 5 and the player's unit at 5.1. 64 ticks hold four searches, at 16, 32, 48
   // and 64, and none may succeed.
   EXPECT_EQ(0, tickTaken(loot, 64));
   EXPECT_FALSE(loot->isTaken());
   unitAt(Point3F(-4.9f, 0, 0), false);
   // The tick count of the pickup goes on from 64, a multiple of 16, so the next search falls
   // exactly 16 ticks later.
   EXPECT_EQ(16, tickTaken(loot, 16));
   // A client's copy never searches.
   auto* ghost = new LootPickup;
   ghost->makeClientOnly();
   ghost->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("TestLoot")));
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   EXPECT_EQ(0, tickTaken(ghost, 32));
}

TEST_F(LootPickupTest, TheTakenStateIsSentOnceWithTheWritersBits)
{
   LootPickup* loot = makeLoot();
   EXPECT_EQ(Box3F(Point3F(-4, -4, 0), Point3F(4, 4, 4)), loot->getObjBox()) << "whatever the shape";
   EXPECT_FALSE(loot->isCapturable());
   EXPECT_FALSE(loot->tryCapture(connections[2], squadOf(2)));
   unitAt(Point3F(1, 0, 0), false);
   // Creating and placing the pickup may leave dirty bits of their own. With all cleared, a set
   // TakenMask can only come from the taking.
   loot->clearMaskBits(~0u);
   ASSERT_EQ(16, tickTaken(loot, 16));
   EXPECT_EQ(LootPickup::TakenMask, loot->getDirtyMask() & LootPickup::TakenMask);
   loot->clearMaskBits(~0u);
   // The unit still stands in reach for four more searches, and none of them may mark the state
   // dirty again.
   tickTaken(loot, 64);
   EXPECT_EQ(0u, loot->getDirtyMask() & LootPickup::TakenMask) << "sent once";

   NetConnection connection;
   U8 unitPart[512] = {};
   // Packing the unit part alone gives its length in bits. The full update starts with the same
   // part, so the pickup's own bits run from there to the end, and the fixture need not hold the
   // inherited ones.
   BitStream prefix(unitPart, sizeof(unitPart));
   loot->RTSUnit::packUpdate(&connection, LootPickup::TakenMask, &prefix);
   std::vector<U8> whole(512, 0);
   BitStream stream(whole.data(), S32(whole.size()));
   loot->packUpdate(&connection, LootPickup::TakenMask, &stream);
   const U32 bits = U32(stream.getCurPos());
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/battle/lootTaken.bin", std::ios::binary);
   const std::vector<U8> expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   EXPECT_EQ(expected, bitsBetween(whole.data(), U32(prefix.getCurPos()), bits));

   auto* ghost = new LootPickup;
   ghost->makeClientOnly();
   ghost->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("TestLoot")));
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   // The reader starts at bit 0 and must stop where the writer did: a bit too many or too few
   // would shift whatever follows in a packet.
   BitStream reader(whole.data(), S32(whole.size()));
   ghost->unpackUpdate(&connection, &reader);
   EXPECT_EQ(bits, U32(reader.getCurPos()));
   EXPECT_TRUE(ghost->isTaken());
   ColorF colour;
   ghost->getMapColor(&colour);
   EXPECT_EQ(ColorF(1, 0, 1, 1), colour);
}

TEST_F(LootPickupTest, ScriptsCreatePickupsByDatablockName)
{
   const std::string id = eval("return LootPickup::createLootPickup(TestLoot, \"1 2 3\", \"2 2 2\");");
   auto* loot = dynamic_cast<LootPickup*>(Sim::findObject(id.c_str()));
   ASSERT_TRUE(loot);
   keep(loot);
   EXPECT_STREQ("Loot", loot->getName());
   EXPECT_EQ(Point3F(1, 2, 3), loot->getPosition());
   EXPECT_EQ(Point3F(2, 2, 2), loot->getScale());
   const std::string plain = eval("return LootPickup::createLootPickup(TestLoot, \"4 5 6\");");
   auto* unscaled = dynamic_cast<LootPickup*>(Sim::findObject(plain.c_str()));
   ASSERT_TRUE(unscaled);
   keep(unscaled);
   EXPECT_EQ(Point3F(1, 1, 1), unscaled->getScale());
   ConsoleCapture capture;
   // SquadDataBlock is the datablock that unitAt gives its mob squads, so the name alone is not
   // enough: one of the wrong kind is reported as not found and the answer is 0.
   EXPECT_EQ("0", eval("return LootPickup::createLootPickup(SquadDataBlock, \"0 0 0\");"));
   EXPECT_EQ(std::vector<std::string>{"Error, could not find datablock: SquadDataBlock"}, capture.errors());
}

// The test world's root (the working folder) takes the drawn props; the
// battle's building datablocks are read from the data root.
void loadDataRootBuildings()
{
   ASSERT_EQ(0, std::system("python3 " THAUM_TOOLS "/makeBattleProps.py ."));
   const char* paths[] = {"common", "vexa"};
   ResourceManager->setModPaths(2, paths);
   std::ifstream script(THAUM_DATA "/vexa/data/battle/locations.cs");
   const std::string text(std::istreambuf_iterator<char>(script), {});
   Con::evaluate(text.c_str());
}

TEST_F(LootPickupTest, TheDataRootsChestAndWatchtowerStandUnderTheirDatablocks)
{
   loadDataRootBuildings();
   LootPickup* chest = LootPickup::create(dynamic_cast<LootPickupData*>(Sim::findObject("StandardLootPickup")),
                                          Point3F(0, 0, 0), Point3F(1, 1, 1));
   ASSERT_TRUE(chest);
   keep(chest);
   EXPECT_TRUE(chest->getShape());
   ProtectionLocation* tower =
      ProtectionLocation::create(Point3F(9, 0, 0), 1, "StandardProtectionLocation", Point3F(0, 0, 0), false);
   ASSERT_TRUE(tower);
   keep(tower);
   EXPECT_TRUE(tower->getShape());
   EXPECT_EQ(1000.0f, tower->getMaxDamage());
   EXPECT_EQ(10.0f, tower->getDefence());
}

// A player-versus-player match's victory and tactical locations find the
// data root's datablocks by name: each building stands with its shape.
TEST_F(LootPickupTest, TheDataRootsVictoryAndTacticalLocationsStandUnderTheirDatablocks)
{
   loadDataRootBuildings();
   using Create = StrategicLocation* (*)(const Point3F&, const Point3F&, S32, bool);
   // Both creators share one signature, so a single loop can serve them; the name beside each is
   // the class name expected of its building.
   const std::pair<const char*, Create> kinds[] = {{"VictoryObjective", createVictoryObjective},
                                                   {"TacticalLocation", createTacticalLocation}};
   for (const auto& [name, create] : kinds)
   {
      ConsoleCapture capture;
      StrategicLocation* building = create(Point3F(4, 4, 0), Point3F(0, 0, 0), 5000, true);
      ASSERT_TRUE(building) << name << ": " << ::testing::PrintToString(capture.errors());
      keep(building);
      EXPECT_STREQ(name, building->getClassName());
      EXPECT_TRUE(building->getShape()) << name;
      // A tick is 32 ms: 5000 / 32 = 156.25, cut down to 156 whole ticks.
      EXPECT_EQ(156, building->getCaptureTicks()) << name;
   }
}

// --- objectives -----------------------------------------------------------------------------------

GameServer::ObjectiveUpdateMessage objectiveUpdate(U32 id, bool critical, bool completed, bool failed, bool active)
{
   GameServer::ObjectiveUpdateMessage update;
   update.mObjectiveId = id;
   // The parent's id is only carried along: the new objective hangs under the root that applied
   // the update, though no objective 3 exists in the test.
   update.mParentId = 3;
   update.mCritical = critical;
   update.mCompleted = completed;
   update.mFailed = failed;
   update.mActive = active;
   update.mTitle = "Hold the ford " + std::to_string(id);
   update.mDescription = "Keep the ford until dawn";
   return update;
}

TEST_F(LootPickupTest, AnObjectiveIsMadeByItsFirstUpdateAndCriticalOnlyFromTheSecond)
{
   auto* root = keep(new Objectives);
   ASSERT_TRUE(root->registerObject());
   // (completed, failed, new) -> status word.
   const struct
   {
      bool completed;
      bool failed;
      bool active;
      const char* status;
   } cases[] = {{true, true, true, "Completed"}, {false, true, true, "Failed"}, {false, false, true, "Active"},
                {false, false, false, "Inactive"}};
   U32 id = 40;
   // Completed goes before failed and failed before active, so the first case with all three set
   // reads "Completed". The ids run from 40 to 43, a new objective for each row.
   for (const auto& c : cases)
   {
      Objectives* made = root->applyUpdate(objectiveUpdate(id, true, c.completed, c.failed, c.active));
      ASSERT_TRUE(made);
      keep(made);
      EXPECT_EQ(root, made->mParent.getObject());
      EXPECT_EQ(3, made->mParentId);
      EXPECT_FALSE(made->mCritical) << "not from the first update";
      EXPECT_STREQ(c.status, made->getStatusText());
      EXPECT_EQ("Keep the ford until dawn", made->mText);
      ++id;
   }
   const U32 count = root->size();
   // Objective 40 was made completed. Its second update changes the status back to "Active" and is
   // the first whose critical flag counts.
   Objectives* again = root->applyUpdate(objectiveUpdate(40, true, false, false, true));
   EXPECT_EQ(root->findObjective(40), again);
   EXPECT_EQ(count, root->size()) << "a known objective is updated, not added";
   EXPECT_TRUE(again->mCritical);
   EXPECT_STREQ("Active", again->getStatusText());
   // An id of -1 would be the root's own: the root is never renamed.
   Objectives* other = root->applyUpdate(objectiveUpdate(0xFFFFFFFFu, false, false, false, true));
   // 0xFFFFFFFF held as a signed 32-bit id is -1. A search that took the root for a match would
   // answer it here instead of a new object.
   ASSERT_TRUE(other);
   keep(other);
   EXPECT_NE(root, other);
   EXPECT_EQ("", root->mName);
}
} // namespace

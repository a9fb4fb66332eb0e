// Unit pools and waves: entries, revivals and losses, the list texts, and
// the script entry points with their refusals.
#include "../recordSupport.h"

#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/wave.h"

#include "../../core/consoleCapture.h"

using Thaumarchs::UnitPool;
using Thaumarchs::UnitPoolEntry;
using Thaumarchs::UnitType;
using Thaumarchs::Wave;
using namespace records;

namespace
{
// Drives unit pools and waves both through direct C++ calls and as console scripts would,
// comparing results, list texts and logged messages. Each test starts with its own pool,
// registered under the name its scripts use, and with unit types 3 and 7; other ids stand for
// types the registry lacks. An accepted entry is shared between test and pool, so a test writes
// costs and counts straight into the entry and then calls the pool. Tests that need a wave create
// and delete it themselves.
class UnitPools : public RecordSuite
{
protected:
   void SetUp() override
   {
      for (S32 id : {3, 7})
      {
         // Both types carry the unit name "Pikemen", which the log messages show; the object names
         // Type3 and Type7 tell them apart in scripts.
         UnitType* type = makeUnitType(id);
         type->assignName(("Type" + std::to_string(id)).c_str());
         UnitType::registerType(type);
      }
      ASSERT_TRUE(pool->registerObject("Pool"));
   }
   void TearDown() override
   {
      pool->deleteObject();
      // Deletes the registered types. A type left behind would keep its id, and the next SetUp's
      // type of that id would be refused.
      UnitType::clearRegistry();
   }

   // The entry comes back even when the pool refuses it, as with an unknown type or a start of 0.
   // The default start of 10 lets an entry of a registered type in.
   std::shared_ptr<UnitPoolEntry> add(S32 typeId, S32 units, S32 start = 10)
   {
      auto entry = std::make_shared<UnitPoolEntry>();
      entry->typeId = typeId;
      entry->units = units;
      entry->startUnits = start;
      pool->addEntry(entry);
      return entry;
   }
   std::string eval(const std::string& script) { return Con::evaluate(script.c_str()); }

   UnitPool* pool = new UnitPool;
};
} // namespace

TEST_F(UnitPools, EntriesOfRegisteredTypesWithStartUnits)
{
   ConsoleCapture capture;
   auto three = add(3, 5);
   add(3, 9);    // the first entry of an id stays
   add(7, 2, 0); // no start units
   add(8, 2);    // not registered
   // Four calls leave one entry but two messages, so a logged "Adding" does not prove that the
   // entry was kept.
   EXPECT_EQ(1u, pool->getEntries().size());
   EXPECT_EQ(5, pool->findEntry(3)->units);
   // The helper sets only the id; addEntry looks up the type object itself.
   EXPECT_EQ(UnitType::findById(3), three->unitType.getObject());
   EXPECT_EQ((std::vector<std::string>{"Adding Pikemen to unit pool.",
                                       "Adding Pikemen to unit pool."}),
             capture.errors());
}

TEST_F(UnitPools, ListTexts)
{
   EXPECT_EQ("", eval("return Pool.getUnitList();"));
   // Added before type 3 but listed after it, since the texts run in id order.
   add(7, 2)->dead = 0;
   add(3, 5);
   pool->setDead(3, 4, 6);
   pool->setDead(7, 1, 2);
   pool->findEntry(3)->revived = 1;
   EXPECT_EQ("3\t5\t7\t2", eval("return Pool.getUnitList();"));
   EXPECT_EQ("3\t4\t7\t1", eval("return Pool.getDeadUnitList();"));
   // Type 7 has no revivals and is left out, both here and in getRevivedCounts, whereas
   // getUnitList names both types.
   EXPECT_EQ("3\t1", eval("return Pool.getRevivedUnitList();"));
   EXPECT_EQ("5", eval("return Pool.getTotalDeadUnits();"));
   EXPECT_EQ("2", eval("return Pool.getNumTypes();"));
   EXPECT_EQ((std::map<S32, S32>{{3, 1}}), pool->getRevivedCounts());

   // A type deleted since keeps its entry's own id.
   UnitType::findById(7)->deleteObject();
   EXPECT_EQ("3\t5\t7\t2", eval("return Pool.getUnitList();"));
}

TEST_F(UnitPools, RevivalsWithinPointsAndDead)
{
   // The result is the entry's revived count after the call, so a refusal returns the old count: 0
   // in the first row, 2 in the second. In the last row 1 + 1 revived stays within 2 dead, and the
   // points fall from 10 to 10 - 4 = 6.
   struct Case
   {
      S32 points, cost, dead, revived;
      S32 result, pointsAfter;
      const char* error;
   } cases[] = {
      {10, 12, 2, 0, 0, 10, "Cost (12) more than revive points (10)"},
      {10, 4, 2, 2, 2, 10, "Too many revived units (2 dead, 3 revived)"},
      {10, 4, 2, 1, 2, 6, "Revive points: 6"},
   };
   auto entry = add(3, 5);
   for (const Case& c : cases)
   {
      // All four inputs are set again in each pass, because the rows share one pool and one entry
      // and a successful revival changes both.
      pool->setRevivePoints(c.points);
      entry->reviveCost = c.cost;
      entry->dead = c.dead;
      entry->revived = c.revived;
      ConsoleCapture capture;
      EXPECT_EQ(c.result, pool->reviveUnit(3)) << c.error;
      EXPECT_EQ(c.pointsAfter, pool->getRevivePoints()) << c.error;
      // Success is reported at error level too, so each row expects exactly one message here.
      EXPECT_EQ(std::vector<std::string>{c.error}, capture.errors());
      EXPECT_EQ("Reviving unit of type 3", capture.at(Con::Normal).at(0));
   }
   ConsoleCapture capture;
   EXPECT_EQ(0, pool->reviveUnit(9));
   EXPECT_EQ(std::vector<std::string>{"Unit not found."}, capture.errors());
}

TEST_F(UnitPools, RemovingARevivalRestoresThePoints)
{
   auto entry = add(3, 5);
   entry->dead = 2;
   entry->reviveCost = 4;
   pool->setRevivePoints(10);
   pool->setInitialRevivePoints(10);
   EXPECT_EQ(1, pool->reviveUnit(3));
   EXPECT_EQ(1, pool->getTotalRevived());
   EXPECT_EQ(0, pool->removeRevivedUnit(3));
   EXPECT_EQ(10, pool->getRevivePoints());
   EXPECT_EQ(0, pool->getTotalRevived());

   ConsoleCapture capture;
   // With 6 points the refund gives 6 + 4 = 10, within the initial 10, so the refusal comes from
   // the count: 0 - 1 is printed unsigned as 4294967295. With 8 points the refund would give 12,
   // and that check answers first although the count is still 0.
   pool->setRevivePoints(6);
   EXPECT_EQ(0, pool->removeRevivedUnit(3));
   pool->setRevivePoints(8);
   EXPECT_EQ(0, pool->removeRevivedUnit(3));
   EXPECT_EQ((std::vector<std::string>{"Too few revived units (2 dead, 4294967295 revived)",
                                       "Revive points (12) would me more than initial revive "
                                       "points (10)"}),
             capture.errors());
}

TEST_F(UnitPools, LossesStayWithinTheStartUnitsLessTheWithheld)
{
   auto entry = add(3, 2, 5);
   entry->withheld = 1;
   entry->dead = 1;
   pool->deadUnit(3); // 2 + 1 + 1 <= 4
   EXPECT_EQ(2, entry->dead);
   eval("Pool.deadUnit(3);"); // 2 + 2 + 1 > 4
   EXPECT_EQ(2, entry->dead);
   // The pool's total is kept apart from the entries: neither the direct write nor deadUnit has
   // changed it, though the entry holds 2 dead.
   EXPECT_EQ(0, pool->getTotalDead());
}

TEST_F(UnitPools, ScriptEntryPoints)
{
   auto entry = add(3, 5, 8);
   entry->reviveCost = 2;
   entry->dead = 1;
   pool->setRevivePoints(5);
   EXPECT_EQ("8", eval("return Pool.getNumStartUnits(3);"));
   EXPECT_EQ("5", eval("return Pool.getNumUnits(3);"));
   EXPECT_EQ("2", eval("return Pool.getReviveCost(3);"));
   EXPECT_EQ("0", eval("return Pool.getNumUnits(4);"));
   // Takes the type object, here by its name, where the getters above take the type id.
   EXPECT_EQ("1", eval("return Pool.getNumDeadUnits(Type3);"));
   EXPECT_EQ("1", eval("return Pool.reviveUnit(Type3);"));
   EXPECT_EQ("3", eval("return Pool.getRevivePoints();"));
   // This is the object's name, not the unit name "Pikemen".
   EXPECT_EQ("Type3", eval("return UnitPool::getUnitName(3);"));
   EXPECT_EQ(std::to_string(UnitType::findById(3)->getId()),
             eval("return UnitPool::getUnitType(3);"));
   EXPECT_EQ("", eval("return UnitPool::getUnitName(4);"));
   EXPECT_EQ("0", eval("return UnitPool::getUnitType(4);"));

   ConsoleCapture capture;
   // Gives 0 without a message; only the two calls after it log an error. The last one passes an
   // object that exists but is no unit type.
   EXPECT_EQ("0", eval("return Pool.getNumDeadUnits(NoSuchType);"));
   EXPECT_EQ("0", eval("return Pool.reviveUnit(NoSuchType);"));
   EXPECT_EQ("0", eval("return Pool.removeRevivedUnit(Pool);"));
   EXPECT_EQ((std::vector<std::string>{"Error while attempting to revive unit",
                                       "Error while attempting to remove revived unit"}),
             capture.errors());
}

// --- waves -----------------------------------------------------------------------------------

TEST_F(UnitPools, WavesCountUnitsByType)
{
   Wave* wave = new Wave(pool, 1, 12);
   ASSERT_TRUE(wave->registerObject("TheWave"));
   ConsoleCapture capture;
   // Type 2 is not registered, yet the wave accepts it; only its "Adding Pikemen to wave." message
   // is missing.
   for (const char* id : {"3", "3", "2"})
      EXPECT_EQ("WAVE_OK", eval(std::string("return TheWave.addUnit(") + id + ");"));
   // Each id is preceded by a space, and the ids are sorted, not kept in the order of adding.
   EXPECT_EQ(" 2 3 3", eval("return TheWave.getUnitList();"));
   EXPECT_EQ((std::vector<S32>{2, 3, 3}), wave->getUnitIds());
   EXPECT_EQ((std::vector<std::string>{"Adding 1 units of type 3", "Adding Pikemen to wave.",
                                       "Adding 1 units of type 3", "Adding Pikemen to wave.",
                                       "Adding 1 units of type 2"}),
             capture.at(Con::Normal));

   // Type 7 is registered but not in this wave, which is what makes the removal fail.
   EXPECT_EQ("WAVE_ERR_UNIT", eval("return TheWave.removeUnit(7);"));
   EXPECT_EQ("WAVE_OK", eval("return TheWave.removeUnit(2);"));
   // Takes out one of the two units of type 3, not both.
   EXPECT_EQ("WAVE_OK", eval("return TheWave.removeUnit(3);"));
   EXPECT_EQ(" 3", eval("return TheWave.getUnitList();"));
   wave->setLocked(true);
   EXPECT_EQ("WAVE_ERR_LOCKED", eval("return TheWave.addUnit(3);"));
   EXPECT_EQ("WAVE_ERR_LOCKED", eval("return TheWave.removeUnit(3);"));
   EXPECT_EQ("1 12 0", eval("return TheWave.getCost() SPC TheWave.getMaxCost() SPC "
                            "TheWave.getUnitValues();"));
   EXPECT_EQ(pool, wave->getOwner());
   // TearDown deletes only the pool and the types, so the wave has to go here.
   wave->deleteObject();
}

TEST_F(UnitPools, ScriptsCreateEmptyPoolsAndWaves)
{
   EXPECT_EQ("", eval("$p = new UnitPool(); $t = $p.getUnitList(); $p.delete(); return $t;"));
   EXPECT_EQ(" 5", eval("$w = new Wave(); $w.addUnit(5); $t = $w.getUnitList(); "
                        "$w.delete(); return $t;"));
}

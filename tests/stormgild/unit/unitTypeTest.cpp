// Unit types: the record read field by field from a fixture written with
// Python's struct, the script methods, the registry, the data-block calls and
// the leader operations.
#include "../recordSupport.h"

#include "stormgild/unit/unitType.h"

#include "../../core/consoleCapture.h"

#include <fstream>
#include <iterator>

using Thaumarchs::UnitType;
using namespace records;

namespace
{
// Checks how a unit type is read from its record, what it answers to scripts, and how the registry
// owns types and looks them up by id. Tests either read a type on the stack from fixture bytes or
// get one on the heap from makeUnitType. A heap type that is put in the registry is deleted by the
// clearing in TearDown; one that is not must be deleted by its test. Script calls are observed by
// defining small console functions that write their arguments to a global variable, which the test
// then reads.
class UnitTypes : public RecordSuite
{
protected:
   void TearDown() override { UnitType::clearRegistry(); }

   // The count of 1 covers the method name alone, so no further arguments are passed. The result
   // is copied into a string, so a later script call cannot change it.
   std::string call(UnitType* type, const char* method)
   {
      return Con::executefObject(type, 1, method);
   }
};
} // namespace

TEST_F(UnitTypes, FixtureReadsFieldByField)
{
   RecordStream in(readFixture("unitType.bin"));
   UnitType t;
   t.read(in.stream());
   // No byte may be left over: a field that is skipped or read too short would leave some and
   // shift the fields after it.
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ("Pikemen", t.getUnitName());
   EXPECT_EQ("icon_pike", t.getUnitIcon());
   EXPECT_EQ("pike_model", t.getUnitModel());
   EXPECT_EQ("arrow", t.getProjectile());
   EXPECT_EQ("fifth", t.getFifthText());
   EXPECT_EQ(-5, t.getUnitCost()); // widened with its sign
   EXPECT_EQ(300, t.getSortValue());
   EXPECT_EQ(10.5f, t.getStats().getDefence());
   EXPECT_EQ(7.0f, t.getStats().getExtraValue());
   EXPECT_EQ(1.25f, t.getSpreadFactor());
   EXPECT_EQ(2.75f, t.getChaseRangeFactor());
   EXPECT_EQ(1.1f, t.getUnitScale());
   EXPECT_EQ(12, t.getSquadUnitCount());
   EXPECT_EQ(42, t.getUnitId());
   EXPECT_EQ(0.5f, t.getValueB());
   EXPECT_EQ(3.0f, t.getSelectionBoxX());
   EXPECT_EQ(4.0f, t.getSelectionBoxY());
   EXPECT_EQ(5.0f, t.getSelectionBoxZ());
   EXPECT_EQ(0.25f, t.getSelectionBoxOffset());
   EXPECT_EQ(-9, t.getValueG());
   EXPECT_EQ(35.0f, t.getScanRange());
   EXPECT_EQ(11, t.getValueD());
   EXPECT_EQ(4, t.getLeaderKind());
   EXPECT_EQ(13, t.getValueE());
   EXPECT_EQ(14, t.getValueF());
   EXPECT_EQ(1.5f, t.getAnimSpeed());
   EXPECT_EQ(3, t.getSpawnKind());
   EXPECT_EQ(1.0f, t.getColour().red);
   EXPECT_EQ(0.0f, t.getColour().green);
   EXPECT_EQ(0.2f, t.getColour().blue);
   EXPECT_EQ(8, t.getGroupTypeId());
   EXPECT_EQ(250, t.getValueJ());
   EXPECT_EQ(0.75f, t.getValueI());
   EXPECT_EQ(0.0f, t.getVision());
   EXPECT_EQ("", t.getDatablockPrefix());
}

TEST_F(UnitTypes, ScriptMethodsTruncateWholeNumberStats)
{
   UnitType* type = makeUnitType(42);
   // The stats lose their fraction, so the 99.9 hit points of the record become "99", while
   // factors, scale and speed of animation keep theirs, as in "1.25".
   const std::pair<const char*, const char*> methods[] = {
      {"getUnitId", "42"},         {"getUnitName", "Pikemen"}, {"getUnitCost", "-5"},
      {"getSortValue", "300"},     {"getUnitIcon", "icon_pike"},
      {"getUnitModel", "pike_model"}, {"getProjectile", "arrow"},
      {"getHitPoints", "99"},     {"getMeleeDamage", "40"},   {"getMeleeSpeed", "1200"},
      {"getMeleeDistance", "150"}, {"getRangedDamage", "30"},  {"getRangedSpeed", "1600"},
      {"getRangedDistance", "2500"}, {"getUnitSpeed", "500"},  {"getSpreadFactor", "1.25"},
      {"getChaseRangeFactor", "2.75"}, {"getUnitScale", "1.1"}, {"getSelectionBoxZ", "5"},
      {"getSelectionBoxOffset", "0.25"}, {"getAnimSpeed", "1.5"}, {"getVision", "0"},
      {"getDatablockPrefix", ""}};
   for (const auto& [method, expected] : methods)
      EXPECT_EQ(expected, call(type, method)) << method;
   // Never entered in the registry, so TearDown would not delete it.
   type->deleteObject();
}

TEST_F(UnitTypes, RegistryKeepsTheFirstTypeOfAnId)
{
   UnitType* first = makeUnitType(7);
   UnitType* second = makeUnitType(7);
   EXPECT_TRUE(UnitType::registerType(first));
   EXPECT_FALSE(UnitType::registerType(second));
   EXPECT_FALSE(UnitType::registerType(nullptr));
   EXPECT_EQ(first, UnitType::findById(7));
   EXPECT_EQ(nullptr, UnitType::findById(8));
   // A refused type stays with the caller, which has to delete it.
   second->deleteObject();

   // The smart pointer turns null when its object is deleted; the raw pointer would be left
   // dangling.
   SimObjectPtr<UnitType> watch = first;
   UnitType::clearRegistry();
   EXPECT_TRUE(watch.isNull()); // deleted
   EXPECT_EQ(nullptr, UnitType::findById(7));

   UnitType* gone = makeUnitType(9);
   UnitType::registerType(gone);
   // Deleting a type also takes it out of the registry, so neither findById nor the clearing in
   // TearDown meets a dead pointer.
   gone->deleteObject();
   EXPECT_EQ(nullptr, UnitType::findById(9));
}

TEST_F(UnitTypes, DataBlocksAreMadeForEveryTypeInIdOrder)
{
   // Registered out of order, so that the result can show the sorting by id.
   for (S32 id : {30, 10, 20})
      UnitType::registerType(makeUnitType(id));
   // The squad function adds its word without a space and SPC puts one before each id, so "squad
   // 10 20 30" proves one squad call ahead of all the types.
   Con::evaluate("$made = \"\";"
                 "function createSquadDataBlock() { $made = $made @ \"squad\"; }"
                 "function UnitType::createUnitDataBlock(%this) {"
                 "   $made = $made SPC %this.getUnitId(); }");
   Con::evaluate("UnitPool::createDataBlocks();");
   EXPECT_STREQ("squad 10 20 30", Con::getVariable("$made"));
}

// The hero screens and the battle share the data root's one definition of
// the method: once the lobby has run its hero scripts, a battle's type (of
// no hero model) still becomes a copy of the battle soldier.
TEST_F(UnitTypes, ABattleTypeAfterTheLobbysScriptsIsASoldier)
{
   std::ifstream file(std::string(THAUM_DATA) + "/vexa/server/scripts/avatars/base.cs");
   const std::string heroScripts{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   // A file that cannot be opened gives an empty string, and the test stops here instead of going
   // on without the hero scripts.
   ASSERT_FALSE(heroScripts.empty());
   Con::evaluate(heroScripts.c_str());
   // Defined after the hero scripts have run, so it replaces any function of this name they may
   // have brought. It only notes the name it is given.
   Con::evaluate("$made = \"\"; function copySoldierDataBlock(%name) { $made = %name; }");
   UnitType* type = makeUnitType(42);
   UnitType::registerType(type); // the registry's end deletes it
   call(type, "createUnitDataBlock");
   EXPECT_STREQ("UnitDataBlock42", Con::getVariable("$made"));
}

TEST_F(UnitTypes, LeaderSoundAndSpecialSpawns)
{
   struct Case
   {
      // Both kinds have to fit: leader kind 4 is special with spawn kind 1 but not with 2, and
      // spawn kind 1 is special with leader kind 4 but not with 3.
      S32 spawnKind, leaderKind;
      bool special;
   } cases[] = {{1, 4, true}, {3, 5, true}, {2, 4, false}, {1, 3, false}, {0, 0, false}};
   std::vector<U8> bytes = readFixture("unitType.bin");
   for (const Case& c : cases)
   {
      // The leader kind is the second of the four s32 before the animation
      // speed; the spawn kind follows it.
      size_t spawnAt = bytes.size() - 4 * 3 - 3 - 4;
      // The spawn kind starts 19 bytes before the end: its own 4, three single bytes and three
      // 4-byte values. The leader kind starts 16 bytes earlier, before two more s32 and the
      // animation speed. A field added to the record's tail moves both offsets.
      size_t leaderAt = spawnAt - 4 - 4 * 3;
      std::vector<U8> record = bytes;
      putS32(record, spawnAt, c.spawnKind);
      putS32(record, leaderAt, c.leaderKind);
      RecordStream in(record);
      UnitType type;
      type.read(in.stream());
      ConsoleCapture capture;
      EXPECT_EQ(c.special, type.isSpecialSpawn());
      // An assertion that ends the test, because back() on an empty list is undefined.
      ASSERT_FALSE(capture.all().empty());
      EXPECT_EQ("Special unit spawn: " + std::to_string(c.spawnKind) + ", " +
                   std::to_string(c.leaderKind) + " - " + (c.special ? "1" : "0"),
                capture.all().back().second);

      // Joins the arguments with a slash, so the check below also fixes their order: spawn kind
      // first, then leader kind, as in "1/4".
      Con::evaluate("function PlayInterfaceSoundLeader(%a, %b) { $leader = %a @ \"/\" @ %b; }");
      type.playLeaderSound();
      EXPECT_EQ(std::to_string(c.spawnKind) + "/" + std::to_string(c.leaderKind),
                Con::getVariable("$leader"));
   }
}

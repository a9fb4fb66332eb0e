// The battle soldier: its states through the script methods, the intro, the
// animation variants, the animation speed, facing, the think's Idle steps,
// the script methods' edge cases, a datablock a script deletes, the
// customisation catalogue and the creation functions.
#include "../soldierWorld.h"

#include "../../../game/gameObjectSteps.h"
#include "core/resManager.h"

#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/utility/customizationCatalogue.h"
#include "stormgild/unit/body/unitImage.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace Thaumarchs;

namespace
{
// Drives units through script text, addressing an object by its id, so the tests cover the script
// bindings as well as the methods behind them; call hands back the script's answer as a string,
// which is why the expected values are strings.
class UnitTest : public SoldierWorld
{
protected:
   static std::string call(SimObject* object, const std::string& method, const std::string& args = "")
   {
      return eval("return " + std::to_string(object->getId()) + "." + method + "(" + args + ");");
   }
   static void run(SimObject* object, const std::string& method, const std::string& args = "")
   {
      eval(std::to_string(object->getId()) + "." + method + "(" + args + ");");
   }
};

TEST_F(UnitTest, SetStateAndGetStateTable)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   const std::string id = std::to_string(unit->getId());
   struct Case
   {
      const char* request;
      const char* reads;
   };
   // The rows share one unit and run in order, so a refused request reads as the state of the row
   // before it: "Dead" and the empty string both leave TakeSL standing.
   const Case cases[] = {
      {"\"Attack\"", "Attack"},     {"\"attack\"", "Attack"}, // lower case changes nothing
      {"\"Move\"", "Move"},         {"\"AttackMove\"", "AttackMove"},
      {"\"TakeSL\"", "TakeSL"},     {"\"Dead\"", "TakeSL"},
      {"\"\"", "TakeSL"},           {"\"Idle\"", "Idle"},
   };
   for (const Case& c : cases)
   {
      eval(id + ".setState(" + c.request + ");");
      EXPECT_EQ(c.reads, call(unit, "getState")) << c.request;
      EXPECT_EQ(c.reads, call(unit, "getStateName")) << c.request;
   }
   // The intro states read as Idle.
   unit->setState(UnitStateIntroPending);
   EXPECT_EQ("Idle", call(unit, "getState"));
   // Dead reads Dead whatever the state.
   unit->setState(UnitStateMove);
   unit->mDamageState = ShapeBase::Disabled;
   EXPECT_EQ("Dead", call(unit, "getState"));
   EXPECT_EQ("1", call(unit, "isDead"));
}

TEST_F(UnitTest, TheIntroRunsItsScriptAndIgnoresOtherRequests)
{
   // Records the arguments the engine passes, so that the call, the unit's id and the second
   // argument, 0, can be checked.
   eval("function Unit::pickIntroAnimation(%this, %which) { $introPicked = %this SPC %which; }");
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   unit->setState(UnitStateIntroPending);
   unit->setState(UnitStateAttack); // ignored
   EXPECT_EQ(UnitStateIntroPending, unit->getState());
   // This request starts the intro: it calls the script function and moves the unit to
   // IntroPlaying, while the animated state stays at IntroPending.
   unit->setState(UnitStateAttackMove);
   EXPECT_EQ(std::to_string(unit->getId()) + " 0", std::string(Con::getVariable("$introPicked")));
   EXPECT_EQ(UnitStateIntroPlaying, unit->getState());
   EXPECT_EQ(UnitStateIntroPlaying, unit->getNextState());
   EXPECT_EQ(UnitStateIntroPending, unit->getAnimatedState());
   eval("$introPicked = \"\";");
   unit->setState(UnitStateAttackMove); // the request that started it changes nothing more
   unit->setState(UnitStateIdle);
   EXPECT_EQ(UnitStateIntroPlaying, unit->getState());
   EXPECT_STREQ("", Con::getVariable("$introPicked"));
}

TEST_F(UnitTest, TheSameStateReplaysItsAnimationWithoutRedrawingTheSpeed)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   // The first request leaves the animated state at Idle; after the repeat the animated state has
   // caught up and a Move action is running.
   unit->setState(UnitStateMove);
   EXPECT_EQ(UnitStateIdle, unit->getAnimatedState());
   unit->setState(UnitStateMove);
   EXPECT_EQ(UnitStateMove, unit->getAnimatedState());
   EXPECT_EQ(UnitStateMove, unit->getNextState());
   // Only five characters are compared, because the variant number after them is drawn at random.
   EXPECT_EQ(0, std::strncmp(unit->actionName(), "Move0", 5)) << unit->actionName();
}

TEST_F(UnitTest, VariantsAreDrawnFromZeroToTheCountAndAMissingOneFallsBackToOne)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   // The shape has Attack00..Attack02: a draw of 3 plays Attack01.
   std::set<std::string> seen;
   // The draw covers 0 to 3, one more value than there are variants, and 200 tries make it very
   // unlikely that one of the three names never comes up.
   for (int i = 0; i < 200; ++i)
   {
      ASSERT_TRUE(unit->playActionVariant("Attack", 3));
      seen.insert(unit->actionName());
   }
   EXPECT_EQ((std::set<std::string>{"Attack00", "Attack01", "Attack02"}), seen);
   // A ranged squad attacks with RAttack (only RAttack01 exists).
   squad->setRanged(true);
   for (int i = 0; i < 20; ++i)
   {
      unit->setState(UnitStateAttack);
      EXPECT_STREQ("RAttack01", unit->actionName());
   }
   // With no variant of that name and no 01 to fall back to, the answer is false.
   EXPECT_FALSE(unit->playActionVariant("Nothing", 2));
}

TEST_F(UnitTest, TheAnimationSpeedFollowsTheScaleOrTheTestVariable)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   // The two scales differ, so the result shows its source: 1 / 2.0 gives 0.5 from the body scale,
   // while 1.7 appears once the test variable is on.
   unit->setAnimScale(1.7f);
   unit->setScale(Point3F(2.0f, 2.0f, 2.0f));
   // Written to the field rather than through setState, so that updateAnimationSpeed alone is seen
   // bringing the animated state into line.
   unit->mState = UnitStateMove;
   unit->updateAnimationSpeed();
   EXPECT_FLOAT_EQ(0.5f, unit->getAnimationTimeScale("Move01")); // one unit: no random share
   EXPECT_EQ(UnitStateMove, unit->getAnimatedState());
   eval("$testAnimationScale = 1;");
   unit->mState = UnitStateAttackMove;
   unit->updateAnimationSpeed();
   EXPECT_FLOAT_EQ(1.7f, unit->getAnimationTimeScale("Move01"));
   // Script variables are global and would carry the test speed into later tests.
   eval("$testAnimationScale = 0;");
}

TEST_F(UnitTest, FacingTakesTheShorterTurnAtMostPointThreeATick)
{
   Squad* squad = makeSquad();
   struct Case
   {
      const char* what;
      F32 yaw;
      Point3F target;
      F32 finalYaw;
   };
   const F32 pi = 3.14159265f;
   // Yaw 0 looks along +y and grows toward +x. From a full turn, a target on the left gives 2 pi -
   // pi / 2, about 4.71, and not the equal direction -pi / 2, because the target yaw is kept
   // within half a turn of the current one.
   const Case cases[] = {
      {"ahead", 0.0f, Point3F(0, 10, 0), 0.0f},
      {"right", 0.0f, Point3F(10, 0, 0), pi / 2},
      {"left", 0.0f, Point3F(-10, 0, 0), -pi / 2},
      {"behind the left from a full turn", 2 * pi, Point3F(-10, 0, 0), 2 * pi - pi / 2},
      {"small", 0.0f, Point3F(1, 10, 0), std::atan2(1.0f, 10.0f)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
      unit->mRot.z = c.yaw;
      unit->mPosition = Point3F(0, 0, 0);
      unit->mDestination = c.target;
      unit->updateTargetYaw();
      EXPECT_NEAR(c.finalYaw, unit->getTargetYaw(), 1e-4f);
      F32 last = unit->mRot.z;
      // The largest turn here is pi / 2, about 1.571: five ticks of 0.3 make 1.5 and the sixth
      // takes the remaining 0.071, so ten ticks are enough.
      for (int tick = 0; tick < 10; ++tick)
      {
         unit->turnTowardTargetYaw();
         EXPECT_LE(std::fabs(unit->mRot.z - last), 0.3f + 1e-6f);
         last = unit->mRot.z;
      }
      EXPECT_EQ(unit->getTargetYaw(), unit->mRot.z); // lands exactly
   }
}

TEST_F(UnitTest, IdleHoldingPositionAttacksOnlyWithinReach)
{
   Squad* mine = makeSquad();
   Squad* theirs = makeSquad();
   mine->setTargetSquad(theirs);
   mine->setHoldPosition(true);
   // The scan range takes in both enemy positions, so what keeps the unit idle at first is the
   // hold order and its reach, not a failure to see the enemy.
   mine->setScanRange(100.0f);
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), mine);
   unit->setMeleeDistance(1.0f);
   // Both soldiers share a datablock and so a radius; the enemy's radius plus 1 times the unit's
   // own comes to two radii, and the enemy is placed 0.01 to either side of that.
   const F32 reach = unit->getScaledRadius() * 2.0f; // enemy radius + melee reach (1 x radius)
   SoldierProbe* enemy = makeSoldier(Point3F(reach + 0.01f, 0, 0), theirs);
   unit->think();
   EXPECT_EQ(UnitStateIdle, unit->getState());
   EXPECT_EQ(nullptr, unit->getTarget());
   enemy->setPositionYaw(Point3F(reach - 0.01f, 0, 0), Point3F(0, 0, 0));
   unit->think();
   EXPECT_EQ(UnitStateAttack, unit->getState());
   EXPECT_EQ(enemy, unit->getTarget());
   // Not holding position: the unit closes in.
   SoldierProbe* walker = makeSoldier(Point3F(-20, 0, 0), mine);
   mine->setHoldPosition(false);
   walker->think();
   EXPECT_EQ(UnitStateAttackMove, walker->getState());
   EXPECT_NEAR(enemy->getPosition().x, walker->getGoal().x, 1e-4f);
}

TEST_F(UnitTest, ScriptMethodEdgeCases)
{
   Squad* squad = makeSquad();
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   // The search starts at slot 1 unless a start is given, so slot 0 is found free only when asked
   // for with 0.
   EXPECT_EQ("1", call(unit, "getFreeImageSlot"));
   EXPECT_EQ("-1", call(unit, "getFreeImageSlot", "32"));
   // This is 2 to the power 32 plus 1: cut down to 32 bits it would pass for slot 1, so the
   // refusal shows that the full value is checked.
   EXPECT_EQ("-1", call(unit, "getFreeImageSlot", "\"4294967297\""));
   unit->setMountedSlotBit(1, true);
   EXPECT_EQ("2", call(unit, "getFreeImageSlot"));
   EXPECT_EQ("0", call(unit, "getFreeImageSlot", "0"));

   unit->setHitPoints(80.0f);
   // Health is the hit points less the damage, capped at the hit points: damage of -5 reads 80 and
   // not 85, damage of 30 reads 50.
   unit->mDamage = -5.0f;
   EXPECT_EQ("80", call(unit, "getHealth"));
   EXPECT_EQ("80", call(unit, "getMaxHealth"));
   EXPECT_EQ(80.0f, unit->getMaxDamage());
   unit->mDamage = 30.0f;
   EXPECT_EQ("50", call(unit, "getHealth"));

   run(unit, "setTeamColor", "\"0.5 0 1\"");
   const ColorF& colour = unit->getTeamColor();
   EXPECT_EQ(0.5f, colour.red);
   EXPECT_EQ(0.0f, colour.green);
   EXPECT_EQ(1.0f, colour.blue);
   EXPECT_EQ(1.0f, colour.alpha);

   // Without a controlling connection the answer is 0.
   EXPECT_EQ("0", call(unit, "getControllingConnection"));
   EXPECT_EQ(std::to_string(squad->getId()), call(unit, "getSquad"));
   EXPECT_EQ("-1", call(unit, "getTarget"));
   EXPECT_EQ("1", call(unit, "isServerObject"));
   run(unit, "setSquad", "999999");
   EXPECT_EQ(squad, unit->getSquad());
   run(unit, "onDeath2");
   EXPECT_EQ("0", call(unit, "isSelectable"));
}

// A script may delete the datablock of a live soldier: the soldier drops
// it (its typed pointers too) and ticks, advances and travels on without.
TEST_F(UnitTest, ASoldierWhoseDataBlockAScriptDeletesCarriesOnWithoutIt)
{
   // Host and ghost each get a datablock of their own, derived from the shared TestSoldierData, so
   // that deleting it leaves the other tests' datablock alone.
   for (bool ghost : {false, true})
   {
      const std::string name = ghost ? "LostGhostData" : "LostSoldierData";
      eval("datablock UnitData(" + name + " : TestSoldierData) { category = \"Units\"; };");
      SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), makeSquad(ghost), ghost, name.c_str());
      unit->setState(UnitStateMove);
      ASSERT_TRUE(unit->getUnitData());
      eval(name + ".delete();");
      // The typed getters are checked besides the plain one, since a typed pointer left set would
      // point at a deleted object.
      EXPECT_EQ(nullptr, unit->getUnitData()) << name;
      EXPECT_EQ(nullptr, unit->getPlayerData()) << name;
      EXPECT_EQ(nullptr, unit->getDataBlock()) << name;
      runGameObjectSteps(unit);
   }
}

TEST_F(UnitTest, StatSettersIgnoreTinyChangesAndMarkTheStats)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), makeSquad());
   unit->setSpeed(5.0f);
   EXPECT_EQ(5.0f, unit->getSpeed());
   unit->setSpeed(5.00005f);
   EXPECT_EQ(5.0f, unit->getSpeed());
   unit->setDefence(0.5f);
   EXPECT_EQ(0.5f, unit->getDefence());
}

// --- customisation -------------------------------------------------------------------------------------------

TEST_F(UnitTest, TheGlowTextureOfAPatternVariation)
{
   namespace fs = std::filesystem;
   const std::string dir = root->path() + "/vexa/client/customization";
   fs::create_directories(dir);
   // The stream is a temporary that closes at the end of the statement, so the file is complete on
   // disk before the mod folders are set and listed.
   std::ofstream(dir + "/cusomization.xml") << "<customizations><patterns><pattern path=\"p/\" variations=\"3\"/>"
                                               "</patterns></customizations>";
   const char* paths[] = {"common", "vexa"};
   ResourceManager->setModPaths(2, paths);
   CustomizationCatalogue catalogue;
   ASSERT_TRUE(catalogue.load());
   // Variations are counted from 0 but named from 1: index 2 gives the file ending in 3, and index
   // 3 is past the three variations and gives an empty string.
   EXPECT_EQ("p/th_glow_head_3.dds", catalogue.glowTexture(0, 2));
   EXPECT_EQ("", catalogue.glowTexture(0, 3));
   fs::remove_all(dir);
}

TEST_F(UnitTest, CustomisationImagesTakeSlotsInOrderWithoutGaps)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), nullptr);
   unit->mountCustomizationImages(); // no description: nothing
   EXPECT_EQ(0u, unit->getMountedSlotMask());
   auto customization = std::make_shared<UnitCustomizeData>();
   const std::vector<std::string> names = UnitResources::getInstance().getImageNames();
   ASSERT_GE(names.size(), 2u);
   // The unknown name is passed over without using up a slot, so the two known images sit in slots
   // 0 and 1: mask 0x3, with names[1] in slot 1 and not 2.
   customization->imageNames = {names[0], "NoSuchImage", names[1]};
   unit->setSharedUnitInfo(customization);
   unit->mountCustomizationImages();
   EXPECT_EQ(0x3u, unit->getMountedSlotMask());
   EXPECT_EQ(names[1], unit->getUnitImage(1)->data->name);
}

// --- creation -------------------------------------------------------------------------------------------------

class UnitCreationTest : public UnitTest
{
protected:
   // Creation files a new unit in the mission's cleanup group and in the set named by the
   // connection's units field, so both are made before a test runs.
   void SetUp() override
   {
      connection = keep(new ThaumarchsConnection);
      connection->registerObject();
      connection->setTeam(2);
      connection->setPlayerColor(ColorF(0.25f, 0.5f, 0.75f, 1.0f));
      eval("if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);"
           "$cid = " + std::to_string(connection->getId()) + "; $cid.units = new SimSet();");
   }
   void TearDown() override
   {
      eval("if (isObject($cid.units)) $cid.units.delete(); if (isObject(MissionCleanup)) MissionCleanup.delete();");
      // The registry is static and would hand this test's types to the next one.
      UnitType::clearRegistry();
      UnitTest::TearDown();
   }
   ThaumarchsConnection* connection = nullptr;
};

TEST_F(UnitCreationTest, FromATemplate)
{
   eval("datablock UnitData(UnitTemplateBlock12 : TestSoldierData) { category = \"Units\"; };");
   Squad* squad = makeSquad();
   UnitSpawnTemplate spawn;
   spawn.templateId = 12;
   spawn.unitScale = 1.5f;
   spawn.animScale = 0.8f;
   spawn.customization = std::make_shared<UnitCustomizeData>();
   Unit* unit = keep(Unit::createFromTemplate(connection, 44, squad, spawn));
   ASSERT_NE(nullptr, unit);
   EXPECT_STREQ("UnitTemplateBlock12", unit->getUnitData()->getName());
   EXPECT_EQ(44, unit->getUnitId());
   EXPECT_EQ(squad, unit->getSquad());
   EXPECT_EQ(2, unit->getTeam());
   EXPECT_EQ(0.75f, unit->getTeamColor().blue);
   EXPECT_FLOAT_EQ(1.5f, unit->getScale().x);
   EXPECT_FLOAT_EQ(0.8f, unit->getAnimScale());
   // Shared, not copied: the unit holds the very same object as the template.
   EXPECT_EQ(spawn.customization, unit->getSharedUnitInfo());
   EXPECT_EQ(connection, unit->getUnitConnection());
   EXPECT_TRUE(connection->ownsUnit(unit));
   EXPECT_EQ(std::to_string(connection->getId()), eval("return " + std::to_string(unit->getId()) + ".client;"));
   EXPECT_EQ("1", eval("return MissionCleanup.isMember(" + std::to_string(unit->getId()) + ");"));
   EXPECT_EQ("1", eval("return $cid.units.isMember(" + std::to_string(unit->getId()) + ");"));
   EXPECT_EQ(0u, unit->getMountedSlotMask()); // no ModelMap: no model image
   std::vector<Unit*> roster = BattleRoster::get(false).getUnits();
   EXPECT_NE(roster.end(), std::find(roster.begin(), roster.end(), unit));

   ConsoleCapture capture;
   spawn.templateId = 13;
   EXPECT_EQ(nullptr, Unit::createFromTemplate(connection, 45, squad, spawn));
   EXPECT_EQ((std::vector<std::string>{"Could not find unit template datablock UnitTemplateBlock13"}),
             capture.errors());
   // A datablock that is not a UnitData makes no unit.
   eval("datablock RTSUnitData(UnitTemplateBlock14) { boundingBox = \"1 1 1\"; };");
   // The datablock is found by name this time, so the null comes from its type.
   spawn.templateId = 14;
   EXPECT_EQ(nullptr, Unit::createFromTemplate(connection, 46, squad, spawn));
}

// The host of a battle as the game's battle scripts set it up: the mission's
// cleanup group, and every player's connection made by its client's connect.
class HostedUnitCreationTest : public UnitTest
{
protected:
   void SetUp() override
   {
      // The game's own battle script is run from its text, so the test depends on what that script
      // does when a client connects.
      std::ifstream file(THAUM_DATA "/vexa/data/battle/battle.cs");
      const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      ASSERT_FALSE(script.empty());
      Con::evaluate(script.c_str(), false, "battle.cs");
      eval("new SimGroup(MissionCleanup);"
           "datablock UnitData(UnitTemplateBlock21 : TestSoldierData) { category = \"Units\"; };");
      client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      // The local connect made this second connection, the host's end, which is the one units are
      // created for.
      host = ThaumarchsConnection::getBattleConnection();
      ASSERT_TRUE(host);
   }
   void TearDown() override
   {
      // These pointers turn null when their object is deleted, so a host that a test has already
      // removed is not deleted twice.
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      UnitTest::TearDown();
   }
   SimObjectPtr<ThaumarchsConnection> client;
   SimObjectPtr<ThaumarchsConnection> host;
};

TEST_F(HostedUnitCreationTest, AUnitFromATemplateJoinsItsPlayersUnitsQuietly)
{
   Squad* squad = makeSquad();
   UnitSpawnTemplate spawn;
   spawn.templateId = 21;
   ConsoleCapture capture;
   Unit* unit = keep(Unit::createFromTemplate(host, 5, squad, spawn));
   ASSERT_NE(nullptr, unit);
   EXPECT_EQ(std::vector<std::string>{}, capture.errors());
   EXPECT_EQ(std::vector<std::string>{}, capture.warnings());
   const std::string id = std::to_string(unit->getId());
   // Read now, since the field can no longer be asked for once the host is deleted.
   const std::string units = eval("return " + std::to_string(host->getId()) + ".units;");
   EXPECT_EQ("1", eval("return " + units + ".isMember(" + id + ");"));
   EXPECT_EQ("1", eval("return MissionCleanup.isMember(" + id + ");"));

   // The player's set goes with the player's connection.
   host->deleteObject();
   EXPECT_EQ("0", eval("return isObject(" + units + ");"));
}

TEST_F(UnitCreationTest, ForAUnitTypeCloneAndDisplay)
{
   // The name is looked up as prefix, then UnitDataBlock, then the type's id, so Elf and 7 must
   // match the type set up below.
   eval("datablock UnitData(ElfUnitDataBlock7 : TestSoldierData) { category = \"Units\"; };");
   auto* type = new UnitType;
   type->setUnitId(7);
   type->setDatablockPrefix("Elf");
   type->setUnitScale(1.25f);
   type->setAnimSpeed(1.1f);
   ASSERT_TRUE(type->registerObject());
   ASSERT_TRUE(UnitType::registerType(type));
   EXPECT_EQ("ElfUnitDataBlock7", Unit::typeDataBlockName(*type));
   EXPECT_EQ("UnitTemplateBlock12", Unit::templateDataBlockName(12));

   Squad* squad = makeSquad();
   auto customization = std::make_shared<UnitCustomizeData>();
   Unit* unit = keep(Unit::createCustomizedForUnitType(squad, connection, customization, 3, 7));
   ASSERT_NE(nullptr, unit);
   EXPECT_STREQ("ElfUnitDataBlock7", unit->getUnitData()->getName());
   EXPECT_FLOAT_EQ(1.25f, unit->getScale().x);
   EXPECT_FLOAT_EQ(1.1f, unit->getAnimScale());
   EXPECT_EQ(customization, unit->getSharedUnitInfo());
   EXPECT_EQ(nullptr, Unit::createForUnitType(connection, 4, 8, squad)); // no type 8

   // The clone copies its scales from the unit but takes team and colour from its new connection,
   // and the customisation is not carried over.
   auto* other = keep(new ThaumarchsConnection);
   other->registerObject();
   other->setTeam(5);
   other->setPlayerColor(ColorF(1.0f, 0.0f, 0.0f, 1.0f));
   Unit* clone = keep(Unit::cloneForSquad(*unit, other, 9, squad));
   ASSERT_NE(nullptr, clone);
   EXPECT_FLOAT_EQ(1.25f, clone->getScale().x);
   EXPECT_FLOAT_EQ(1.1f, clone->getAnimScale());
   EXPECT_EQ(5, clone->getTeam());
   EXPECT_EQ(1.0f, clone->getTeamColor().red);
   EXPECT_EQ(nullptr, clone->getSharedUnitInfo());

   // A display unit belongs to no player: id 0, team -1, a ghost that is not scopeable, with an
   // animation scale of 1 in place of the type's 1.1.
   Unit* display = keep(Unit::createDisplayUnit(*type));
   ASSERT_NE(nullptr, display);
   EXPECT_EQ(0, display->getUnitId());
   EXPECT_TRUE(display->isGhost());
   EXPECT_FALSE(display->isScopeable());
   EXPECT_EQ(Point3F(0, 0, 0), display->getPosition());
   EXPECT_EQ(UnitStateIdle, display->getState());
   EXPECT_FLOAT_EQ(1.0f, display->getAnimScale());
   EXPECT_EQ(-1, display->getTeam());
   // Leads to OrcUnitDataBlock7, which does not exist, so no unit is made.
   type->setDatablockPrefix("Orc");
   EXPECT_EQ(nullptr, Unit::createDisplayUnit(*type));
}
} // namespace

// A unit that is no longer filed in the scene's bins (taken out of the scene
// while the tick list still holds it) has no bin reference: asking the
// caches for its tick state skips that part at every depth.
TEST_F(UnitTest, ATickStateOutsideTheBinsIsAskedForWithoutItsBinReference)
{
   SoldierProbe* soldier = makeSoldier(Point3F(0, 0, 0), makeSquad());
   ASSERT_NE(nullptr, soldier->getFirstBinRef());
   soldier->removeFromScene();
   ASSERT_EQ(nullptr, soldier->getFirstBinRef());
   // Every depth is run, so whichever one would follow the bin reference meets the null one here.
   for (U32 depth = 0; depth < GameBase::PrefetchDepths; ++depth)
      soldier->prefetchTickState(depth);
   EXPECT_EQ(nullptr, soldier->getFirstBinRef());
   soldier->addToScene();
   EXPECT_NE(nullptr, soldier->getFirstBinRef());
}

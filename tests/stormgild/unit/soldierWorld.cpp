/*
 * Sets up and tears down the world that soldier tests run in, and makes the soldiers, squads and
 * match they use. The suite's set-up copies the shape files into the mod folders, sets the mod
 * paths and then declares the datablocks that soldiers and squads are made from, so makeSoldier
 * and makeSquad rely on it having run. Tearing a test down also empties the rosters of both sides
 * and removes the map boundary, which would otherwise reach the next test.
 */
#include "soldierWorld.h"

#include "core/resManager.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/matchSettings.h"

#include <filesystem>

using namespace Thaumarchs;

const char* SoldierProbe::actionName() const
{
   const S32 action = mActionAnim.action;
   // An index outside the list, or no datablock, gives an empty name instead of reading past the
   // list.
   if (!mPlayerData || action < 0 || action >= mPlayerData->actionCount)
      return "";
   return mPlayerData->actionList[action].name;
}

void SoldierWorld::SetUpTestSuite()
{
   UnitWorld::SetUpTestSuite();
   std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/stormgild/unit/soldier.dts",
                              root->path() + "/common/shapes/soldier.dts");
   // The flag the client squads' path markers and the rally displays draw.
   const std::string flags = root->path() + "/vexa/data/NewShapes/World/rally_flag";
   std::filesystem::create_directories(flags);
   std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/statics/staticLone.dts",
                              flags + "/rally_flag.dts");
   // The resource manager lists the mod folders when they are set.
   const char* paths[] = {"common", "vexa"};
   ResourceManager->setModPaths(2, paths);
   eval("datablock UnitData(TestSoldierData) { shapeFile = \"common/shapes/soldier.dts\"; boundingBox = \"1 1 2\";"
        " maxDamage = 100; };");
   eval("datablock UnitData(ShortData : TestSoldierData) { boundingBox = \"1 1 0.5\"; };");
   eval("datablock UnitData(LongData : TestSoldierData) { boundingBox = \"3 1 2\"; };");
   eval("datablock GameBaseData(SquadDataBlock) { category = \"Squads\"; };");
}

void SoldierWorld::TearDown()
{
   UnitWorld::TearDown();
   BattleRoster::get(false).clear();
   BattleRoster::get(true).clear();
   MapBoundary::install(nullptr);
}

SoldierProbe* SoldierWorld::makeSoldier(const Point3F& position, Squad* squad, bool ghost, const char* dataBlock)
{
   SoldierProbe* unit = placeUnit(new SoldierProbe, position, ghost, dataBlock);
   if (squad)
   {
      // The link is made at both ends: the squad lists the unit and the unit points to its squad.
      squad->addUnit(unit);
      unit->setSquad(squad);
   }
   return unit;
}

Squad* SoldierWorld::makeSquad(bool ghost)
{
   auto* squad = new Squad;
   if (ghost)
      squad->makeClientOnly();
   squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   EXPECT_TRUE(squad->registerObject());
   made.push_back(squad);
   return squad;
}

Thaumarchs::GameServer::Match* SoldierWorld::startBattleMatch(F32 moraleRecovery)
{
   using namespace Thaumarchs::GameServer;
   auto* match = keep(new Match);
   EXPECT_TRUE(match->registerObject());
   auto* settings = keep(new MatchSettings);
   EXPECT_TRUE(settings->registerObject());
   // The order matters to the copy below: the morale share comes first, then the four values of
   // the defence curve.
   const F32 tuning[] = {moraleRecovery, 40.0f, 1.0f, 0.05f, 0.8f};
   std::copy(std::begin(tuning), std::end(tuning), settings->mTuning);
   match->mSettings = settings;
   ServerCoupling::getInstance()->setMatch(match);
   return match;
}

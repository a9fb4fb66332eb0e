// The battle building's add checks (owner, race, game mode) made by script
// with its fields, and its script answers.
#include "locationWorld.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"

using namespace Thaumarchs;

namespace
{
class BuildingTest : public LocationWorld
{
protected:
   // The building's id, or "0" when the add failed.
   std::string add(const std::string& fields)
   {
      // The script variable $b is overwritten by each add, so callers tell buildings apart by the
      // returned id.
      const std::string id =
         eval("$b = new Building() { dataBlock = LocationTestData; " + fields + " }; return $b;");
      if (SimObject* object = Sim::findObject(id.c_str()))
         keep(object);
      // A failed add can also come back as an empty string; mapping it to "0" leaves callers one
      // value to test.
      return id.empty() ? "0" : id;
   }
};

TEST_F(BuildingTest, TheAddChecksTheOwnersRaceAndTheGameMode)
{
   const struct
   {
      const char* fields;
      bool mission;
      bool added;
      // Owners count from 1 and teams from 0, so team 1 gives owner 2; -1 means nobody. It is
      // compared only when the add succeeds.
      S32 owner;
   } cases[] = {
      {"team = 1; race = 3;", false, false, -1}, // player 2's patria is of race 2
      {"team = 1; race = 2;", false, true, 2},
      {"team = 5; race = 2;", false, false, -1}, // no player 6
      {"team = -1; race = 2;", false, true, -1},
      {"team = 0; race = 0;", false, true, -1},  // no race: nobody owns it
      {"useInMultiPlayer = 0;", false, false, -1},
      {"useInSinglePlayer = 0;", false, true, -1},
      // The mission's cases last: the coupling deletes the match it drops.
      {"useInMultiPlayer = 0;", true, true, -1},
      {"useInSinglePlayer = 0;", true, false, -1},
   };
   for (const auto& c : cases)
   {
      // The first mission case swaps the match and the second reuses it. Nothing swaps back, so a
      // multiplayer case placed after them would run in a mission.
      if (c.mission && !match->isSinglePlayer())
      {
         match = new GameServer::SinglePlayerMission;
         // Stops the test before an unregistered match can reach the coupling.
         ASSERT_TRUE(match->registerObject());
         GameServer::ServerCoupling::getInstance()->setMatch(match);
      }
      const std::string id = add(c.fields);
      EXPECT_EQ(c.added, id != "0") << c.fields << (c.mission ? " in a mission" : "");
      if (id != "0")
         EXPECT_EQ(std::to_string(c.owner), eval("return " + id + ".getOwnerId();")) << c.fields;
   }
   GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
   // The coupling has just dropped the match and deletes it, so the fixture must not keep pointing
   // at it.
   match = nullptr;
   EXPECT_EQ("0", add("")) << "no match, no building";
}

TEST_F(BuildingTest, ScriptsReadTheOwnerAndTheKind)
{
   const std::string owned = add("team = 0; race = 1;");
   // Team -1 names no player, so this building is added without an owner and needs no race.
   const std::string free = add("team = -1;");
   const struct
   {
      std::string call;
      std::string expected;
   } cases[] = {
      {owned + ".getOwnerId()", "1"},
      {owned + ".isLocalPlayer()", "1"},
      {free + ".getOwnerId()", "-1"},
      {free + ".isLocalPlayer()", "0"},
      {free + ".isUnit()", "0"},
      {free + ".getStatsValueText()", "Building"},
      {owned + ".getTeam()", "0"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, eval("return " + c.call + ";")) << c.call;
   auto* building = dynamic_cast<Building*>(Sim::findObject(owned.c_str()));
   // The cast gives null for a missing object as well as for another class, and the checks below
   // dereference it.
   ASSERT_TRUE(building);
   EXPECT_TRUE(building->getType() & Building::BuildingObjectType);
   EXPECT_EQ(ColorF(0, 0, 1, 1), building->getTeamColor());
   EXPECT_EQ(1, building->getOwnerRace());
}
} // namespace

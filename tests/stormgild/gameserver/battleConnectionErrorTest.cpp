// A battle connection that ends on an error (a packet it cannot read, a
// datablock the host may not replace, a datablock cap passed) tells the
// player through the shipped battle scripts: the connection error box, in
// the language chosen, with phrases both language files carry. The player's
// strategy camera starts facing the player's first unit, which the match made
// before the player's datablocks were done, on the host and on the client.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "../../consoleTestSupport.h"
#include "../screenTestSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

using namespace screenTest;

namespace
{
class BattleConnectionError : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite()
   {
      Thaumarchs::GameServer::ServerCoupling::destroyInstance();
      stopConsoleAndSimulation();
   }
};

TEST_F(BattleConnectionError, ThePlayerIsToldInEitherLanguage)
{
   ScreenDataRoot root;
   ScreenWindow window;
   std::ifstream file(ScreenDataRoot::Shipped + "data/battle/battle.cs");
   const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   ASSERT_FALSE(script.empty());
   Con::evaluate(script.c_str(), false, "battle.cs");

   std::set<std::string> messages;
   for (const char* language : {"en", "de"})
   {
      ScreenDataRoot::useLanguage(language);
      auto* client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      SimObjectPtr<ThaumarchsConnection> host = ThaumarchsConnection::getBattleConnection();
      SimObjectPtr<ThaumarchsConnection> alive(client);

      client->onConnectionError("The server sent more than 4096 datablocks.");
      EXPECT_FALSE(alive) << "the connection ends";
      GuiMessageBox* box = shownBox();
      ASSERT_TRUE(box) << language;
      for (const char* id : {"network_connectionerror", "network_battleconnectionerror"})
      {
         const std::string text = LanguageParser::getInstance()->findPhrase(id);
         EXPECT_NE('!', text[0]) << id << " is missing in " << language;
      }
      EXPECT_EQ(LanguageParser::getInstance()->findPhrase("network_connectionerror"), titleOf(box));
      EXPECT_EQ(LanguageParser::getInstance()->findPhrase("network_battleconnectionerror"),
                messageOf(box));
      messages.insert(messageOf(box));
      box->deleteObject();
      if (host)
         host->deleteObject();
   }
   EXPECT_EQ(2u, messages.size()) << "each language says it in its own words";
}

TEST_F(BattleConnectionError, TheCameraStartsFacingThePlayersFirstUnit)
{
   ScreenDataRoot root;
   for (const char* name : {"data/battle/cameras.cs", "data/battle/battle.cs"})
   {
      std::ifstream file(ScreenDataRoot::Shipped + name);
      const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      ASSERT_FALSE(script.empty()) << name;
      Con::evaluate(script.c_str(), false, name);
   }
   Con::evaluate("new SimGroup(MissionCleanup);", false);
   auto* client = new ThaumarchsConnection;
   ASSERT_TRUE(client->registerObject());
   client->assignName("ServerConnection");
   ASSERT_STREQ("", client->connectLocal());
   SimObjectPtr<ThaumarchsConnection> host = ThaumarchsConnection::getBattleConnection();
   ASSERT_TRUE(host);
   const std::string hostId = host->getIdString();
   auto value = [](const std::string& expression) {
      Con::evaluate(("$result = " + expression + ";").c_str(), false);
      return std::string(Con::getVariable("$result"));
   };
   // A camera placed facing (30, 40) the way the start is to be.
   Con::evaluate("$expected = new RTSCamera() { dataBlock = BattleStrategyCamera; };"
                 "$expected.setCameraPosition(30, 40);",
                 false);
   const std::string expected = value("$expected.getPosition()");
   ASSERT_NE(value("(new RTSCamera() { dataBlock = BattleStrategyCamera; }).getPosition()"), expected);

   // Without a unit the camera stays where it was made.
   Con::evaluate(("$noUnits = new SimSet(); $withUnits = " + hostId + ".units;" + hostId +
                  ".units = $noUnits;" + hostId + ".onDataBlocksDone(0);")
                    .c_str(),
                 false);
   EXPECT_NE(expected, value(hostId + ".camera.getPosition()"));

   Con::evaluate(("$unit = new RTSCamera() { dataBlock = BattleStrategyCamera; };"
                  "$unit.setTransform(\"30 40 0 1 0 0 0\");" +
                  hostId + ".units = $withUnits; $withUnits.add($unit);" + hostId + ".onDataBlocksDone(0);")
                    .c_str(),
                 false);
   EXPECT_EQ(expected, value(hostId + ".camera.getPosition()")) << "the host's camera";

   // The client is told the start and places its camera once it has one.
   for (int i = 0; i < 10 && value("$Battle::CameraStart").empty(); ++i)
      host->checkPacketSend(true);
   EXPECT_EQ("30 40", value("$Battle::CameraStart"));
   Con::evaluate("$clientCamera = new RTSCamera() { dataBlock = BattleStrategyCamera; };"
                 "ServerConnection.setControlObject($clientCamera);"
                 "ServerConnection.initialControlSet();",
                 false);
   EXPECT_EQ(expected, value("$clientCamera.getPosition()")) << "the client's camera";
   EXPECT_EQ("", value("$Battle::CameraStart")) << "placed once";

   // Without an army at the start, the first unit of the player's own
   // squads that the match spawns later starts the camera, where it stands
   // once its squad is set down (it is told at the origin, before that); a
   // foe's unit or a later one of its own does not.
   Con::evaluate(("$far = new RTSCamera() { dataBlock = BattleStrategyCamera; };"
                  "$far.setTransform(\"0 0 0 1 0 0 0\");"
                  "$farExpected = new RTSCamera() { dataBlock = BattleStrategyCamera; };"
                  "$farExpected.setCameraPosition(-50, -60);"
                  "$own = new SimSet(); $foe = new SimSet();" +
                  hostId + ".squads.add($own);" + hostId + ".cameraStarted = false;")
                    .c_str(),
                 false);
   const std::string farExpected = value("$farExpected.getPosition()");
   ASSERT_NE(expected, farExpected);
   const struct
   {
      const char* unit;
      const char* squad;
      std::string position;
   } spawns[] = {{"$far", "$foe", expected}, {"$far", "$own", farExpected}, {"$unit", "$own", farExpected}};
   for (const auto& spawn : spawns)
   {
      Con::evaluate(("$far.setTransform(\"0 0 0 1 0 0 0\");"
                     "startOverSquadUnit(" + hostId + ", " + spawn.unit + ", " + spawn.squad + ");"
                     "$far.setTransform(\"-50 -60 0 1 0 0 0\");").c_str(), false);
      Sim::advanceTime(1);
      EXPECT_EQ(spawn.position, value(hostId + ".camera.getPosition()")) << spawn.unit << " of " << spawn.squad;
   }
   Con::evaluate("$far.delete(); $farExpected.delete(); $own.delete(); $foe.delete();", false);

   Con::evaluate("$expected.delete(); $noUnits.delete(); MissionCleanup.delete();", false);
   client->deleteObject();
   if (host)
      host->deleteObject();
   Con::evaluate("$unit.delete(); $clientCamera.delete();", false);
}
} // namespace

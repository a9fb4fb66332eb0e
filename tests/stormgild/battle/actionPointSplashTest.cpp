// The splash of an action point across the battle connection, through the
// shipped battle scripts: the host's "sendActionPointSplash" sends the id,
// the client's match shows the splash of its own location of that id (the
// battle display's splash here); only ids cross,
// and text that is not one shows nothing and runs nothing.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "stormgild/battle/actionPointLocation.h"

#include "../../consoleTestSupport.h"
#include "console/console.h"
#include "game/gameProcess.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Thaumarchs::GameServer;

namespace
{
class ActionPointSplash : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite()
   {
      ServerCoupling::destroyInstance();
      stopConsoleAndSimulation();
   }

   void SetUp() override
   {
      std::ifstream file(THAUM_DATA "/vexa/data/battle/actionPoints.cs");
      const std::string script{std::istreambuf_iterator<char>(file), {}};
      ASSERT_FALSE(script.empty());
      Con::evaluate(script.c_str(), false, "actionPoints.cs");
      Con::evaluate("function clientCmdPrintSplash(%text, %option, %speaker, %at)"
                    " { $splashes = $splashes @ %text @ \"|\" @ %speaker @ \";\"; }"
                    " function ranFromTheWire() { $ran = 1; }");
      Con::setVariable("$splashes", "");
      Con::setVariable("$ran", "0");

      // The host's own client is player 1 of the match.
      match = new Match;
      ASSERT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      match->addPlayer(1);
      match->setHostPlayer(1);
      auto* point = new ActionPoint;
      point->mActionPointId = 7;
      point->mSplashText = "Hold the bridge";
      point->mSpeaker = ActionPoint::CivilianSpeaker;
      auto* location = new Thaumarchs::ActionPointLocation;
      ASSERT_TRUE(location->registerObject());
      location->setRecord(point);
      match->mActionPoints[7] = location;
      ServerCoupling::getInstance()->setMatch(match);

      client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
   }

   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      ServerCoupling::getInstance()->setMatch(nullptr);
   }

   // Frames until the client has shown a splash (at most 100).
   void frames()
   {
      for (int i = 0; i < 100 && Con::getVariable("$splashes")[0] == '\0'; ++i)
      {
         Sim::advanceTime(32);
         serverProcess(32);
         clientProcess(32);
         if (host)
            host->checkPacketSend(true);
         if (client)
            client->checkPacketSend(true);
      }
   }

   void sendSplash(const std::string& id)
   {
      Con::executefObject(host, 2, "sendActionPointSplash", id.c_str());
   }

   SimObjectPtr<Match> match;
   SimObjectPtr<ThaumarchsConnection> client;
   SimObjectPtr<ThaumarchsConnection> host;
};
} // namespace

TEST_F(ActionPointSplash, TheClientShowsItsOwnRecordOfTheId)
{
   // Ids that name nothing, or are no id, go first: the splash that follows
   // them is the only one shown.
   for (const char* notAnId : {"8", "7;ranFromTheWire();", "", "-7", "ranFromTheWire()"})
      sendSplash(notAnId);
   sendSplash("7");
   frames();
   EXPECT_EQ("Hold the bridge|Civilian;", std::string(Con::getVariable("$splashes")));
   EXPECT_STREQ("0", Con::getVariable("$ran")) << "nothing received runs as script";
}

// A client without a match shows nothing and stays connected.
TEST_F(ActionPointSplash, NoMatchShowsNothing)
{
   ServerCoupling::getInstance()->setMatch(nullptr);
   sendSplash("7");
   frames();
   EXPECT_STREQ("", Con::getVariable("$splashes"));
   EXPECT_TRUE(client && host);
}

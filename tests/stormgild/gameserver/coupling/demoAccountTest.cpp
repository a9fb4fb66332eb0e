// The stand-in game server's demonstration account (gameserver.py
// --account), which `./run.sh` starts: any user name and password logs in,
// and the account's records, army and both world maps reach the connection
// controller whole, as the screens after the login will read them. Its
// event line names the user and withholds the login's bytes.
#include "../couplingTestSupport.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace couplingTest;

namespace
{
class DemoAccountTest : public CouplingTest
{
protected:
   std::vector<std::string> standInOptions() const override { return {"--account"}; }

   // True once the login's answers have all been handled.
   static bool accountArrived()
   {
      std::shared_ptr<ArmyHq::ArmyHq> army = coupling()->getArmyHq();
      const std::shared_ptr<PatriaMap>& island = coupling()->getPatriaMap();
      BattleMap* world = coupling()->getBattleMap();
      return army && !army->getUnits().empty() && island && island->getCurrentZone() &&
             world && world->getCurrentZone();
   }
};
} // namespace

TEST_F(DemoAccountTest, AnyLoginIsLetInToAnAccountWithHomeIslandArmyAndMaps)
{
   const std::string login = connectAndLogin();
   EXPECT_EQ(0u, login.rfind("FRAME 1 login user=ada (", 0)) << login;
   // The password's bytes ("s3cret!" in hex) are not written down.
   EXPECT_EQ(std::string::npos, login.find("73336372657421")) << login;
   ASSERT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   EXPECT_TRUE(hasCall("onLoginOk(0)"));
   ASSERT_TRUE(pumpUntil(accountArrived));

   EXPECT_EQ(1200, coupling()->getRating());

   std::shared_ptr<ArmyHq::ArmyHq> army = coupling()->getArmyHq();
   std::vector<std::string> units;
   for (const auto& unit : army->getUnits())
      units.push_back(unit->getName());
   EXPECT_EQ((std::vector<std::string>{"Pikemen", "Archers"}), units);
   ASSERT_NE(nullptr, army->getThaumarch());
   EXPECT_EQ(40, army->getSoulShards());
   EXPECT_EQ(25, army->getWood());
   EXPECT_EQ(500, army->getTrainFunds());
   EXPECT_EQ(1u, army->getMarket().size());
   EXPECT_EQ(12, army->getStockpile()->getPositionCount());

   const std::shared_ptr<PatriaMap>& island = coupling()->getPatriaMap();
   EXPECT_EQ(1, island->getCurrentZone()->id);
   EXPECT_EQ("Home Isle", island->getCurrentZone()->name);
   EXPECT_EQ(6u, island->getCurrentZone()->territories.size());
   EXPECT_FALSE(island->getCurrentZone()->findTerritory(3)->isEnabled);
   EXPECT_EQ(2u, island->getCurrentZone()->specialMissions.size());

   BattleMap* world = coupling()->getBattleMap();
   EXPECT_EQ(1, world->getCurrentZone()->id);
   EXPECT_EQ(6u, world->getCurrentZone()->territories.size());
   EXPECT_EQ(GameServer::Claimed, world->getCurrentZone()->findTerritory(2)->status);
   EXPECT_EQ(5, world->getCurrentZone()->findTerritory(2)->ownerConvergence);
   EXPECT_EQ(GameServer::Contested, world->getCurrentZone()->findTerritory(3)->status);
   EXPECT_EQ(ColorI(40, 70, 230, 255), world->findConvergence(5).colour);
   ASSERT_NE(nullptr, world->findUser(world->getLocalUserId()));
   EXPECT_EQ("ada", world->findUser(world->getLocalUserId())->name);
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

// A registered account has no home island yet: its first login is asked to
// make one, the login carrying the choice is let in with the chosen race.
TEST_F(DemoAccountTest, RegisteredAccountMakesItsHomeIslandFirst)
{
   auto request = std::make_shared<AccountRegistrationRequest>();
   request->userName = "Newcomer";
   request->password = request->repeatedPassword = "pa55word";
   ASSERT_TRUE(coupling()->sendAccountRegistration(request));
   EXPECT_EQ(0u, server->waitFor("FRAME 39 ", pump).rfind("FRAME 39 registration user=Newcomer (", 0));
   ASSERT_TRUE(pumpUntil([] { return hasCall("showAccountResult(0|0|0)"); }));

   coupling()->login("Newcomer", "pa55word", 28123);
   ASSERT_TRUE(pumpUntil([] { return hasCall("openCreatePatria(|Newcomer|pa55word)"); }));
   EXPECT_NE(ServerCoupling::LoggedIn, coupling()->getState());

   coupling()->connectWithCreatePatriaRequest(std::make_shared<CreatePatriaRequest>(2, false));
   ASSERT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   ASSERT_TRUE(pumpUntil(accountArrived));
   BattleMap* world = coupling()->getBattleMap();
   EXPECT_EQ("Newcomer", world->findUser(world->getLocalUserId())->name);
}

// Canned replies given for a type take the account's place.
TEST_F(DemoAccountTest, CannedRepliesComeFirst)
{
   server->command("on 1 send login_response result=1");
   ASSERT_NE("", connectAndLogin());
   ASSERT_TRUE(pumpUntil([] { return !calls().empty() && calls().back() != "sendLoginRequest()"; }));
   EXPECT_EQ("showMessageBox(Login failed|Incorrect username or password)", calls().back());
   pumpFor(200);
   EXPECT_EQ(nullptr, coupling()->getBattleMap());
   EXPECT_NE(ServerCoupling::LoggedIn, coupling()->getState());
}

// The lobby asks for the world map again once it shows: the map sent again
// replaces the client's, and the convergence the login brought comes with
// it (the convergence page reads it).
TEST_F(DemoAccountTest, MapAskedForAgainKeepsTheConvergence)
{
   ASSERT_NE("", connectAndLogin());
   ASSERT_TRUE(pumpUntil(accountArrived));
   ASSERT_TRUE(pumpUntil([] { return coupling()->getBattleMap()->getMembershipNotification() != nullptr; }));
   SimObjectPtr<BattleMap> first = coupling()->getBattleMap();
   coupling()->sendBattleMapMessage(BattleMapMessage(BattleMapMessage::RequestMap));
   ASSERT_TRUE(pumpUntil([&] {
      BattleMap* map = coupling()->getBattleMap();
      return map && map != first.getObject() && map->getCurrentZone();
   }));
   EXPECT_TRUE(pumpUntil([] { return coupling()->getBattleMap()->getMembershipNotification() != nullptr; }))
      << "the map sent again came without the convergence";
}

// A peer that connects and says nothing (no TLS handshake) holds up no
// login after it.
TEST_F(DemoAccountTest, AnIdlePeerOnThePortDoesNotHoldUpALogin)
{
   const int idle = socket(AF_INET, SOCK_STREAM, 0);
   ASSERT_GE(idle, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_port = htons(server->tcpPort());
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   ASSERT_EQ(0, ::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
   const std::string login = connectAndLogin();
   EXPECT_EQ(0u, login.rfind("FRAME 1 login user=ada (", 0)) << login;
   EXPECT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   close(idle);
}

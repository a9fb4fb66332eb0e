// The UDP side of a battle's set-up against the stand-in game server: the
// relay and hole-punching datagrams as its UDP sockets see them (sent from
// the engine's own UDP port), the hole-punching time-outs, the firewall check
// counting only the game server's datagrams (one report per check, the
// latest), and the game's net interface dropping a battle connection stuck
// in its challenge while hole punching may still help.
#include "../couplingTestSupport.h"

#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/wire/netInterface.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace couplingTest;

namespace
{
class BattleConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(BattleConnection);
   void onConnectRequestTimedOut() override { note("onConnectRequestTimedOut()"); }
};
IMPLEMENT_CONOBJECT(BattleConnection);

// One datagram to the engine's port from a socket bound to source.
void sendFrom(const char* source, U16 port, const std::vector<U8>& bytes)
{
   int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   ::inet_pton(AF_INET, source, &address.sin_addr);
   ASSERT_EQ(0, ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
   ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
   address.sin_port = htons(port);
   ASSERT_EQ(ssize_t(bytes.size()), ::sendto(handle, bytes.data(), bytes.size(), 0,
                                             reinterpret_cast<sockaddr*>(&address),
                                             sizeof(address)));
   ::close(handle);
}

class RelayTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      ASSERT_TRUE(Net::openPort(0));
      ownPort = Net::getOwnPort();
      Con::setIntVariable("$ServerCoupling::Port", ownPort);
   }
   void TearDown() override
   {
      CouplingTest::TearDown();
      Net::closePort();
   }

   // A second UDP socket of the stand-in; its port.
   std::string openUdp()
   {
      std::string answer = server->command("udp-open");
      return answer.size() > 3 ? answer.substr(3) : "0";
   }
   // "UDP <port> 127.0.0.1:<our port> <hex>": a datagram from our UDP port.
   std::string datagram(const std::string& port, const std::string& hex) const
   {
      return "UDP " + port + " 127.0.0.1:" + std::to_string(ownPort) + " " + hex;
   }
   size_t countEvents(const std::string& prefix)
   {
      std::deque<std::string> events = server->drainEvents();
      return size_t(std::count_if(events.begin(), events.end(), [&](const std::string& event) {
         return event.rfind(prefix, 0) == 0;
      }));
   }
   bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
   // Sends a marker datagram from our UDP port to the stand-in's port and
   // waits for it (the main thread stands still): every datagram our port
   // sent there before has been reported by then, however slowly the
   // stand-in ran. The marker's event is taken.
   void markUdp(const std::string& port)
   {
      static U32 marker = 0x7e570000;
      ++marker;
      const U8 bytes[] = {U8(marker >> 24), U8(marker >> 16), U8(marker >> 8), U8(marker)};
      NetAddress address;
      ASSERT_TRUE(Net::parseAddress(("IP:127.0.0.1:" + port).c_str(), &address));
      ASSERT_EQ(Net::NoError, Net::sendto(address, bytes, sizeof(bytes)));
      char hex[9];
      std::snprintf(hex, sizeof(hex), "%08x", marker);
      ASSERT_NE("", server->waitFor(datagram(port, hex))) << "the marker did not come";
   }
   // Pumps until the simulation's clock reaches time.
   static void pumpUntilTime(SimTime time)
   {
      while (Sim::getCurrentTime() < time)
         pump();
   }

   Thaumarchs::NetInterface netInterface;
   PacketForwarder game;
   U16 ownPort = 0;
};
} // namespace

// Init datagrams 200 ms after the relay's init and then every 500 ms; the
// connect instruction after the third stops them and connects through it.
// The main loop stands still while a message is on its way, so that the
// datagrams go by its time alone, however slowly the messages travel.
TEST_F(RelayTest, RelayDatagramsStopAtTheConnectInstruction)
{
   logIn();
   makeMatch(2);
   std::string relay = openUdp();
   server->command("send proxy kind=1 port=" + relay + " code=42");
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() > 0; }));
   ASSERT_TRUE(pumpUntil([&] { return logHas("onProxyInit()"); }));
   // The init was handled within the last step: the third datagram is due
   // by 1200 ms from now, the fourth not before 1690 ms.
   const SimTime initialised = Sim::getCurrentTime();
   pumpUntilTime(initialised + 1250);
   for (int i = 0; i < 3; ++i)
      ASSERT_EQ(datagram(relay, "0000002a"), server->waitFor("UDP " + relay)) << i;
   server->command("send proxy kind=2 port=" + relay);
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() > 0; }));
   ASSERT_TRUE(pumpUntil([&] { return logHas("connectToMatch("); }));
   ASSERT_LT(Sim::getCurrentTime(), initialised + 1690) << "the connect came after the fourth";
   pumpFor(3000);
   markUdp(relay);
   EXPECT_EQ(0u, countEvents("UDP " + relay));
   EXPECT_EQ("onProxyInit() connectToMatch(127.0.0.1:" + relay + "|1) ", log());
}

// The init code asks the hole-punching service (the stand-in's first UDP
// port); the peer's address then gets 7 packets, after which a client that
// does not host connects to it. A second peer message changes nothing (the
// requests go on, 5 s apart, up to five).
TEST_F(RelayTest, HolePunchingRequestThenPacketsThenConnect)
{
   logIn();
   makeMatch(2);
   std::string service = std::to_string(server->udpPort());
   std::string peer = openUdp();
   server->command("send hole_punch_init code=7");
   EXPECT_EQ(datagram(service, "00000003" "616461" "00000007"),
             server->waitFor("UDP " + service, pump));
   server->command("send hole_punch host=127.0.0.1 port=" + peer);
   for (int i = 0; i < 7; ++i)
      ASSERT_EQ(datagram(peer, "01000000"), server->waitFor("UDP " + peer, pump)) << i;
   ASSERT_TRUE(pumpUntil([&] { return logHas("connectToMatch("); }));
   server->command("send hole_punch host=127.0.0.1 port=" + peer);
   pumpFor(4000);
   markUdp(peer);
   EXPECT_EQ(0u, countEvents("UDP " + peer));
   std::string connected = "connectToMatch(127.0.0.1:" + peer + "|) ";
   EXPECT_EQ(0u, log().rfind("onHolePunchingRequest() " + connected, 0)) << log();
   EXPECT_EQ(log().find(connected), log().rfind(connected)) << log();
}

// The host asks five times, 5 s apart, and never gives up on its own; a
// client that does not host gives up 30 s after its last request and
// connects to the host directly; the next failure tells the server.
TEST_F(RelayTest, HolePunchingTimeOuts)
{
   const struct
   {
      U16 host;
      std::string scripts;
   } cases[] = {
      {2, "onHolePunchingFailed() connectToMatch(127.0.0.1:30000|) "},
      {1, ""}, // last: its extra request is not waited for
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.host);
      logIn();
      makeMatch(c.host);
      std::string service = std::to_string(server->udpPort());
      server->command("send hole_punch_init code=9");
      const std::string request = datagram(service, "00000003" "616461" "00000009");
      ASSERT_EQ(request, server->waitFor("UDP " + service, pump));
      pumpFor(22000);
      markUdp(service);
      EXPECT_EQ(4u, countEvents(request));
      Con::setVariable("$log", "");
      testTicks() += 30000;
      pumpFor(1000);
      EXPECT_EQ(c.scripts, log());
      EXPECT_EQ(c.host == 2, coupling()->requestHolePunching(0) == false);
      EXPECT_EQ(c.host == 2, serverGot("FRAME 13 ")) << "the server heard of the failure";
      coupling()->close();
   }
}

// A service address that cannot be used is a failed hole punching.
TEST_F(RelayTest, UnusableHolePunchingServiceTakesTheFailedPath)
{
   logIn();
   makeMatch(2);
   Con::setVariable("$Pref::MatchServer::HPPort", "0");
   server->command("send hole_punch_init code=5");
   ASSERT_TRUE(pumpUntil([&] { return logHas("connectToMatch("); }));
   EXPECT_EQ("onHolePunchingRequest() onHolePunchingFailed() connectToMatch(127.0.0.1:30000|) ",
             log());
   markUdp(std::to_string(server->udpPort()));
   EXPECT_EQ(0u, countEvents("UDP "));
}

// The check counts the game server's datagrams from any of its ports and
// nothing from another address or with another byte, and reports after 10 s.
TEST_F(RelayTest, FirewallCheckCountsOnlyTheGameServersDatagrams)
{
   std::string other = openUdp();
   server->command("on 30 udp-client count=3 ; udp-client count=1 from=" + other +
                   " ; udp-client count=2 hex=5001 ; say SENT");
   logIn(); // the check starts as the login is accepted
   const SimTime started = Sim::getCurrentTime();
   // The check's time stands still until every datagram is on its way.
   ASSERT_NE("", server->waitFor("FRAME 30 "));
   ASSERT_NE("", server->waitFor("SENT"));
   sendFrom("127.0.0.2", ownPort, {80, 0});
   sendFrom("127.0.0.2", ownPort, {80, 0});
   pumpUntilTime(started + 9000);
   EXPECT_FALSE(serverGot("FRAME 31 ")) << "reported before the check's end";
   EXPECT_EQ("FRAME 31 00000004", server->waitFor("FRAME 31 ", pump));
}

// A login again while the check runs starts it anew: the first check ends
// without a report, the second reports once, 10 s after it started.
TEST_F(RelayTest, ALoginDuringTheFirewallCheckStartsItAnew)
{
   logIn();
   ASSERT_NE("", server->waitFor("FRAME 30 "));
   pumpFor(5000);
   coupling()->close();
   logIn();
   const SimTime started = Sim::getCurrentTime();
   ASSERT_NE("", server->waitFor("FRAME 30 "));
   pumpUntilTime(started + 9000); // past the first check's end
   EXPECT_FALSE(serverGot("FRAME 31 ")) << "a report before the second check's end";
   EXPECT_EQ("FRAME 31 00000000", server->waitFor("FRAME 31 ", pump));
   pumpFor(2000);
   EXPECT_FALSE(serverGot("FRAME 31 ")) << "a second report";
}

// A battle connection whose five challenges went unanswered: dropped without
// a time-out report while hole punching may still help, and the service is
// asked again; reported as usual otherwise.
TEST_F(RelayTest, UnansweredChallengeWhileHolePunchingIsPending)
{
   logIn();
   std::string service = std::to_string(server->udpPort());
   std::string host = openUdp();
   for (bool pending : {true, false})
   {
      SCOPED_TRACE(pending);
      coupling()->setMatch(nullptr);
      if (pending)
         makeMatch(2);
      calls().clear();
      auto* connection = new BattleConnection;
      ASSERT_TRUE(connection->registerObject());
      NetAddress address;
      ASSERT_TRUE(Net::parseAddress(("IP:127.0.0.1:" + host).c_str(), &address));
      connection->setNetAddress(address);
      netInterface.startConnection(connection);
      SimObjectPtr<BattleConnection> watched = connection;
      for (U32 ms = 0; ms < 20000 && watched; ms += 100)
      {
         Platform::advanceTime(100);
         netInterface.processConnections();
         pump();
      }
      EXPECT_TRUE(watched.isNull());
      EXPECT_EQ(pending ? std::vector<std::string>{}
                        : std::vector<std::string>{"onConnectRequestTimedOut()"},
                calls());
      if (!pending)
         markUdp(service);
      EXPECT_EQ(pending ? datagram(service, "00000003" "616461" "00000000") : "",
                server->waitFor("UDP " + service, pending ? pump : nullptr, pending ? 30000 : 0));
   }
}

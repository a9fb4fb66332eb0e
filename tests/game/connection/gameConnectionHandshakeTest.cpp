// The game connection's handshake over loopback UDP: a forked process hosts,
// this one connects with the request each case chooses, and the client's
// script callbacks tell how it ended: "onConnectRequestRejected" with the
// host's reason, or the host's "onConnect", which drops the client with a
// reason naming the arguments it received.
#include "gameConnectionSupport.h"

#include "../../consoleTestSupport.h"
#include "../../netPump.h"
#include "platform/platformNet.h"

#include <gtest/gtest.h>

namespace
{
// Both callbacks write the global $result, and the first word tells which one ran. The test polls
// that variable, so any ending that reaches neither callback leaves it empty and the wait goes on.
const char* kClientScript =
   "function RequestConnection::onConnectRequestRejected(%this, %reason)"
   "{ $result = \"rejected \" @ %reason; }"
   "function RequestConnection::onConnectionDropped(%this, %reason)"
   "{ $result = \"dropped \" @ %reason; }";

// The host refuses a first argument "refuse" and drops an accepted client
// with "onConnect <first> <last of 16>" once its handshake ends.
std::string hostScript(const std::string& password)
{
   // The password is pasted into script source, so it must hold no quote or backslash. onConnect
   // only records the connection and the reason; runHost's loop does the deleting afterwards.
   // Arguments the client did not send print as nothing, so one argument "x" gives "onConnect x "
   // with a trailing space.
   return "$Pref::Server::Password = \"" + password + "\";"
          "function RequestConnection::onConnectRequest(%this, %address, %a0)"
          "{ if (%a0 $= \"refuse\") return \"Server full\"; return \"\"; }"
          "function RequestConnection::onConnect(%this, %a0, %a1, %a2, %a3, %a4, %a5, %a6, %a7,"
          "   %a8, %a9, %a10, %a11, %a12, %a13, %a14, %a15)"
          "{ $dropClient = %this; $dropReason = \"onConnect \" @ %a0 @ \" \" @ %a15; }";
}

// Numbered from zero: args(16) ends in "a15", which the host's script echoes as its last
// parameter.
std::vector<std::string> args(U32 count)
{
   std::vector<std::string> list;
   for (U32 i = 0; i < count; ++i)
      list.push_back("a" + std::to_string(i));
   return list;
}

class GameConnectionHandshake : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      Con::setVariable("Pref::Net::BindAddress", "");
   }
   static void TearDownTestSuite()
   {
      Net::shutdown();
      stopConsoleAndSimulation();
   }
};

TEST_F(GameConnectionHandshake, EachRequestEndsInItsReasonOrReachesOnConnect)
{
   struct Case
   {
      const char* name;
      std::string hostPassword;
      RequestConnection::Request request;
      std::string result;
   };
   // Starts from the defaults of Request, so a case states only the fields in which it differs.
   auto request = [](auto change) {
      RequestConnection::Request r;
      change(r);
      return r;
   };
   // The version cases move a range around 12: 11 to 11 lies below it, 13 to 13 above, and 12 to
   // 13 still includes it. The password cases differ from the host's in letter case or by one
   // added character.
   const std::vector<Case> cases = {
      {"17 arguments", "", request([](auto& r) { r.args = args(17); }),
       "rejected CR_INVALID_ARGS"},
      {"16 arguments", "", request([](auto& r) { r.args = args(16); }), "dropped onConnect a0 a15"},
      {"versions 11 to 11", "", request([](auto& r) { r.version = r.lowest = 11; }),
       "rejected CHR_PROTOCOL_LESS"},
      {"versions 13 to 13", "", request([](auto& r) { r.version = r.lowest = 13; }),
       "rejected CHR_PROTOCOL_GREATER"},
      {"versions 12 to 13", "", request([](auto& r) { r.version = 13; r.args = {"x"}; }),
       "dropped onConnect x "},
      {"another game", "", request([](auto& r) { r.game = "thaumarchs"; }), "rejected CHR_GAME"},
      {"wrong password", "Secret", request([](auto& r) { r.password = "secret"; }),
       "rejected CHR_PASSWORD"},
      {"longer password", "Secret", request([](auto& r) { r.password = "Secret1"; }),
       "rejected CHR_PASSWORD"},
      {"right password", "Secret",
       request([](auto& r) { r.password = "Secret"; r.args = {"in"}; }), "dropped onConnect in "},
      {"empty host password", "", request([](auto& r) { r.password = "anything"; r.args = {"y"}; }),
       "dropped onConnect y "},
      {"script refusal", "", request([](auto& r) { r.args = {"refuse"}; }), "rejected Server full"},
   };

   Con::evaluate(kClientScript);
   // Declared before the forwarder, which keeps a reference to it.
   NetInterface client;
   PacketForwarder game(client);
   ASSERT_TRUE(Net::openPort(0));
   for (const Case& c : cases)
   {
      // The constructor blocks until the child has run its script and reported its port, so the
      // host is listening before the client starts.
      ForkedHost host(hostScript(c.hostPassword));
      ASSERT_NE(0, host.port()) << c.name;
      // A result left from the previous case would end the wait below at once.
      Con::setVariable("result", "");
      // Static, and read when the request is written, so it must be set before the connection
      // starts.
      RequestConnection::request = c.request;
      auto* connection = new RequestConnection;
      ASSERT_TRUE(connection->registerObject());
      connection->setNetAddress(loopbackAddress(host.port()));
      client.startConnection(connection);
      SimObjectPtr<RequestConnection> alive(connection);
      // EXPECT, not ASSERT, so that a failed wait still reaches the cleanup below.
      EXPECT_TRUE(pumpUntil([&client] {
         client.processConnections();
         return *Con::getVariable("result") != 0;
      })) << c.name;
      EXPECT_EQ(c.result, Con::getVariable("result")) << c.name;
      // A rejected or dropped connection may already be gone; the pointer is then null.
      if (alive)
         alive->deleteObject();
   }
}
} // namespace

// The battle connection: binding a connect request to a match player with
// its refusals, the team kept on both ends of a local pair, the lost-peer
// reports to the game server (read as frames from the controller's socket)
// and the bytes of the connect request's player id and the team event
// against tests/fixtures/stormgild/battle/makeBattleFixtures.py.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "core/bitStream.h"
#include "socketPair.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Thaumarchs::GameServer;

namespace
{
using Bytes = std::vector<U8>;

// Discards the script's return value, so a test that needs a result assigns it to $result in the
// script text and reads it back with Con::getIntVariable.
void eval(const std::string& text)
{
   Con::evaluate(text.c_str());
}

// A missing file marks the test as failed but does not stop it: the caller goes on with an empty
// result.
Bytes fixture(const char* name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/stormgild/battle/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The default port is the one useMatch gives both players, so a test passes a port only when it
// wants a different one.
NetAddress ipAddress(U8 a, U8 b, U8 c, U8 d, U16 port = 28000)
{
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {a, b, c, d};
   std::memcpy(address.netNum, ip, 4);
   address.port = port;
   return address;
}

// A PeerTimeout match-state frame: magic 33, type 23, body length 4, part 23.
const Bytes kPeerTimeoutFrame = {0x00, 0x21, 0x17, 0, 0, 0, 4, 0, 0, 0, 0x17};

// Counts matches by raw byte search, without splitting sent into frames. Each match is skipped
// whole before the search goes on, so 22 bytes holding two 11-byte frames give 2. frame must not
// be empty: the search would then match without advancing and never end.
size_t countFrames(const Bytes& sent, const Bytes& frame)
{
   size_t count = 0;
   for (auto at = sent.begin();
        (at = std::search(at, sent.end(), frame.begin(), frame.end())) != sent.end();
        at += frame.size())
      ++count;
   return count;
}

// The console and the simulation live for the whole suite, while the match, the socket pair and
// the ServerCoupling are set up again for each test. Console variables therefore carry over from
// test to test unless SetUp resets them.
class ThaumarchsConnectionTest : public testing::Test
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
      // The relay tests change this variable, and a leftover address would let a peer from there
      // claim a player.
      Con::setVariable("$Pref::MatchServer::IP", "");
      // Stands in for the game's script function and records its argument, so that a test can see
      // which gnosis a binding passed on.
      eval("function setGnosis(%g) { $gnosis = %g; }");
      Con::setVariable("$gnosis", "");
      useMatch(new Match);
      // The coupling takes over the client's end, which leaves mServer.client null. mServer keeps
      // the peer's end, where the reports are read.
      ServerCoupling::getInstance()->attachSocket(
          std::shared_ptr<Socket>(std::move(mServer.client)));
   }
   void TearDown() override
   {
      // mMade holds SimObjectPtrs, which turn null when their object is deleted, so connections a
      // test has already deleted are skipped.
      for (SimObjectPtr<ThaumarchsConnection>& connection : mMade)
         if (connection)
         {
            // Removing a connection after combat resolution sends no PeerTimeout, so the cleanup
            // stays silent.
            connection->enterCombatResolution();
            connection->deleteObject();
         }
      // Comes after the connections, because their removal can still report through the coupling.
      ServerCoupling::destroyInstance();
   }

   // Players 1 (the local one, hosting) at 127.0.0.1 and 2 at 127.0.0.2 (or
   // 127.0.0.3 as its second address).
   void useMatch(Match* match)
   {
      // A failed assertion returns from useMatch only; the calling test goes on without the new
      // match being set.
      ASSERT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      match->addPlayer(1).mAddress = SocketAddress{{127, 0, 0, 1}, 28000};
      MatchPlayer& second = match->addPlayer(2);
      second.mAddress = SocketAddress{{127, 0, 0, 2}, 28000};
      second.mSecondAddress = SocketAddress{{127, 0, 0, 3}, 28000};
      match->setHostPlayer(1);
      ServerCoupling::getInstance()->setMatch(match);
   }

   // Registers the connection and notes it in mMade, so a test may delete it early or leave that
   // to TearDown.
   ThaumarchsConnection* make()
   {
      auto* connection = new ThaumarchsConnection;
      EXPECT_TRUE(connection->registerObject());
      mMade.emplace_back(connection);
      return connection;
   }
   // A host's connection object for a peer at address, not yet bound.
   ThaumarchsConnection* peerAt(const NetAddress& address)
   {
      ThaumarchsConnection* connection = make();
      // Marks the connection as a remote peer. The host's own client carries LocalConnection
      // instead, and the two are bound by different rules.
      connection->setTypeFlag(NetConnection::NetworkConnection);
      connection->setNetAddress(address);
      return connection;
   }
   // Reads a connect request claiming playerId; on acceptance the
   // connection is established as the network layer does it (it joins
   // "ClientGroup"). The refusal text, "" when accepted.
   std::string claim(ThaumarchsConnection* connection, U32 playerId)
   {
      U8 buffer[1024] = {};
      BitStream stream(buffer, sizeof(buffer));
      // Serves only to write the request and is never registered.
      ThaumarchsConnection writer;
      // The qualified call writes the game connection's part alone. ThaumarchsConnection's own
      // version would append the match's local player id, and then the test could not claim an id
      // of its choice.
      writer.GameConnection::writeConnectRequest(&stream);
      stream.write(playerId);
      // Writing and reading share one stream, so it goes back to the first bit before the request
      // is read.
      stream.setCurPos(0);
      const char* reason = nullptr;
      // A refusal that sets no reason returns "(no reason)", because an empty text would look like
      // an acceptance.
      if (!connection->readConnectRequest(&stream, &reason))
         return reason ? reason : "(no reason)";
      connection->onConnectionEstablished(false);
      connection->setEstablished();
      return "";
   }
   // The reports sent since the last call. The controller's send queue
   // writes what is left from the main thread's step, and the pair's end
   // holds whatever was written at once: nothing more can come later.
   size_t peerTimeoutsSent()
   {
      ServerCoupling::getInstance()->poll();
      return countFrames(mServer.drain(), kPeerTimeoutFrame);
   }

   SocketPair mServer;
   std::vector<SimObjectPtr<ThaumarchsConnection>> mMade;
};

TEST_F(ThaumarchsConnectionTest, ConnectRequestsBindOnlyAPlayerOfTheMatchFromItsAddress)
{
   // This connection must stay alive through the cases below: the one claiming player 2 again
   // depends on the player being taken.
   ThaumarchsConnection* bound = peerAt(ipAddress(127, 0, 0, 2));
   EXPECT_EQ(-1, bound->getPlayerId()) << "never bound";
   EXPECT_EQ("", claim(bound, 2));
   EXPECT_EQ(2, bound->getPlayerId());
   EXPECT_EQ(2, bound->getMatchPlayer()->mId);
   EXPECT_EQ(bound, ThaumarchsConnection::findByPlayerId(2));

   struct Case
   {
      const char* name;
      NetAddress from;
      U32 playerId;
      const char* relay;
      bool accepted;
   };
   const Case cases[] = {
       {"a player the match does not have", ipAddress(127, 0, 0, 2), 7, "", false},
       {"player 0 (the local player's alias)", ipAddress(127, 0, 0, 1), 0, "", false},
       {"a player bound to a live connection", ipAddress(127, 0, 0, 2), 2, "", false},
       {"the host's own id from a remote peer", ipAddress(127, 0, 0, 1), 1, "", false},
       {"an id beyond 16 bits naming player 2", ipAddress(127, 0, 0, 2), 0x10002, "", false},
   };
   for (const Case& c : cases)
   {
      Con::setVariable("$Pref::MatchServer::IP", c.relay);
      ThaumarchsConnection* connection = peerAt(c.from);
      // Created after the connection and anew for each case, so the single error expected below
      // comes from this claim.
      ConsoleCapture capture;
      EXPECT_EQ(c.accepted ? "" : ThaumarchsConnection::InvalidPlayerReason,
                claim(connection, c.playerId))
          << c.name;
      EXPECT_EQ(-1, connection->getPlayerId()) << c.name;
      EXPECT_EQ(1u, capture.errors().size()) << c.name << ": the refusal is logged";
   }
   EXPECT_EQ(bound, ThaumarchsConnection::findByPlayerId(2)) << "the bound connection stays bound";
}

TEST_F(ThaumarchsConnectionTest, ADirectPeerMustComeFromThePlayersAddressOrTheRelay)
{
   struct Case
   {
      const char* name;
      NetAddress from;
      const char* relay;
      bool accepted;
   };
   const Case cases[] = {
       {"the player's first address", ipAddress(127, 0, 0, 2), "", true},
       {"the player's second address, another port", ipAddress(127, 0, 0, 3, 4000), "", true},
       {"someone else's address", ipAddress(127, 0, 0, 9), "", false},
       {"the game server's relay", ipAddress(127, 0, 0, 9), "127.0.0.9", true},
       {"not the relay", ipAddress(127, 0, 0, 8), "127.0.0.9", false},
   };
   for (const Case& c : cases)
   {
      Con::setVariable("$Pref::MatchServer::IP", c.relay);
      ThaumarchsConnection* connection = peerAt(c.from);
      EXPECT_EQ(c.accepted ? "" : ThaumarchsConnection::InvalidPlayerReason, claim(connection, 2))
          << c.name;
      EXPECT_EQ(c.accepted ? 2 : -1, connection->getPlayerId()) << c.name;
      // Keeps the removal on the next line from being reported as a lost peer.
      connection->enterCombatResolution();
      connection->deleteObject(); // frees player 2 for the next case
   }
}

TEST_F(ThaumarchsConnectionTest, WithoutAMatchOnlyTheHostsOwnClientJoinsAndStaysUnbound)
{
   ServerCoupling::getInstance()->setMatch(nullptr);
   ThaumarchsConnection* connection = peerAt(ipAddress(127, 0, 0, 2));
   EXPECT_EQ(ThaumarchsConnection::InvalidPlayerReason, claim(connection, 2));
   // The script function answers -1 when no connection is bound to the player.
   eval("$result = ThaumarchsConnection::getConnectionFromPlayerId(2);");
   EXPECT_EQ(-1, Con::getIntVariable("$result"));
   // A mission hosted without a match (the editor, a test mission).
   ThaumarchsConnection* local = make();
   // The local flag is what lets this claim through: the same id 0 is refused for a network peer.
   local->setTypeFlag(NetConnection::LocalConnection);
   EXPECT_EQ("", claim(local, 0));
   EXPECT_EQ(-1, local->getPlayerId());
   EXPECT_EQ(nullptr, local->getMatchPlayer());
}

TEST_F(ThaumarchsConnectionTest, ASinglePlayerMissionSetsThePlayersGnosis)
{
   auto* mission = new SinglePlayerMission;
   // Replaces the match from SetUp with the mission, which gets the same two players and
   // addresses.
   useMatch(mission);
   auto* patria = new Patria;
   ASSERT_TRUE(patria->registerObject());
   patria->mGnosis = 42;
   // Must be in place before the claim, since binding the player is what hands the gnosis to the
   // script.
   mission->getPlayer(2)->mPatria = patria;
   ThaumarchsConnection* connection = peerAt(ipAddress(127, 0, 0, 2));
   EXPECT_EQ("", claim(connection, 2));
   EXPECT_EQ("42", std::string(Con::getVariable("$gnosis")));
   // Scripts refer to objects by id, so the returned patria is compared as a number.
   eval("$result = " + std::string(connection->getIdString()) + ".getPatria();");
   EXPECT_EQ(S32(patria->getId()), Con::getIntVariable("$result"));
   eval("$result = ThaumarchsConnection::getConnectionFromPlayerId(2);");
   EXPECT_EQ(S32(connection->getId()), Con::getIntVariable("$result"));
}

// The host's local pair: the client's connection to the host and the
// connection object serving it, bound to the host player.
TEST_F(ThaumarchsConnectionTest, TheHostDecidesTeamsAndTheClientsEndFollows)
{
   ThaumarchsConnection* client = make();
   ASSERT_STREQ("", client->connectLocal());
   ThaumarchsConnection* host = ThaumarchsConnection::getBattleConnection();
   ASSERT_NE(nullptr, host);
   // connectLocal created this object, not make(), so it is added by hand for TearDown to delete.
   mMade.emplace_back(host);
   EXPECT_EQ(client, ThaumarchsConnection::getConnectionToServer());
   EXPECT_EQ(1, host->getPlayerId()) << "the local connection stands for the host";
   const std::string hostId = host->getIdString(), clientId = client->getIdString();

   eval(hostId + ".setTeam(3);");
   EXPECT_EQ(3, host->getTeam());
   // Forces a packet out at once instead of waiting for the next send, so the client's end has the
   // team when the next line reads it.
   host->checkPacketSend(true);
   EXPECT_EQ(3, client->getTeam());

   // The same team again posts nothing: the client's end keeps what it has.
   client->receiveTeam(5);
   // The two ends now differ on purpose, 3 on the host and 5 on the client. If the event were sent
   // again, the client would fall back to 3.
   eval(hostId + ".setTeam(3);");
   host->checkPacketSend(true);
   EXPECT_EQ(5, client->getTeam());

   // The client's end ignores scripts; a team that cannot travel is refused.
   eval(clientId + ".setTeam(9);");
   EXPECT_EQ(5, client->getTeam());
   ConsoleCapture capture;
   // A team travels in five bits, so 31 is the largest that fits and 32 the first that does not.
   // The host keeps its old team and logs one error.
   eval(hostId + ".setTeam(32);");
   EXPECT_EQ(3, host->getTeam());
   EXPECT_EQ(1u, capture.errors().size());
   eval("$result = " + hostId + ".getTeam();");
   EXPECT_EQ(3, Con::getIntVariable("$result"));
}

TEST_F(ThaumarchsConnectionTest, TeamEventAndConnectRequestBytes)
{
   // 3 is an ordinary team, and 31 sets all five bits of the event.
   for (S32 team : {3, 31})
   {
      U8 buffer[16] = {};
      BitStream stream(buffer, sizeof(buffer));
      SetTeamEvent(team).pack(nullptr, &stream);
      EXPECT_EQ(5, stream.getCurPos());
      const Bytes expected = fixture(("setTeam" + std::to_string(team) + ".bin").c_str());
      // The fixture's length decides how many bytes are compared. The buffer starts zeroed, so
      // bits the event does not write compare as zero.
      EXPECT_EQ(expected, Bytes(buffer, buffer + expected.size())) << team;
      stream.setCurPos(0);
      SetTeamEvent received;
      received.unpack(nullptr, &stream);
      EXPECT_EQ(team, received.getTeam());
   }

   // The client writes the match's local player id after the game
   // connection's part.
   ServerCoupling::getInstance()->getMatch()->mLocalPlayerId = 2;
   // The game connection's part is written twice, alone into base and followed by the id into
   // full. The length of the first tells at which bit the id starts in the second.
   U8 base[1024] = {}, full[1024] = {};
   BitStream gamePart(base, sizeof(base)), request(full, sizeof(full));
   ThaumarchsConnection writer;
   writer.GameConnection::writeConnectRequest(&gamePart);
   writer.writeConnectRequest(&request);
   const S32 start = gamePart.getCurPos();
   ASSERT_EQ(start + 32, request.getCurPos());
   Bytes id(4, 0);
   // The id need not start on a byte boundary, so it is moved bit by bit, lowest bit first. With
   // start at 13, bit 1 of the id is stream bit 14, which is mask 0x40 of byte 1, and it lands in
   // id[0] as 0x02.
   for (S32 bit = 0; bit < 32; ++bit)
      if (full[(start + bit) / 8] & (1u << ((start + bit) % 8)))
         id[bit / 8] |= U8(1u << (bit % 8));
   EXPECT_EQ(fixture("connectPlayerId2.bin"), id);
   // Compares whole bytes only. If start is 13, that is one byte: the remaining five bits share
   // their byte with the id, which base does not contain.
   EXPECT_EQ(0, std::memcmp(base, full, size_t(start / 8)))
       << "the game connection's part comes first";
}

// Which losses reach the game server as PeerTimeout, and what is logged.
TEST_F(ThaumarchsConnectionTest, LostPeersAreReportedUnlessTheBattleIsOver)
{
   enum Loss
   {
      TimedOut,
      Dropped,
      Removed
   };
   struct Case
   {
      const char* name;
      bool toServer;
      Loss loss;
      bool combatResolution;
      bool match;
      size_t reports;
      const char* line; // %d: the connection's id
   };
   // With a match, a timeout or a drop is reported even after the end. A plain removal is reported
   // only on the host's side and only before the end. Without a match nothing is sent.
   const Case cases[] = {
       {"host's client times out", false, TimedOut, false, true, 1, "Client %d timed out."},
       {"host's client times out after the end", false, TimedOut, true, true, 1,
        "Client %d timed out."},
       {"host's client drops", false, Dropped, false, true, 1, "Client %d disconnected."},
       {"host's client drops after the end", false, Dropped, true, true, 1,
        "Client %d disconnected."},
       {"host's client removed", false, Removed, false, true, 1, ""},
       {"host's client removed after the end", false, Removed, true, true, 0, ""},
       {"host's client times out without match", false, TimedOut, false, false, 0,
        "Client %d timed out."},
       {"host's client removed without match", false, Removed, false, false, 0, ""},
       {"connection to the host times out", true, TimedOut, false, true, 1,
        "Connection to server timed out"},
       {"connection to the host drops", true, Dropped, false, true, 1, ""},
       {"connection to the host removed", true, Removed, false, true, 0, ""},
   };
   // This handler would record any drop that reached the scripts; $dropped is checked once, after
   // all cases.
   eval("function ThaumarchsConnection::onDrop(%this, %reason) { $dropped = %this; }"
        "$dropped = \"\";");
   for (const Case& c : cases)
   {
      if (!c.match)
         ServerCoupling::getInstance()->setMatch(nullptr);
      // Established without a claim, so the connection has no player id; a loss is reported all
      // the same.
      ThaumarchsConnection* connection = peerAt(ipAddress(127, 0, 0, 2));
      connection->setEstablished();
      if (c.toServer)
         connection->setTypeFlag(NetConnection::ConnectionToServer);
      if (c.combatResolution)
         connection->enterCombatResolution();
      char line[128];
      // Formatted before the loss, because a removed connection can no longer be asked for its id.
      // Texts without %d simply ignore the extra argument.
      std::snprintf(line, sizeof(line), c.line, connection->getId());
      ConsoleCapture capture;
      if (c.loss == TimedOut)
         connection->onConnectionTimedOut();
      else if (c.loss == Dropped)
         connection->onConnectionDropped("Gone");
      else
         connection->deleteObject();
      EXPECT_EQ(c.reports, peerTimeoutsSent()) << c.name;
      const std::vector<std::string> printed = capture.at(Con::Normal);
      // An empty line means that the printed output is not checked for this case.
      if (*c.line)
         EXPECT_EQ(std::vector<std::string>{line}, printed) << c.name;
      if (c.loss == Dropped && !c.toServer)
         EXPECT_STREQ("Gone", connection->getDisconnectReason()) << c.name;
      if (c.loss == TimedOut && !c.toServer)
         EXPECT_STREQ("TimedOut", connection->getDisconnectReason()) << c.name;
      // The raw pointer does not turn null on deletion, so the check of c.loss is what prevents
      // deleting a removed connection twice.
      if (connection && c.loss != Removed)
      {
         connection->enterCombatResolution();
         connection->deleteObject();
      }
      // Empties the socket, so that the next case counts only its own reports.
      peerTimeoutsSent();
      if (!c.match)
         useMatch(new Match);
   }
   EXPECT_EQ("", std::string(Con::getVariable("$dropped")))
       << "no script hears of a dropped battle connection";

   // A refused request's connection goes without a report.
   ThaumarchsConnection* refused = peerAt(ipAddress(127, 0, 0, 2));
   EXPECT_EQ(ThaumarchsConnection::InvalidPlayerReason, claim(refused, 7));
   // Deleted without entering combat resolution first, so the missing report is due to the
   // refusal: an established client removed like this is reported.
   refused->deleteObject();
   EXPECT_EQ(0u, peerTimeoutsSent());
}

TEST_F(ThaumarchsConnectionTest, CombatResolutionIsLoggedPerRole)
{
   ThaumarchsConnection* client = make();
   ASSERT_STREQ("", client->connectLocal());
   ThaumarchsConnection* host = ThaumarchsConnection::getBattleConnection();
   mMade.emplace_back(host);
   ConsoleCapture capture;
   // One static call reaches both ends of the local pair.
   ThaumarchsConnection::enterCombatResolutionAll();
   EXPECT_TRUE(host->isInCombatResolution());
   EXPECT_TRUE(client->isInCombatResolution());
   eval("$result = " + std::string(client->getIdString()) + ".isInCombatResolution();");
   EXPECT_EQ(1, Con::getIntVariable("$result"));
   const std::vector<std::string> errors = capture.errors();
   // Looks for the server's line among all the errors, so further lines, such as one for the
   // client's role, do not matter.
   EXPECT_NE(errors.end(),
             std::find(errors.begin(), errors.end(),
                       "Server is in combat resolution and can be safely disconnected."));
   // The host's own connection was removed after the end: no report.
   host->deleteObject();
   EXPECT_EQ(0u, peerTimeoutsSent());
}

TEST_F(ThaumarchsConnectionTest, UnitsLeaveTheSetWhenDeleted)
{
   ThaumarchsConnection* connection = make();
   ASSERT_NE(nullptr, connection->getUnitSet());
   ASSERT_NE(nullptr, connection->getCollisionSet());
   // Turns null when the set is deleted, so the test can see the set's end without touching freed
   // memory.
   SimObjectPtr<SimSet> units(connection->getUnitSet());
   connection->deleteObject();
   EXPECT_FALSE(units) << "the sets go with the connection";
}
} // namespace

// The connect handshake between two net interfaces: challenge, cookie,
// connect, accept, keep-alive, every refusal, lost and forged packets, and
// time-outs in virtual time. Datagrams are checked against bytes laid out by
// hand from the handshake's format.
#include "handshakeSupport.h"
#include "netRecordingSupport.h"

#include "../../core/consoleCapture.h"
#include "console/sim.h"
#include "platform/platformNet.h"

#include <gtest/gtest.h>

namespace
{
class RefusingConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(RefusingConnection);
   bool readConnectRequest(BitStream*, const char** reason) override
   {
      *reason = "CHR_PROTOCOL";
      return false;
   }
};
IMPLEMENT_CONOBJECT(RefusingConnection);

// Claims a class table that differs from the host's.
class MismatchedConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(MismatchedConnection);
   void writeConnectRequest(BitStream* stream) override
   {
      stream->write(getNetClassGroup());
      stream->write(getClassCheckValue(getNetClassGroup()) ^ 1u);
   }
};
IMPLEMENT_CONOBJECT(MismatchedConnection);

class FailingAcceptConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(FailingAcceptConnection);
   bool readConnectAccept(BitStream*, const char** reason) override
   {
      *reason = "CHR_ACCEPT";
      return false;
   }
};
IMPLEMENT_CONOBJECT(FailingAcceptConnection);

// A console class that is no connection; counts its constructions.
class SpyObject : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(SpyObject);
   SpyObject() { ++constructed; }
   static inline S32 constructed = 0;
};
IMPLEMENT_CONOBJECT(SpyObject);

// The client's connection of that class, registered and connecting.
NetConnection* startClient(Wire& wire, const char* className = "TestConnection")
{
   auto* connection = dynamic_cast<NetConnection*>(AbstractClassRep::createByName(className));
   EXPECT_TRUE(connection && connection->registerObject());
   connection->setNetAddress(wire.hostAddress);
   wire.client.startConnection(connection);
   return connection;
}

NetConnection* hostConnection(Wire& wire)
{
   return NetConnection::lookup(wire.clientAddress);
}

// The first byte of every datagram sent: a handshake type, or -1 for a
// connection's packet.
std::vector<S32> packetTypes(const std::vector<Datagram>& datagrams)
{
   std::vector<S32> types;
   for (const Datagram& d : datagrams)
      types.push_back(d.bytes.empty() ? -2 : (d.bytes[0] & 1) ? -1 : d.bytes[0]);
   return types;
}

// A handshake datagram: type, sequence, extra words, then the string (if any)
// and more words written through a bit stream as the sender writes them.
std::vector<U8> handshakePacket(U8 type, U32 sequence, std::vector<U32> words = {},
                                const char* text = nullptr, std::vector<U32> after = {})
{
   U8 buffer[512] = {};
   BitStream stream(buffer, sizeof(buffer));
   stream.write(type);
   stream.write(sequence);
   for (U32 word : words)
      stream.write(word);
   if (text)
      stream.writeString(text);
   for (U32 word : after)
      stream.write(word);
   return std::vector<U8>(buffer, buffer + stream.getPosition());
}

Datagram toHost(const Wire& wire, std::vector<U8> bytes, U16 fromPort = 5001)
{
   return Datagram{loopbackAddress(fromPort), wire.hostAddress, std::move(bytes)};
}

// --- the whole handshake --------------------------------------------------------------------

TEST(NetHandshake, ChallengeCookieConnectAcceptThenKeepAlive)
{
   Wire wire;
   ConsoleCapture console;
   NetConnection* client = startClient(wire);
   wire.pump();

   ASSERT_EQ((std::vector<S32>{26, 30, 32, 36}), packetTypes(wire.sent));
   U32 sequence = client->getHandshakeSequence();
   // 26: the sequence after the type byte.
   std::vector<U8> challenge = {26};
   putU32(challenge, sequence);
   EXPECT_EQ(challenge, wire.sent[0].bytes);
   // 30: sequence and the host's cookie for the client's address.
   U32 cookie[4];
   wire.host.computeConnectCookie(wire.clientAddress, sequence, cookie);
   std::vector<U8> response = {30};
   for (U32 word : {sequence, cookie[0], cookie[1], cookie[2], cookie[3]})
      putU32(response, word);
   EXPECT_EQ(response, wire.sent[1].bytes);
   // 32: sequence, cookie, class name, class group and check value.
   EXPECT_EQ(handshakePacket(32, sequence, {cookie[0], cookie[1], cookie[2], cookie[3]},
                             "TestConnection",
                             {0, NetConnection::getClassCheckValue(0)}),
             wire.sent[2].bytes);
   // 36: sequence only.
   EXPECT_EQ(std::vector<U8>(challenge.begin() + 1, challenge.end()),
             std::vector<U8>(wire.sent[3].bytes.begin() + 1, wire.sent[3].bytes.end()));

   NetConnection* host = hostConnection(wire);
   ASSERT_NE(nullptr, host);
   EXPECT_STREQ("TestConnection", host->getClassName());
   EXPECT_TRUE(client->isConnectionEstablished());
   EXPECT_TRUE(client->isNetworkConnection() && client->isConnectionToServer());
   EXPECT_TRUE(host->isNetworkConnection() && !host->isConnectionToServer());
   EXPECT_EQ(sequence, client->getConnectSequence());
   EXPECT_EQ(sequence, host->getConnectSequence());
   EXPECT_TRUE(wire.client.getPendingConnections().empty());
   EXPECT_EQ((std::vector<std::string>{"host established host", "client established initiator"}),
             handshakeLog());

   // A minute of quiet: pings keep both ends alive.
   wire.sent.clear();
   wire.run(60000, 500);
   EXPECT_EQ(client, NetConnection::lookup(wire.hostAddress));
   EXPECT_EQ(host, hostConnection(wire));
   EXPECT_GE(wire.sent.size(), 20u);
   for (S32 type : packetTypes(wire.sent))
      EXPECT_EQ(-1, type);
   EXPECT_EQ(2u, handshakeLog().size());
}

// --- refusals -----------------------------------------------------------------------------------

TEST(NetHandshake, RefusedRequestsCarryTheirReason)
{
   const struct
   {
      const char* className;
      const char* reason;
   } cases[] = {
      {"RefusingConnection", "CHR_PROTOCOL"},
      {"MismatchedConnection", "CHR_INVALID"},
   };
   for (const auto& c : cases)
   {
      Wire wire;
      U32 id = startClient(wire, c.className)->getId();
      wire.pump();
      EXPECT_EQ((std::vector<S32>{26, 30, 32, 34}), packetTypes(wire.sent)) << c.className;
      EXPECT_EQ(std::vector<std::string>{std::string("client rejected ") + c.reason}, handshakeLog());
      EXPECT_EQ(nullptr, Sim::findObject(id));
      EXPECT_EQ(nullptr, hostConnection(wire));
      EXPECT_TRUE(wire.client.getPendingConnections().empty());
   }
}

TEST(NetHandshake, FailedAcceptDeletesTheInitiator)
{
   Wire wire;
   U32 id = startClient(wire, "FailingAcceptConnection")->getId();
   wire.pump();
   EXPECT_EQ((std::vector<std::string>{"host established host", "client accept failed CHR_ACCEPT"}),
             handshakeLog());
   EXPECT_EQ(nullptr, Sim::findObject(id));
   EXPECT_TRUE(wire.client.getPendingConnections().empty());
}

// Only a NetConnection class that accepts remote creation is ever built.
TEST(NetHandshake, RequestsForOtherClassesBuildNothing)
{
   for (const char* className : {"SpyObject", "NetConnection", "NoSuchClass", ""})
   {
      Wire wire;
      NetConnection* client = startClient(wire);
      wire.drop = [](const Datagram& d) { return d.bytes[0] == 32; };
      wire.pump();
      U32 sequence = client->getHandshakeSequence();
      const U32* cookie = client->getConnectCookie();
      wire.sent.clear();
      SpyObject::constructed = 0;
      wire.deliver(toHost(wire, handshakePacket(32, sequence,
                                                {cookie[0], cookie[1], cookie[2], cookie[3]},
                                                className, {0, NetConnection::getClassCheckValue(0)})));
      EXPECT_EQ(0, SpyObject::constructed) << className;
      EXPECT_EQ(nullptr, hostConnection(wire)) << className;
      EXPECT_TRUE(wire.sent.empty()) << className;
   }
}

TEST(NetHandshake, ClosedHostAnswersNothing)
{
   Wire wire;
   Con::executef(2, "allowConnections", "false"); // GNet is the host, made last
   EXPECT_FALSE(wire.host.doesAllowConnections());
   NetConnection* client = startClient(wire);
   wire.pump();
   EXPECT_EQ((std::vector<S32>{26}), packetTypes(wire.sent));

   // A connect request with a good cookie gets no answer either.
   U32 cookie[4];
   wire.host.computeConnectCookie(wire.clientAddress, client->getHandshakeSequence(), cookie);
   wire.deliver(toHost(wire, handshakePacket(32, client->getHandshakeSequence(),
                                             {cookie[0], cookie[1], cookie[2], cookie[3]},
                                             "TestConnection",
                                             {0, NetConnection::getClassCheckValue(0)})));
   EXPECT_EQ(1u, wire.sent.size());
   EXPECT_EQ(nullptr, hostConnection(wire));
   Con::executef(2, "allowConnections", "1");
   EXPECT_TRUE(wire.host.doesAllowConnections());
}

// --- lost and forged packets ------------------------------------------------------------------------

TEST(NetHandshake, LostAcceptIsAnsweredAgain)
{
   Wire wire;
   bool dropped = false;
   wire.drop = [&dropped](const Datagram& d) {
      bool first = d.bytes[0] == 36 && !dropped;
      dropped = dropped || first;
      return first;
   };
   NetConnection* client = startClient(wire);
   wire.pump();
   NetConnection* host = hostConnection(wire);
   ASSERT_NE(nullptr, host);
   EXPECT_FALSE(client->isConnectionEstablished());

   // The re-sent request finds the connection and gets the accept again.
   wire.run(5000, 100, [client] { return client->isConnectionEstablished(); });
   EXPECT_TRUE(client->isConnectionEstablished());
   EXPECT_EQ((std::vector<S32>{26, 30, 32, 36, 32, 36}), packetTypes(wire.sent));
   EXPECT_EQ(host, hostConnection(wire));
   EXPECT_EQ((std::vector<std::string>{"host established host", "client established initiator"}),
             handshakeLog());
}

TEST(NetHandshake, CookieSentFromAnotherPortIsIgnored)
{
   Wire wire;
   wire.drop = [](const Datagram& d) { return d.bytes[0] == 32; };
   NetConnection* client = startClient(wire);
   wire.pump();
   const U32* c = client->getConnectCookie();
   std::vector<U8> request =
      handshakePacket(32, client->getHandshakeSequence(), {c[0], c[1], c[2], c[3]},
                      "TestConnection", {0, NetConnection::getClassCheckValue(0)});
   wire.sent.clear();

   wire.deliver(toHost(wire, request, 5003));
   EXPECT_TRUE(wire.sent.empty());
   EXPECT_EQ(nullptr, NetConnection::lookup(loopbackAddress(5003)));
   EXPECT_TRUE(handshakeLog().empty());

   // The same bytes from the port the cookie was made for are accepted.
   wire.deliver(toHost(wire, request, 5001));
   EXPECT_NE(nullptr, hostConnection(wire));
   EXPECT_EQ((std::vector<S32>{36}), packetTypes(wire.sent));
}

TEST(NetHandshake, RequestWithHigherSequenceReplacesTheConnectionLowerIsIgnored)
{
   Wire wire;
   NetConnection* client = startClient(wire);
   wire.pump();
   NetConnection* host = hostConnection(wire);
   ASSERT_NE(nullptr, host);
   U32 sequence = client->getHandshakeSequence();
   auto requestWith = [&wire](U32 seq) {
      U32 cookie[4];
      wire.host.computeConnectCookie(wire.clientAddress, seq, cookie);
      return toHost(wire, handshakePacket(32, seq, {cookie[0], cookie[1], cookie[2], cookie[3]},
                                          "TestConnection",
                                          {0, NetConnection::getClassCheckValue(0)}));
   };
   if (sequence > 0)
   {
      wire.deliver(requestWith(sequence - 1));
      EXPECT_EQ(host, hostConnection(wire));
      EXPECT_EQ(sequence, hostConnection(wire)->getHandshakeSequence());
   }
   if (sequence < U32_MAX)
   {
      wire.deliver(requestWith(sequence + 1));
      ASSERT_NE(nullptr, hostConnection(wire));
      EXPECT_EQ(sequence + 1, hostConnection(wire)->getHandshakeSequence());
   }
}

TEST(NetHandshake, DisconnectNeedsTheConnectionsSequence)
{
   Wire wire;
   NetConnection* client = startClient(wire);
   wire.pump();
   NetConnection* host = hostConnection(wire);
   ASSERT_NE(nullptr, host);
   U32 clientId = client->getId();
   U32 sequence = client->getHandshakeSequence();

   wire.deliver(Datagram{wire.hostAddress, wire.clientAddress,
                         handshakePacket(38, sequence + 1, {}, "stale")});
   EXPECT_NE(nullptr, Sim::findObject(clientId));

   ConsoleCapture console;
   wire.host.sendDisconnectPacket(host, "Server shutting down");
   EXPECT_EQ(handshakePacket(38, sequence, {}, "Server shutting down"), wire.sent.back().bytes);
   EXPECT_EQ("Issuing Disconnect packet.", console.all().back().second);
   wire.pump();
   EXPECT_EQ(nullptr, Sim::findObject(clientId));
   EXPECT_EQ("client dropped Server shutting down", handshakeLog().back());
}

// Answers that match no pending connection in the right state change nothing.
TEST(NetHandshake, UnmatchedAnswersAreDropped)
{
   Wire wire;
   NetConnection* client = startClient(wire);
   wire.drop = [](const Datagram&) { return true; };
   wire.pump();
   U32 sequence = client->getHandshakeSequence();
   const std::vector<std::vector<U8>> answers = {
      handshakePacket(30, sequence + 1, {1, 2, 3, 4}),      // other sequence
      handshakePacket(36, sequence),                        // accept in state 1
      handshakePacket(34, sequence + 1, {}, "CHR_INVALID"), // other sequence
      handshakePacket(30, sequence, {1, 2}),                // short cookie
   };
   for (const std::vector<U8>& bytes : answers)
      wire.deliver(Datagram{wire.hostAddress, wire.clientAddress, bytes});
   EXPECT_EQ(U32(NetConnection::AwaitingChallengeResponse), client->getConnectionState());
   EXPECT_EQ(1u, wire.sent.size());
   EXPECT_TRUE(handshakeLog().empty());
   // A matching response from another port is not the host either.
   wire.deliver(Datagram{loopbackAddress(5003), wire.clientAddress,
                         handshakePacket(30, sequence, {1, 2, 3, 4})});
   EXPECT_EQ(U32(NetConnection::AwaitingChallengeResponse), client->getConnectionState());
}

TEST(NetHandshake, DeletedPendingConnectionLeavesThePendingList)
{
   Wire wire;
   NetConnection* client = startClient(wire);
   client->deleteObject();
   EXPECT_TRUE(wire.client.getPendingConnections().empty());
   wire.run(20000, 500); // no re-send from a deleted connection
   EXPECT_EQ((std::vector<S32>{26, 30}), packetTypes(wire.sent));
}

// --- time-outs --------------------------------------------------------------------------------------

TEST(NetHandshake, UnansweredHandshakeGivesUpAfterFiveSends)
{
   Wire wire;
   wire.drop = [](const Datagram&) { return true; };
   U32 id = startClient(wire)->getId();
   U32 elapsed = wire.run(60000, 100, [] { return !handshakeLog().empty(); });
   EXPECT_EQ(std::vector<std::string>{"client request timed out"}, handshakeLog());
   EXPECT_EQ((std::vector<S32>{26, 26, 26, 26, 26}), packetTypes(wire.sent));
   // Five sends at least 2.5 s apart, then 2.5 s more; checks every 1.5 s at most.
   EXPECT_GT(elapsed, 5u * 2500);
   EXPECT_LE(elapsed, 5u * (2500 + 1500 + 100));
   EXPECT_EQ(nullptr, Sim::findObject(id));
   EXPECT_TRUE(wire.client.getPendingConnections().empty());
}

TEST(NetHandshake, SilentHostTimesOutTheConnection)
{
   Wire wire;
   NetConnection* client = startClient(wire);
   wire.pump();
   ASSERT_TRUE(client->isConnectionEstablished());
   U32 id = client->getId();
   wire.drop = [&wire](const Datagram& d) { return Net::compareAddresses(d.to, wire.clientAddress); };
   U32 elapsed = wire.run(120000, 100, [id] { return Sim::findObject(id) == nullptr; });
   EXPECT_EQ(nullptr, Sim::findObject(id));
   EXPECT_EQ("client timed out", handshakeLog().back());
   // One idle period and six unanswered pings 4.5 s apart.
   EXPECT_GT(elapsed, 7u * 4500);
   EXPECT_LE(elapsed, 7u * (4500 + 1500 + 100));
}

// --- the game server and odd datagrams -----------------------------------------------------------------

// The source of every game-server packet handed on.
std::vector<NetAddress> gGameServerSources;
void noteGameServerPacket(const NetAddress& source)
{
   gGameServerSources.push_back(source);
}

// Every type-80 datagram is logged; one whose byte is 0 reaches the hook
// with its source, whatever that is (the receiver judges the address).
TEST(NetHandshake, GameServerPacketsReachTheHookWithTheirSource)
{
   Wire wire;
   wire.host.setGameServerHook(&noteGameServerPacket);
   const struct
   {
      U16 fromPort;
      std::vector<U8> bytes;
      bool handedOn;
   } cases[] = {
      {7000, {80, 0}, true}, {7001, {80, 0}, true}, {5001, {80, 0, 9}, true},
      {7000, {80, 1}, false}, {7000, {80}, false},
   };
   for (const auto& c : cases)
   {
      gGameServerSources.clear();
      ConsoleCapture capture;
      wire.deliver(toHost(wire, c.bytes, c.fromPort));
      EXPECT_EQ(std::vector<std::string>{"Got UDP packet from game server."},
                capture.at(Con::Normal))
         << c.fromPort << " " << c.bytes.size();
      ASSERT_EQ(c.handedOn ? 1u : 0u, gGameServerSources.size()) << c.fromPort;
      if (c.handedOn)
         EXPECT_TRUE(Net::compareAddresses(loopbackAddress(c.fromPort), gGameServerSources[0]));
   }
   wire.host.setGameServerHook(nullptr);
   gGameServerSources.clear();
   wire.deliver(toHost(wire, {80, 0}, 7000));
   EXPECT_TRUE(gGameServerSources.empty());
}

// Every handshake type cut short at every length, info types and unknown
// types: no answer, no connection, no crash.
TEST(NetHandshake, TruncatedAndUnknownDatagramsAreDropped)
{
   Wire wire;
   U32 cookie[4];
   wire.host.computeConnectCookie(wire.clientAddress, 7, cookie);
   std::vector<U8> request = handshakePacket(32, 7, {cookie[0], cookie[1], cookie[2], cookie[3]},
                                             "TestConnection",
                                             {0, NetConnection::getClassCheckValue(0)});
   for (size_t length = 1; length < request.size() - 4; ++length)
      wire.deliver(toHost(wire, std::vector<U8>(request.begin(), request.begin() + length)));
   for (U8 type : {26, 30, 34, 36, 38})
      wire.deliver(toHost(wire, {type, 1, 2}));
   for (U8 type : {0, 2, 22, 24, 40, 254})
      wire.deliver(toHost(wire, {type, 1, 2, 3, 4, 5}));
   wire.deliver(toHost(wire, {0x01, 0xFF}));
   EXPECT_TRUE(wire.sent.empty());
   EXPECT_EQ(nullptr, hostConnection(wire));

   // The whole request is good.
   wire.deliver(toHost(wire, request));
   EXPECT_NE(nullptr, hostConnection(wire));
}

TEST(NetHandshake, ConnectMethodRefusesAnAddressItCannotParse)
{
   Wire wire;
   TestConnection connection;
   ASSERT_TRUE(connection.registerObject());
   ConsoleCapture console;
   Con::executefObject(&connection, 2, "connect", "ipx:nothex");
   EXPECT_EQ(std::vector<std::string>{"NetConnection::connect: invalid address - ipx:nothex"},
             console.errors());
   EXPECT_TRUE(wire.sent.empty());
   connection.unregisterObject();
}
} // namespace

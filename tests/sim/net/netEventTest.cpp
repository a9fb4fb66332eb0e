// Net events between two connected NetConnections: queues, ordering, loss
// and resending, the packet body's bits, rate negotiation and bad packets.
#include "handshakeSupport.h"

#include "../../core/consoleCapture.h"
#include "console/console.h"
#include "console/sim.h"
#include "platform/platformNet.h"
#include "sim/net/netEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// What the test events saw: "recv <value>", "sent <value>", "done <value> <0|1>".
std::vector<std::string> gEventLog;

// Carries one U32; either direction.
class NetTestEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(NetTestEvent);
   NetTestEvent(U32 value = 0, U32 guarantee = GuaranteedOrdered) : mValue(value)
   {
      mGuaranteeType = guarantee;
   }
   void pack(NetConnection*, BitStream* stream) override { stream->write(mValue); }
   void unpack(NetConnection*, BitStream* stream) override { stream->read(&mValue); }
   void onReceived(NetConnection*) override { note("recv"); }
   void onSent(NetConnection*) override { note("sent"); }
   void onDelivered(NetConnection*, bool delivered) override
   {
      note(delivered ? "done" : "lost");
   }
   U32 mValue;

private:
   void note(const char* what) { gEventLog.push_back(std::string(what) + " " + std::to_string(mValue)); }
};
IMPLEMENT_CO_NETEVENT_V1(NetTestEvent);

// Accepted only on a connection to a server.
class NetTestServerEvent : public NetTestEvent
{
public:
   typedef NetTestEvent Parent;
   DECLARE_CONOBJECT(NetTestServerEvent);
};
IMPLEMENT_CO_SERVEREVENT_V1(NetTestServerEvent);

// Carries a U32 and a run of bits of any length (14-bit count, then the
// bits), so that an entry of an exact size can be made.
class NetTestBlobEvent : public NetTestEvent
{
public:
   typedef NetTestEvent Parent;
   DECLARE_CONOBJECT(NetTestBlobEvent);
   NetTestBlobEvent(U32 value = 0, U32 bits = 0, U32 guarantee = GuaranteedOrdered)
      : Parent(value, guarantee), mBits(bits)
   {
   }
   void pack(NetConnection* connection, BitStream* stream) override
   {
      Parent::pack(connection, stream);
      stream->writeInt(S32(mBits), 14);
      std::vector<U8> pattern((mBits + 7) / 8, 0x5A);
      stream->writeBits(S32(mBits), pattern.data());
   }
   void unpack(NetConnection* connection, BitStream* stream) override
   {
      Parent::unpack(connection, stream);
      mBits = U32(stream->readInt(14));
      std::vector<U8> data((mBits + 7) / 8);
      stream->readBits(S32(mBits), data.data());
   }
   // The entry's bits besides the run: the entry flag, the ordered sequence
   // part (a flag and 7 bits), the class index, the value and the count.
   static U32 overhead(U32 classWidth) { return 1 + 8 + classWidth + 32 + 14; }

private:
   U32 mBits;
};
IMPLEMENT_CO_NETEVENT_V1(NetTestBlobEvent);

// An event class that is no net event class: it has no class id on any
// connection.
class NetTestUnregisteredEvent : public NetTestEvent
{
public:
   typedef NetTestEvent Parent;
   DECLARE_CONOBJECT(NetTestUnregisteredEvent);
   using Parent::Parent;
};
IMPLEMENT_CONOBJECT(NetTestUnregisteredEvent);

// A connection that keeps its error texts.
class ErrorConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(ErrorConnection);
   void onConnectionError(const char* text) override { errors.push_back(text); }
   std::vector<std::string> errors;
};
IMPLEMENT_CONOBJECT(ErrorConnection);

// The class index width and ids of the test events in the game's class group.
U32 eventWidth()
{
   return AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeEvent);
}
U32 testEventId()
{
   return U32(NetTestEvent::getStaticClassRep()->getClassId(NetClassGroupGame));
}
U32 serverEventId()
{
   return U32(NetTestServerEvent::getStaticClassRep()->getClassId(NetClassGroupGame));
}
U32 eventClassCount()
{
   return AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeEvent);
}

std::vector<std::string> received()
{
   std::vector<std::string> lines;
   for (const std::string& line : gEventLog)
      if (line.rfind("recv ", 0) == 0)
         lines.push_back(line);
   return lines;
}

bool logged(const std::string& line)
{
   return std::find(gEventLog.begin(), gEventLog.end(), line) != gEventLog.end();
}

class NetEventTest : public testing::Test
{
protected:
   void SetUp() override
   {
      Con::setIntVariable("pref::Net::PacketRateToServer", 32);
      Con::setIntVariable("pref::Net::PacketRateToClient", 10);
      Con::setIntVariable("pref::Net::PacketSize", 200);
      gEventLog.clear();
      client = dynamic_cast<ErrorConnection*>(AbstractClassRep::createByName("ErrorConnection"));
      ASSERT_TRUE(client && client->registerObject());
      client->setNetAddress(wire.hostAddress);
      wire.client.startConnection(client);
      wire.run(5000, 100, [this] { return client->isConnectionEstablished(); });
      host = dynamic_cast<ErrorConnection*>(NetConnection::lookup(wire.clientAddress));
      ASSERT_TRUE(client->isConnectionEstablished() && host);
   }

   // One round: time passes beyond both update delays, both ends may send,
   // the wire delivers.
   void exchange(U32 rounds = 1)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
         wire.pump();
      }
   }

   Wire wire;
   ErrorConnection* client = nullptr;
   ErrorConnection* host = nullptr;
};

std::vector<std::string> lines(const char* what, U32 first, U32 count)
{
   std::vector<std::string> out;
   for (U32 i = first; i < first + count; ++i)
      out.push_back(std::string(what) + " " + std::to_string(i));
   return out;
}

TEST_F(NetEventTest, OrderedEventsArriveInOrderExactlyOnceUnderLoss)
{
   U32 seed = std::random_device()();
   SCOPED_TRACE("seed " + std::to_string(seed));
   std::mt19937 random(seed);
   wire.drop = [&random](const Datagram&) { return random() % 10 < 3; };
   for (U32 i = 0; i < 300; ++i)
      ASSERT_TRUE(client->queueEvent(new NetTestEvent(i)));
   for (U32 round = 0; round < 400 && received().size() < 300; ++round)
      exchange();
   EXPECT_EQ(lines("recv", 0, 300), received());
   EXPECT_TRUE(host->errors.empty());
   // Delivery notices also come in sequence order once all is acknowledged.
   wire.drop = nullptr;
   exchange(5);
   std::vector<std::string> done;
   for (const std::string& line : gEventLog)
      if (line.rfind("done ", 0) == 0)
         done.push_back(line);
   EXPECT_EQ(lines("done", 0, 300), done);
}

TEST_F(NetEventTest, LostGuaranteedEventIsResentUnguaranteedIsNot)
{
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(1, NetEvent::Guaranteed)));
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(2, NetEvent::Unguaranteed)));
   // The first data packet from the client is lost.
   bool dropped = false;
   wire.drop = [&](const Datagram& datagram) {
      bool drop = !dropped && Net::compareAddresses(datagram.to, wire.hostAddress);
      dropped |= drop;
      return drop;
   };
   exchange(6);
   ASSERT_TRUE(dropped);
   EXPECT_EQ(std::vector<std::string>{"recv 1"}, received());
   EXPECT_TRUE(logged("lost 2"));
   EXPECT_TRUE(logged("done 1"));
   EXPECT_EQ(2, std::count(gEventLog.begin(), gEventLog.end(), "sent 1"));
}

TEST_F(NetEventTest, LostGuaranteedEventGoesAheadOfLaterOnes)
{
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(1, NetEvent::Guaranteed)));
   wire.drop = [&](const Datagram& datagram) {
      return Net::compareAddresses(datagram.to, wire.hostAddress);
   };
   exchange(); // the packet with event 1 is lost
   wire.drop = nullptr;
   exchange(); // an empty packet reaches the host
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(2, NetEvent::Guaranteed)));
   // The host's acknowledgement reports the loss before the client sends.
   Platform::advanceTime(200);
   wire.host.processServer();
   wire.pump();
   ASSERT_EQ(1, std::count(gEventLog.begin(), gEventLog.end(), "sent 1"));
   exchange(3);
   EXPECT_EQ((std::vector<std::string>{"recv 1", "recv 2"}), received());
}

TEST_F(NetEventTest, SimulatedLossReportsPacketsLostAndReliableEventsAreResent)
{
   client->setSimulatedNetParams(1.0f, 0);
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(7)));
   exchange(4);
   EXPECT_TRUE(received().empty());
   client->setSimulatedNetParams(0.0f, 0);
   exchange(4);
   EXPECT_EQ(std::vector<std::string>{"recv 7"}, received());
   EXPECT_EQ(2, std::count(gEventLog.begin(), gEventLog.end(), "sent 7"));
}

// An event no packet can carry is refused when it is queued, with an error
// and its delivery notice, before it takes a sequence: the ordered events
// queued after it still arrive.
TEST_F(NetEventTest, AnEventNoPacketCanCarryIsRefusedAndTheStreamGoesOn)
{
   U32 fill = NetConnection::MaxEventEntryBits - NetTestBlobEvent::overhead(eventWidth());
   const struct
   {
      const char* what;
      NetEvent* event;
      const char* reason;
   } cases[] = {
      {"one bit more than a packet holds", new NetTestBlobEvent(100, fill + 1),
       "it is larger than a packet"},
      {"larger than the scratch stream", new NetTestBlobEvent(101, 12000),
       "it is larger than a packet"},
      {"unordered, one bit more (it has no sequence part)",
       new NetTestBlobEvent(102, fill + 8 + 1, NetEvent::Guaranteed),
       "it is larger than a packet"},
      {"a class without an id", new NetTestUnregisteredEvent(103),
       "its class has no id on this connection"},
   };
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(1)));
   for (const auto& c : cases)
   {
      std::string expected = std::string("NetConnection::queueEvent - cannot send an event of ") +
                             "class " + c.event->getClassName() + ": " + c.reason;
      ConsoleCapture capture;
      EXPECT_FALSE(client->queueEvent(c.event)) << c.what; // released
      EXPECT_EQ(std::vector<std::string>{expected}, capture.errors()) << c.what;
   }
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(2)));
   exchange(4);
   EXPECT_EQ((std::vector<std::string>{"recv 1", "recv 2"}), received());
   for (const char* line : {"lost 100", "lost 101", "lost 102", "lost 103"})
      EXPECT_TRUE(logged(line)) << line;
   EXPECT_TRUE(host->errors.empty());
}

// The largest entry allowed fits the fullest packet: a header with all four
// mask bytes and both rate blocks.
TEST_F(NetEventTest, TheLargestEventFitsThePacketWithTheLongestHeader)
{
   U32 fill = NetConnection::MaxEventEntryBits - NetTestBlobEvent::overhead(eventWidth());
   // The client's packets are lost while the host sends new limits: the
   // client's acknowledgements fall behind and its current rate changes.
   wire.drop = [this](const Datagram& d) { return Net::compareAddresses(d.to, wire.hostAddress); };
   Con::setIntVariable("pref::Net::PacketRateToClient", 8);
   host->checkMaxRate();
   for (U32 i = 0; i < 28; ++i)
   {
      host->checkPacketSend(true);
      wire.pump();
   }
   Con::setIntVariable("pref::Net::PacketSize", 450);
   client->checkMaxRate();
   wire.drop = nullptr;
   ASSERT_TRUE(client->queueEvent(new NetTestBlobEvent(7, fill)));
   wire.sent.clear();
   client->checkPacketSend(true);
   ASSERT_EQ(1u, wire.sent.size());
   const std::vector<U8>& bytes = wire.sent[0].bytes;
   U32 ackBytes = ((bytes[2] >> 6) & 3) | ((bytes[3] & 1) << 2);
   EXPECT_EQ(4u, ackBytes);
   U32 body = 25 + ackBytes * 8;
   auto bit = [&bytes](U32 at) { return (bytes[at / 8] >> (at % 8)) & 1; };
   EXPECT_EQ(1, bit(body)) << "the rate follows";
   EXPECT_EQ(1, bit(body + 1 + 2 * NetConnection::RateFieldBits)) << "the limits follow";
   EXPECT_GT(bytes.size(), 1490u);
   wire.pump();
   EXPECT_EQ(std::vector<std::string>{"recv 7"}, received());
   EXPECT_TRUE(host->errors.empty());
}

TEST_F(NetEventTest, EventsAreRefusedWhileSendingIsOff)
{
   client->setSendingEvents(false);
   EXPECT_FALSE(client->queueEvent(new NetTestEvent(3)));
   exchange(3);
   EXPECT_TRUE(received().empty());
}

// --- the packet body's bits -----------------------------------------------------------

// Bits in stream order, from (value, width) pairs, least significant first.
struct Bits
{
   std::vector<int> bits;
   Bits& add(U32 value, U32 width)
   {
      for (U32 i = 0; i < width; ++i)
         bits.push_back(int((value >> i) & 1));
      return *this;
   }
};

std::vector<int> bitsOf(const std::vector<U8>& bytes, U32 first, U32 count)
{
   std::vector<int> out;
   for (U32 i = first; i < first + count && i / 8 < bytes.size(); ++i)
      out.push_back((bytes[i / 8] >> (i % 8)) & 1);
   return out;
}

TEST_F(NetEventTest, DataPacketBodyHasTheLayoutBitForBit)
{
   U32 width = eventWidth();
   U32 id = testEventId();
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(0xA5, NetEvent::Guaranteed)));
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(0x11)));
   ASSERT_TRUE(client->queueEvent(new NetTestEvent(0x22)));
   wire.sent.clear();
   Platform::advanceTime(200);
   wire.client.processClient();
   ASSERT_EQ(1u, wire.sent.size());
   const std::vector<U8>& bytes = wire.sent[0].bytes;
   // Header: 25 bits plus the mask bytes its 3-bit count (bits 22-24) announces.
   U32 ackBytes = ((bytes[2] >> 6) & 3) | ((bytes[3] & 1) << 2);
   U32 body = 25 + ackBytes * 8;
   Bits expected;
   expected.add(0, 1).add(0, 1);                          // no rate, no limits
   expected.add(1, 1).add(id, width).add(0xA5, 32).add(0, 1); // unordered
   expected.add(1, 1).add(0, 1).add(0, 7).add(id, width).add(0x11, 32);
   expected.add(1, 1).add(1, 1).add(id, width).add(0x22, 32).add(0, 1);
   EXPECT_EQ(expected.bits, bitsOf(bytes, body, U32(expected.bits.size())));
   EXPECT_EQ((body + expected.bits.size() + 7) / 8, bytes.size());
}

// --- rates ---------------------------------------------------------------------------------

TEST_F(NetEventTest, CheckMaxRateClampsThePreferences)
{
   struct Case
   {
      S32 toClient, size;
      U32 delay, storedSize;
      S32 storedToClient, storedPrefSize;
   } cases[] = {
      {0, 1000, 1024, 450, 1, 450},
      {33, 50, 32, 100, 32, 100},
      {16, 300, 64, 300, 16, 300},
   };
   for (const Case& c : cases)
   {
      Con::setIntVariable("pref::Net::PacketRateToClient", c.toClient);
      Con::setIntVariable("pref::Net::PacketSize", c.size);
      client->checkMaxRate();
      EXPECT_EQ(c.delay, client->getMaxRate().updateDelay) << c.toClient;
      EXPECT_EQ(c.storedSize, client->getMaxRate().packetSize) << c.size;
      EXPECT_EQ(c.storedToClient, Con::getIntVariable("pref::Net::PacketRateToClient"));
      EXPECT_EQ(c.storedPrefSize, Con::getIntVariable("pref::Net::PacketSize"));
   }
   Con::setIntVariable("pref::Net::PacketRateToServer", 100);
   client->checkMaxRate();
   EXPECT_EQ(32, Con::getIntVariable("pref::Net::PacketRateToServer"));
   EXPECT_EQ(32u, NetConnection::getServerUpdateDelay());
}

TEST_F(NetEventTest, RatesSettleOnTheLongerDelayAndTheSmallerSize)
{
   // The client announces 64 ms and 450 bytes; the host allows 128 ms, 300.
   Con::setIntVariable("pref::Net::PacketRateToClient", 16);
   Con::setIntVariable("pref::Net::PacketSize", 450);
   client->checkMaxRate();
   Con::setIntVariable("pref::Net::PacketRateToClient", 8);
   Con::setIntVariable("pref::Net::PacketSize", 300);
   host->checkMaxRate();
   exchange(4);
   for (NetConnection* end : {static_cast<NetConnection*>(client), static_cast<NetConnection*>(host)})
   {
      EXPECT_EQ(128u, end->getCurrentRate().updateDelay);
      EXPECT_EQ(300u, end->getCurrentRate().packetSize);
   }
}

TEST_F(NetEventTest, SendCreditAfterALongSilenceIsCapped)
{
   exchange(3);
   wire.sent.clear();
   Platform::advanceTime(5000);
   for (U32 i = 0; i < 40; ++i)
      host->checkPacketSend(false);
   // Credit 1000 ms at 102 ms a packet: the first packet and nine more.
   EXPECT_EQ(10u, wire.sent.size());
}

// --- the window of unacknowledged ordered events -------------------------------------------------

TEST_F(NetEventTest, At126UnacknowledgedOrderedEventsTheNextWaits)
{
   wire.drop = [](const Datagram&) { return true; };
   for (U32 i = 0; i < 127; ++i)
      ASSERT_TRUE(client->queueEvent(new NetTestEvent(i)));
   for (U32 i = 0; i < 10; ++i)
      client->checkPacketSend(true);
   EXPECT_EQ(126, std::count_if(gEventLog.begin(), gEventLog.end(),
                                [](const std::string& line) { return line.rfind("sent ", 0) == 0; }));
   EXPECT_FALSE(logged("sent 126"));
}

// --- bad packets -------------------------------------------------------------------------------

// Hands a body (after the header) straight to the connection's data handler.
void feedBody(NetConnection* connection, const Bits& body)
{
   U8 buffer[64] = {};
   for (size_t i = 0; i < body.bits.size(); ++i)
      buffer[i / 8] |= U8(body.bits[i] << (i % 8));
   BitStream stream(buffer, S32((body.bits.size() + 7) / 8));
   connection->onPacketData(&stream);
}

TEST_F(NetEventTest, BadEventsAreInvalidPacketsAndNothingRuns)
{
   U32 w = eventWidth(), id = testEventId();
   ASSERT_LT(eventClassCount(), 1u << w); // an index past the classes fits the width
   struct Case
   {
      const char* what;
      Bits body;
      const char* error;
   } cases[] = {
      {"index past the classes", Bits().add(0, 2).add(1, 1).add(eventClassCount(), w).add(0, 32),
       "Invalid packet."},
      {"highest index", Bits().add(0, 2).add(1, 1).add((1u << w) - 1, w).add(0, 32), "Invalid packet."},
      {"data cut short", Bits().add(0, 2).add(1, 1).add(id, w).add(5, 16), "Invalid packet."},
      {"server event to the host",
       Bits().add(0, 2).add(1, 1).add(serverEventId(), w).add(5, 32).add(0, 1).add(0, 1),
       "Invalid Packet."},
      {"ordered, cut short", Bits().add(0, 3).add(1, 1).add(0, 1).add(4, 7), "Invalid packet."},
   };
   for (const Case& c : cases)
   {
      host->errors.clear();
      feedBody(host, c.body);
      EXPECT_EQ(std::vector<std::string>{c.error}, host->errors) << c.what;
   }
   EXPECT_TRUE(received().empty());
}

TEST_F(NetEventTest, ServerEventIsAcceptedOnTheConnectionToTheServer)
{
   feedBody(client, Bits().add(0, 2).add(1, 1).add(serverEventId(), eventWidth()).add(9, 32).add(0, 2));
   EXPECT_TRUE(client->errors.empty());
   EXPECT_EQ(std::vector<std::string>{"recv 9"}, received());
}

TEST_F(NetEventTest, OrderedEventsReceivedInReverseRunInSequence)
{
   U32 w = eventWidth(), id = testEventId();
   // Sequence 1 arrives first and waits; sequence 0 releases both.
   feedBody(host, Bits().add(0, 3).add(1, 1).add(0, 1).add(1, 7).add(id, w).add(11, 32).add(0, 1));
   EXPECT_TRUE(received().empty());
   feedBody(host, Bits().add(0, 3).add(1, 1).add(0, 1).add(0, 7).add(id, w).add(10, 32).add(0, 1));
   EXPECT_EQ((std::vector<std::string>{"recv 10", "recv 11"}), received());
   EXPECT_TRUE(host->errors.empty());
}
} // namespace

namespace
{
TEST(NetLocalConnection, ConnectLocalPairsTwoConnectionsThatNeverTouchTheSocket)
{
   Wire wire; // records any datagram that would leave
   gEventLog.clear();
   auto* client = new TestConnection;
   ASSERT_TRUE(client->registerObject());
   EXPECT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   ASSERT_TRUE(host);
   EXPECT_EQ(host, Sim::findObject("LocalClientConnection"));
   EXPECT_EQ(client, host->getRemoteConnection());
   EXPECT_TRUE(client->isConnectionToServer() && client->isLocalConnection());
   EXPECT_TRUE(!host->isConnectionToServer() && host->isLocalConnection());
   EXPECT_EQ((std::vector<std::string>{"client established initiator", "host established host"}),
             handshakeLog());

   ASSERT_TRUE(client->queueEvent(new NetTestEvent(5)));
   ASSERT_TRUE(host->queueEvent(new NetTestEvent(6)));
   Platform::advanceTime(200);
   wire.client.processClient(); // the host has it within this call
   EXPECT_EQ(std::vector<std::string>{"recv 5"}, received());
   wire.host.processServer();
   EXPECT_EQ((std::vector<std::string>{"recv 5", "recv 6"}), received());
   EXPECT_TRUE(wire.sent.empty());
}
} // namespace

namespace
{
TEST(NetLocalConnection, AClassThatRefusesRemoteCreationFailsAndIsDeleted)
{
   auto* connection = new NetConnection;
   ASSERT_TRUE(connection->registerObject());
   U32 id = connection->getId();
   EXPECT_STREQ("Unknown Error", connection->connectLocal());
   EXPECT_EQ(nullptr, Sim::findObject(id));
   EXPECT_EQ(nullptr, NetConnection::getConnectionList());
}
} // namespace

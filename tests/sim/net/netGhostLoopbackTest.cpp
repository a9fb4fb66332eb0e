// The network test objects over a network connection pair (real handshake,
// datagrams on the in-process wire) that loses 30 % of its datagrams both
// ways: SimpleNetObjects are ghosted, updated and deleted, and
// SimpleMessageEvents sent with msg() print on the other side.
#include "handshakeSupport.h"

#include "../../core/consoleCapture.h"
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "game/net/netTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Joins a client and a host over a shared in-process wire and then drives both by hand in rounds
// of simulated time. SetUp completes the handshake before any datagram is dropped, so loss affects
// only the traffic the tests examine. Each test changes something on one end and runs rounds until
// the effect shows on the other, because loss makes the number of rounds needed unpredictable.
// Console output is captured as a second witness beside the ghosts themselves.
class NetGhostLoopbackTest : public testing::Test
{
protected:
   void SetUp() override
   {
      U32 seed = std::random_device()();
      // The seed differs on each run, so the trace is kept as a member to put it in the failure
      // messages of the test body too.
      trace = std::make_unique<testing::ScopedTrace>(__FILE__, __LINE__,
                                                     "seed " + std::to_string(seed));
      random.seed(seed);
      client = new GhostingConnection;
      ASSERT_TRUE(client->registerObject());
      client->setNetAddress(wire.hostAddress);
      wire.client.startConnection(client);
      wire.run(5000, 100, [this] { return client->isConnectionEstablished(); });
      host = dynamic_cast<GhostingConnection*>(NetConnection::lookup(wire.clientAddress));
      ASSERT_TRUE(client->isConnectionEstablished() && host);
      ASSERT_TRUE(client->isNetworkConnection() && host->isNetworkConnection());
      // Results 0, 1 and 2 out of 0 to 9 drop the datagram, which gives the 30 %.
      wire.drop = [this](const Datagram&) { return random() % 10 < 3; };
   }
   void TearDown() override
   {
      for (SimpleNetObject* object : objects)
         if (object)
            object->deleteObject();
   }

   // Send rounds until done holds (at most 400 rounds).
   bool exchangeUntil(const std::function<bool()>& done)
   {
      // The condition is tested before each round, so one that already holds costs no traffic. 400
      // rounds of 200 ms allow 80 simulated seconds.
      for (U32 round = 0; round < 400; ++round)
      {
         if (done())
            return true;
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
         wire.pump();
      }
      return done();
   }

   SimpleNetObject* makeObject()
   {
      auto* object = new SimpleNetObject;
      EXPECT_TRUE(object->registerObject());
      objects.push_back(object);
      return object;
   }
   SimpleNetObject* ghostOf(SimpleNetObject* object)
   {
      // Both ends use the same index for an object and its ghost. The result is null while the
      // client has no such ghost, so tests can poll with it.
      return dynamic_cast<SimpleNetObject*>(client->resolveGhost(host->getGhostIndex(object)));
   }
   static bool printed(const ConsoleCapture& capture, const std::string& line)
   {
      for (const auto& entry : capture.all())
         if (entry.second == line)
            return true;
      return false;
   }

   Wire wire;
   std::mt19937 random;
   std::unique_ptr<testing::ScopedTrace> trace;
   GhostingConnection* client = nullptr;
   GhostingConnection* host = nullptr;
   std::vector<SimpleNetObject*> objects;
};

TEST_F(NetGhostLoopbackTest, SimpleNetObjectsAreGhostedUpdatedAndDeletedUnderLoss)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   // Scope-always objects registered later reach only the connections in this group; the third
   // object below depends on it.
   clients->addObject(host);
   SimpleNetObject* first = makeObject();
   SimpleNetObject* second = makeObject();
   ConsoleCapture capture;
   host->activateGhosting();
   ASSERT_TRUE(exchangeUntil([&] { return host->isGhosting() && client->getGhostsActive() == 2; }));
   EXPECT_TRUE(printed(capture, "Got message: Hello World!"));
   EXPECT_TRUE(printed(capture, "Ghost Always objects received."));
   ASSERT_TRUE(ghostOf(first) && ghostOf(second));
   // Index 4095 is reserved for "none", so ghost-always objects count down from 4094 in the order
   // they were made.
   EXPECT_EQ(4094, host->getGhostIndex(first));
   EXPECT_EQ(4093, host->getGhostIndex(second));

   // A scope-always object made while ghosting runs goes in the ghost section.
   SimpleNetObject* third = makeObject();
   third->setMessage("third");
   ASSERT_TRUE(exchangeUntil([&] { return ghostOf(third) != nullptr; }));
   // The wait ends as soon as the ghost exists, so its first update must already carry the text.
   EXPECT_STREQ("third", ghostOf(third)->getMessage());

   Con::executefObject(first, 2, "setMessage", "Changed");
   ASSERT_TRUE(
      exchangeUntil([&] { return !std::strcmp(ghostOf(first)->getMessage(), "Changed"); }));
   EXPECT_TRUE(printed(capture, "Got message: Changed"));
   EXPECT_STREQ("Hello World!", ghostOf(second)->getMessage());

   // Read before the deletion, since the index can't be looked up from a deleted object.
   S32 firstIndex = host->getGhostIndex(first);
   first->deleteObject();
   // Keeps TearDown from deleting the object a second time.
   objects[0] = nullptr;
   ASSERT_TRUE(exchangeUntil([&] { return client->getGhostsActive() == 2; }));
   EXPECT_FALSE(client->resolveGhost(firstIndex));
   EXPECT_TRUE(ghostOf(second) && ghostOf(third));
}

TEST_F(NetGhostLoopbackTest, MsgPrintsOnTheOtherEnd)
{
   ConsoleCapture capture;
   std::string hostId = std::to_string(host->getId());
   std::string clientId = std::to_string(client->getId());
   // The id names the sending end, while the printed line carries the receiving end's id, hence
   // the swap below.
   Con::executef(3, "msg", hostId.c_str(), "to the client");
   Con::executef(3, "msg", clientId.c_str(), "to the host");
   std::string atClient = "RMSG " + clientId + "  to the client";
   std::string atHost = "RMSG " + hostId + "  to the host";
   ASSERT_TRUE(
      exchangeUntil([&] { return printed(capture, atClient) && printed(capture, atHost); }));
}
} // namespace

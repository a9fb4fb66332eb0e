// The tick lists: client and server time tables, move credit, a backlogged
// connection, objects that join or leave inside a tick, moves of a control
// object, tick-after order, demo blocks and the client frame entry.
#include "gameTestSupport.h"

#include "../consoleTestSupport.h"
#include "console/simObjects/simSet.h"
#include "game/gameProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class GameProcessTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override { tickLog().clear(); }
   void TearDown() override
   {
      probes.clear();
      for (SimObjectPtr<FakeGameConnection>* end : {&client, &host})
         if (*end)
            (*end)->deleteObject();
   }

   TickProbe* probe(GameTickList& list, const std::string& label)
   {
      probes.push_back(std::make_unique<TickProbe>());
      probes.back()->label = label;
      list.addObject(probes.back().get());
      return probes.back().get();
   }
   std::vector<std::string> take()
   {
      std::vector<std::string> log = tickLog();
      tickLog().clear();
      return log;
   }
   // The client end of a local pair becomes the connection to the server.
   FakeGameConnection* connectToServer()
   {
      auto* connection = new FakeGameConnection;
      EXPECT_TRUE(connection->registerObject());
      EXPECT_STREQ("", connection->connectLocal());
      client = connection;
      host = dynamic_cast<FakeGameConnection*>(NetConnection::getLocalClientConnection());
      EXPECT_EQ(connection, NetConnection::getConnectionToServer());
      return connection;
   }

   std::vector<std::unique_ptr<TickProbe>> probes;
   SimObjectPtr<FakeGameConnection> client;
   SimObjectPtr<FakeGameConnection> host;
};

// The client ticks at the boundary at or above its time and blends back.
TEST_F(GameProcessTest, ClientTimeTable)
{
   GameTickList list(false);
   probe(list, "A");
   struct Step
   {
      U32 elapsed;
      bool ticked;
      std::vector<std::string> log;
      U32 lastTickTime, lastBlendMs;
   } steps[] = {
       {0, false, {"A blend 0", "A frame 0"}, 0, 0},
       {1, true, {"A tick", "A blend 0.96875", "A frame 0.001"}, 32, 31},
       {31, false, {"A blend 0", "A frame 0.031"}, 32, 0},
       {1, true, {"A tick", "A blend 0.96875", "A frame 0.001"}, 64, 31},
       // Back to the last tick before a new one: 73 ticks to 96.
       {40, true, {"A blend 0", "A tick", "A blend 0.71875", "A frame 0.04"}, 96, 23},
   };
   for (const Step& s : steps)
   {
      EXPECT_EQ(s.ticked, list.runClientTicks(s.elapsed)) << "after " << list.getLastTime();
      EXPECT_EQ(s.log, take()) << "at " << list.getLastTime();
      EXPECT_EQ(s.lastTickTime, list.getLastTickTime());
      EXPECT_EQ(s.lastBlendMs, list.getLastBlendMs());
   }
}

TEST_F(GameProcessTest, NonTickingObjectsOnlyAdvanceTheirFrame)
{
   GameTickList list(false);
   probe(list, "A")->setTicking(false);
   EXPECT_TRUE(list.runClientTicks(1));
   EXPECT_EQ((std::vector<std::string>{"A frame 0.001"}), take());
}

// The server ticks once a boundary has passed and grants that many moves.
TEST_F(GameProcessTest, ServerTimeTableAndMoveCredit)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   auto* connection = new FakeGameConnection;
   ASSERT_TRUE(connection->registerObject());
   clients->addObject(connection);
   GameTickList list(true);
   probe(list, "A");
   struct Step
   {
      U32 elapsed;
      bool ticked;
      U32 ticks;
      U32 credit;
   } steps[] = {{31, false, 0, 0}, {1, true, 1, 1}, {100, true, 3, 3}, {0, false, 0, 0}};
   for (const Step& s : steps)
   {
      connection->credits.clear();
      EXPECT_EQ(s.ticked, list.runServerTicks(s.elapsed));
      EXPECT_EQ(std::vector<std::string>(s.ticks, "A tick"), take()) << list.getLastTime();
      EXPECT_EQ(std::vector<U32>{s.credit}, connection->credits) << list.getLastTime();
   }
   EXPECT_EQ(132u, list.getLastTime());
   EXPECT_EQ(128u, list.getLastTickTime());
   connection->deleteObject();
}

TEST_F(GameProcessTest, ABackloggedConnectionFreezesTheClient)
{
   GameTickList list(false);
   probe(list, "A");
   connectToServer()->backlogged = true;
   EXPECT_FALSE(list.runClientTicks(100));
   EXPECT_TRUE(take().empty());
   EXPECT_EQ(100u, list.getLastTime());
   EXPECT_EQ(128u, list.getLastTickTime());
   client->backlogged = false;
   EXPECT_TRUE(list.runClientTicks(30));
   EXPECT_EQ((std::vector<std::string>{"collect move", "A tick", "A blend 0.9375", "A frame 0.03"}),
             take());
}

TEST_F(GameProcessTest, ObjectsMayJoinAndLeaveInsideATick)
{
   GameTickList list(true);
   TickProbe* a = probe(list, "A");
   TickProbe* b = probe(list, "B");
   probe(list, "C");
   TickProbe* late = nullptr;
   a->onTick = [&](TickProbe*, const MoveRecord*)
   {
      // B leaves before its turn; a new object joins at the end.
      list.removeObject(b);
      if (!late)
         late = probe(list, "D");
   };
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"A tick", "C tick"}), take());
   // An object that deletes itself in its tick.
   TickProbe* doomed = probe(list, "E");
   doomed->onTick = [&](TickProbe* self, const MoveRecord*)
   {
      for (auto& owned : probes)
         if (owned.get() == self)
            owned.reset();
   };
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"A tick", "D tick", "C tick", "E tick"}), take());
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"A tick", "D tick", "C tick"}), take());
   EXPECT_EQ(3u, list.getObjectCount());
}

// Before each object's tick the objects after it are asked to prefetch,
// the nearest deepest; an object that left the list is not asked, and the
// walk ends with the list.
TEST_F(GameProcessTest, TheObjectsAheadPrefetchNearestDeepest)
{
   GameTickList list(true);
   std::vector<TickProbe*> all;
   for (const char* label : {"A", "B", "C", "D", "E", "F"})
   {
      all.push_back(probe(list, label));
      all.back()->logPrefetch = true;
   }
   all[0]->onTick = [&](TickProbe*, const MoveRecord*) { list.removeObject(all[2]); };
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"B prefetch 3", "C prefetch 2", "D prefetch 1", "E prefetch 0", "A tick",
                                       "D prefetch 3", "E prefetch 2", "F prefetch 1", "B tick",
                                       "E prefetch 3", "F prefetch 2", "D tick",
                                       "F prefetch 3", "E tick",
                                       "F tick"}),
             take());
}

// A control object gets its connection's moves in order, whether or not it
// ticks on its own; a change of control stops them at once.
TEST_F(GameProcessTest, ControlObjectsTickByTheirMoves)
{
   auto* connection = new FakeGameConnection;
   ASSERT_TRUE(connection->registerObject());
   GameTickList list(true);
   TickProbe* a = probe(list, "A");
   probe(list, "B");
   a->setTicking(false);
   a->setControllingConnection(connection);
   connection->control = a;
   connection->moves = {numberedMove(7), numberedMove(8), numberedMove(9)};
   list.tickObjects();
   EXPECT_EQ(
       (std::vector<std::string>{"A tick move 7", "A tick move 8", "A tick move 9", "B tick"}),
       take());
   EXPECT_EQ(std::vector<U32>{3}, connection->consumed);

   connection->consumed.clear();
   list.tickObjects(); // no moves: consumes 0
   EXPECT_EQ((std::vector<std::string>{"B tick"}), take());
   EXPECT_EQ(std::vector<U32>{0}, connection->consumed);

   connection->consumed.clear();
   connection->moves = {numberedMove(10), numberedMove(11), numberedMove(12)};
   a->onTick = [](TickProbe* self, const MoveRecord* move)
   {
      if (move && move->sequence == 11)
         self->setControllingConnection(nullptr);
   };
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"A tick move 10", "A tick move 11", "B tick"}), take());
   EXPECT_EQ(std::vector<U32>{2}, connection->consumed);
   // Controlled by nothing: it does not tick (ticking is off).
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"B tick"}), take());
   connection->deleteObject();
}

// Between ticks the client applies pending moves to its control object.
TEST_F(GameProcessTest, TheClientAppliesPendingMovesBetweenTicks)
{
   GameTickList list(false);
   TickProbe* a = probe(list, "A");
   connectToServer();
   list.runClientTicks(1);
   take();
   client->control = a;
   client->moves = {numberedMove(1), numberedMove(2)};
   EXPECT_FALSE(list.runClientTicks(10));
   EXPECT_EQ((std::vector<std::string>{"A blend 0", "A tick move 1", "A tick move 2",
                                       "A blend 0.65625", "A frame 0.01"}),
             take());
   EXPECT_EQ(std::vector<U32>{2}, client->consumed);
}

TEST_F(GameProcessTest, DemoBlocksPlayUpToEachTicksMove)
{
   GameTickList list(false);
   probe(list, "A");
   connectToServer()->demoBlocks = {1, 0, 2, 3, 2, 1, FakeGameConnection::EndOfDemo};
   EXPECT_TRUE(list.runClientTicks(33));
   EXPECT_EQ(
       (std::vector<std::string>{"demo block 1", "demo block 0", "demo block 2", "collect move",
                                 "A tick", "demo block 3", "demo block 2", "collect move", "A tick",
                                 "A blend 0.96875", "A frame 0.033"}),
       take());
   // The demo ends in the next tick: the advance stops at once.
   EXPECT_TRUE(list.runClientTicks(32));
   EXPECT_EQ((std::vector<std::string>{"A blend 0", "demo block 1"}), take());
   EXPECT_EQ(64u, list.getLastTickTime());
   EXPECT_EQ(33u, list.getLastTime());
}

// --- tick order ------------------------------------------------------------------------------

std::vector<std::string> order(const GameTickList& list)
{
   std::vector<std::string> labels;
   for (GameBase* walk = list.getFirst(); walk; walk = list.getNext(walk))
      labels.push_back(static_cast<TickProbe*>(walk)->label);
   return labels;
}

TEST_F(GameProcessTest, TickAfterOrdersTheListAndKeepsOnlyTheLaterOfTwoRequests)
{
   GameTickList list(true);
   TickProbe* a = probe(list, "A");
   TickProbe* b = probe(list, "B");
   probe(list, "C");
   TickProbe* d = probe(list, "D");
   a->setTickAfter(d);
   EXPECT_TRUE(list.needsSort());
   list.runServerTicks(0);
   EXPECT_FALSE(list.needsSort());
   // The chain of A (D, then A) goes first; B and C keep their order.
   EXPECT_EQ((std::vector<std::string>{"D", "A", "B", "C"}), order(list));

   b->setTickAfter(a);
   a->setTickAfter(b); // the later request stands; B no longer waits for A
   EXPECT_EQ(b, a->getTickAfter());
   EXPECT_EQ(nullptr, b->getTickAfter());
   list.sortByTickAfter();
   EXPECT_EQ((std::vector<std::string>{"D", "B", "A", "C"}), order(list));

   // Deleting the object waited for leaves the link empty.
   for (auto& owned : probes)
      if (owned.get() == b)
         owned.reset();
   EXPECT_EQ(nullptr, a->getTickAfter());
}

TEST_F(GameProcessTest, AThreeObjectCycleSortsAndEnds)
{
   GameTickList list(true);
   TickProbe* a = probe(list, "A");
   TickProbe* b = probe(list, "B");
   TickProbe* c = probe(list, "C");
   a->setTickAfter(b);
   b->setTickAfter(c);
   c->setTickAfter(a);
   const U32 key = list.getCurrentOrderKey();
   list.sortByTickAfter();
   EXPECT_EQ(key + 1, list.getCurrentOrderKey());
   EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), order(list));
   list.tickObjects();
   EXPECT_EQ((std::vector<std::string>{"C tick", "B tick", "A tick"}), take());
}

// An object waited for that belongs to no list, or to the other one, is
// not pulled into this list.
TEST_F(GameProcessTest, OnlyObjectsOfTheListJoinAChain)
{
   GameTickList list(true), other(false);
   TickProbe* a = probe(list, "A");
   TickProbe* stranger = probe(other, "S");
   a->setTickAfter(stranger);
   list.sortByTickAfter();
   EXPECT_EQ((std::vector<std::string>{"A"}), order(list));
   EXPECT_EQ((std::vector<std::string>{"S"}), order(other));
   EXPECT_EQ(&other, stranger->getTickList());
}

TEST_F(GameProcessTest, TheClientFrameUpdatesTheLagIndicator)
{
   connectToServer()->hasCamera = true;
   clientProcess(0);
   EXPECT_EQ(1u, client->lagUpdates);
   EXPECT_EQ(0u, host->lagUpdates);
}
} // namespace

// Recording and ghosting together: a client that records while it receives
// ghosts and events, played back on a fresh connection, rebuilds the ghosts it
// held when the recording started from the recording's state and then sees
// the same updates, messages and deletions in the same order.
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "handshakeSupport.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "game/net/netTest.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr const char* kFile = "demos/ghosts.rec";

// The ghost and message lines printed, with the receiving connection's id
// of an "RMSG" line replaced by "<id>".
std::vector<std::string> netLines(const ConsoleCapture& capture)
{
   std::vector<std::string> found;
   for (const auto& line : capture.all())
   {
      const std::string& text = line.second;
      if (text.rfind("Got message: ", 0) == 0)
         found.push_back(text);
      else if (text.rfind("RMSG ", 0) == 0)
         found.push_back("RMSG <id>" + text.substr(text.find(' ', 5)));
   }
   return found;
}

class NetGhostRecordingTest : public testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_FALSE(dir.path().empty());
      ResManager::create();
      NetStringTable::create();
      PathManager::init();
      client = new GhostingConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GhostingConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      // Scope-always objects made later reach the clients of "ClientGroup".
      auto* clients = dynamic_cast<SimGroup*>(Sim::getStandardObject("ClientGroup"));
      ASSERT_TRUE(clients);
      clients->addObject(host);
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& object : objects)
         if (!object.isNull()) object->deleteObject();
      if (host) host->deleteObject();
      if (client) client->deleteObject();
      PathManager::shutdown();
      ResManager::destroy();
   }
   void exchange(U32 rounds)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
   }
   SimpleNetObject* newObject(const char* message)
   {
      auto* object = new SimpleNetObject;
      object->setMessage(message);
      EXPECT_TRUE(object->registerObject());
      objects.emplace_back(object);
      return object;
   }

   TempDir dir;
   WorkingDirectory cwd{dir.path()};
   Wire wire;
   GhostingConnection* client = nullptr;
   GhostingConnection* host = nullptr;
   std::vector<SimObjectPtr<SimObject>> objects;
};

TEST_F(NetGhostRecordingTest, PlaybackRebuildsTheGhostsAndRepeatsWhatTheClientSaw)
{
   SimpleNetObject* first = newObject("first");
   host->activateGhosting();
   exchange(6);
   ASSERT_TRUE(host->isGhosting());
   ASSERT_EQ(1u, client->getGhostsActive());

   std::vector<std::string> live;
   {
      ConsoleCapture capture;
      ASSERT_TRUE(client->startRecording(kFile));
      first->setMessage("second");
      newObject("third");
      ASSERT_TRUE(host->queueEvent(new SimpleMessageEvent("hello")));
      exchange(6);
      first->deleteObject();
      exchange(6);
      client->stopRecording();
      live = netLines(capture);
   }
   std::vector<std::string> seen = live;
   std::sort(seen.begin(), seen.end());
   ASSERT_EQ((std::vector<std::string>{"Got message: second", "Got message: third",
                                       "RMSG <id>  hello"}),
             seen);
   EXPECT_EQ(1u, client->getGhostsActive());

   ConsoleCapture capture;
   auto* player = new GhostingConnection;
   ASSERT_TRUE(player->registerObject());
   player->setTypeFlag(NetConnection::ConnectionToServer);
   player->allocateReceivingTable();
   SimObjectPtr<NetConnection> alive(player);
   ASSERT_TRUE(player->startPlayback(kFile));
   // The state restored the one ghost the client held when it started.
   EXPECT_EQ(1u, player->getGhostsActive());
   std::vector<U32> ghostCounts;
   for (U32 block = 0; block < 1000 && player->playNextBlock(); ++block)
      ghostCounts.push_back(player->getGhostsActive());

   EXPECT_TRUE(alive.isNull()) << "the connection is deleted at the end";
   std::vector<std::string> expected = {"Got message: first"};
   expected.insert(expected.end(), live.begin(), live.end());
   EXPECT_EQ(expected, netLines(capture));
   ASSERT_FALSE(ghostCounts.empty());
   EXPECT_EQ(1u, ghostCounts.back()) << "the deleted object's ghost went with it";
   EXPECT_TRUE(wire.sent.empty());
}
} // namespace

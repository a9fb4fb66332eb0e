// Tagged strings mapped per connection: the first use sends the text, the
// delivery confirms the index, slots are re-used least recently used first.
#include "handshakeSupport.h"

#include "../../core/consoleCapture.h"
#include "sim/net/netStringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ConnectionStringTableTest : public testing::Test
{
protected:
   // Runs a whole handshake over the wire in steps of 100 ms, for at most 5000 ms of virtual time,
   // then finds the host's object under the client's address. Both ends must translate strings,
   // since one maps the text and the other looks it up.
   void SetUp() override
   {
      NetStringTable::create();
      client = new TestConnection;
      ASSERT_TRUE(client->registerObject());
      client->setNetAddress(wire.hostAddress);
      wire.client.startConnection(client);
      wire.run(5000, 100, [this] { return client->isConnectionEstablished(); });
      host = NetConnection::lookup(wire.clientAddress);
      ASSERT_TRUE(client->isConnectionEstablished() && host);
      client->setTranslatesStrings(true);
      host->setTranslatesStrings(true);
   }

   // These ends talk through the wire's queue and not as a local pair, so what they send arrives
   // at pump(). An acknowledgement has to travel back as well, which is why the tests run several
   // rounds.
   void exchange(U32 rounds)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
         wire.pump();
      }
   }

   U32 sendIndex(U32 id)
   {
      // Starts as true, so that a false result must come from the table.
      bool confirmed = true;
      U32 index = client->getStringTable()->getSendIndex(id, &confirmed);
      lastConfirmed = confirmed;
      return index;
   }

   Wire wire;
   NetConnection* client = nullptr;
   NetConnection* host = nullptr;
   bool lastConfirmed = false;
};

TEST_F(ConnectionStringTableTest, FirstUseMapsTheTextOnThePeerAndDeliveryConfirmsIt)
{
   U32 id = NetStringTable::addString("MsgHello");
   EXPECT_EQ(0u, sendIndex(id));
   EXPECT_FALSE(lastConfirmed);
   ConsoleCapture capture;
   exchange(4);
   EXPECT_EQ(std::vector<std::string>{"Mapping string: MsgHello to index: 0"}, capture.at(Con::Normal));
   U32 remote = host->getStringTable()->lookupRemoteString(0);
   // Both ends share the process's string table, so the same text has the same id on each side.
   EXPECT_EQ(id, remote);
   NetStringTable::releaseString(remote);
   EXPECT_EQ(0u, sendIndex(id));
   EXPECT_TRUE(lastConfirmed);
   EXPECT_EQ(0u, host->getStringTable()->lookupRemoteString(1));
   // Index 1 has not been mapped and 99 lies past the 32 slots; both give 0.
   EXPECT_EQ(0u, host->getStringTable()->lookupRemoteString(99));
}

TEST_F(ConnectionStringTableTest, The33rdTextReusesTheLeastRecentlyUsedSlotUnconfirmed)
{
   std::vector<U32> ids;
   for (U32 i = 0; i < 33; ++i)
      ids.push_back(NetStringTable::addString(("text" + std::to_string(i)).c_str()));
   for (U32 i = 0; i < 32; ++i)
      EXPECT_EQ(i, sendIndex(ids[i]));
   // Delivers all 32 texts first, as slot 0 could not be reported as confirmed otherwise.
   exchange(4);
   sendIndex(ids[0]); // slot 0 is now the most recently used; slot 1 the least
   EXPECT_TRUE(lastConfirmed);
   EXPECT_EQ(1u, sendIndex(ids[32]));
   EXPECT_FALSE(lastConfirmed);
   EXPECT_EQ(0u, client->getStringTable()->findSendIndex(ids[1]));
   exchange(4);
   U32 remote = host->getStringTable()->lookupRemoteString(1);
   EXPECT_STREQ("text32", NetStringTable::lookupString(remote));
   NetStringTable::releaseString(remote);
}

TEST_F(ConnectionStringTableTest, DroppingTheTableReleasesItsReferences)
{
   U32 id = NetStringTable::addString("temporary");
   sendIndex(id);
   exchange(4);
   // Gives up the test's own reference. The text now lives through the references of the
   // connections' tables and is gone once both ends have dropped theirs.
   NetStringTable::releaseString(id);
   EXPECT_STREQ("temporary", NetStringTable::lookupString(id));
   client->setTranslatesStrings(false);
   host->setTranslatesStrings(false);
   EXPECT_EQ(nullptr, NetStringTable::lookupString(id));
}
} // namespace

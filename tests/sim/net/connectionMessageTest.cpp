// Connection messages between the two ends of a local connection pair.
#include "handshakeSupport.h"

#include "console/consoleObject.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> gMessages;

class MessageConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(MessageConnection);
   // The prefix names the receiving end. Both ends write to the same list, so it also shows the
   // order in which messages arrive.
   void onConnectionMessage(U32 message, U32 sequence, U32 ghostCount) override
   {
      gMessages.push_back((isConnectionToServer() ? "client " : "host ") + std::to_string(message) +
                          " " + std::to_string(sequence) + " " + std::to_string(ghostCount));
   }
};
IMPLEMENT_CONOBJECT(MessageConnection);

TEST(ConnectionMessage, CarriesTheFullSequenceMessageAndGhostCountBothWays)
{
   Wire wire;
   gMessages.clear();
   auto* client = new MessageConnection;
   ASSERT_TRUE(client->registerObject());
   ASSERT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   ASSERT_TRUE(host);

   host->sendConnectionMessage(NetConnection::ConnMsgDownloadSize, 0xFEDCBA98u, 8191);
   host->sendConnectionMessage(NetConnection::ConnMsgGhostAlwaysStart, 7, 1);
   client->sendConnectionMessage(NetConnection::ConnMsgReadyForGhosts, 3);
   // The client sends first in a round, so its message, queued last, is logged first; the host's
   // two then follow in the order they were queued.
   for (U32 i = 0; i < 2; ++i)
   {
      Platform::advanceTime(200);
      wire.client.processClient();
      wire.host.processServer();
   }
   // 0xFEDCBA98 is 4275878552, so a sequence with its top bit set has to arrive whole and
   // unsigned. The client's message was sent without a ghost count and arrives with 0.
   EXPECT_EQ((std::vector<std::string>{"host 1 3 0", "client 5 4275878552 8191", "client 3 7 1"}),
             gMessages);
   host->deleteObject();
   client->deleteObject();
}
} // namespace

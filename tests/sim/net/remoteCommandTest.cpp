// Remote commands and tagged strings through a local connection pair: the
// client (connection to the server) and the host's local client connection.
#include "../../core/consoleCapture.h"
#include "handshakeSupport.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every call of the recording commands: the function name, then its arguments.
std::vector<std::vector<std::string>> gCalls;

void record(S32 argc, const char** argv)
{
   gCalls.emplace_back(argv, argv + argc);
}
ConsoleFunction(serverCmdRecord, void, 1, 30, "") { record(argc, argv); }
ConsoleFunction(clientCmdRecord, void, 1, 30, "") { record(argc, argv); }

class RemoteCommandTest : public testing::Test
{
protected:
   void SetUp() override
   {
      NetStringTable::create();
      gCalls.clear();
      client = new TestConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = NetConnection::getLocalClientConnection();
      ASSERT_TRUE(host);
      client->setTranslatesStrings(true);
      host->setTranslatesStrings(true);
      hostId = std::to_string(host->getId());
   }
   void TearDown() override
   {
      if (host)
         host->deleteObject();
      if (client)
         client->deleteObject();
   }

   // Both ends send what they have queued; a local pair delivers at once.
   void exchange(U32 rounds = 2)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
   }
   std::string tag(const char* text)
   {
      std::string tagged = addTaggedString(text);
      Con::setVariable("tag", tagged.c_str());
      return tagged;
   }

   Wire wire;
   NetConnection* client = nullptr;
   NetConnection* host = nullptr;
   std::string hostId;
};

TEST_F(RemoteCommandTest, AHandleTravelsAsTextUntilItsMappingIsDeliveredThenByIndex)
{
   U32 id = NetStringTable::addString("PlayerName");
   U8 buffer[64] = {};
   BitStream first(buffer, sizeof(buffer));
   client->packNetStringHandle(&first, id);
   EXPECT_EQ(0x1, buffer[0] & 0x3); // present, not confirmed: the text follows
   first.setCurPos(0);
   U32 received = host->unpackNetStringHandle(&first);
   EXPECT_EQ(id, received);
   NetStringTable::releaseString(received);

   exchange(); // the string event reaches the host and its delivery is noted
   U8 second[4] = {};
   BitStream stream(second, sizeof(second));
   client->packNetStringHandle(&stream, id);
   // present, confirmed, slot 0: 7 bits in all
   EXPECT_EQ(7, stream.getCurPos());
   EXPECT_EQ(0x3, second[0]);
   stream.setCurPos(0);
   received = host->unpackNetStringHandle(&stream);
   EXPECT_EQ(id, received);
   NetStringTable::releaseString(received);
   NetStringTable::releaseString(id);

   U8 none[1] = {};
   BitStream empty(none, 1);
   client->packNetStringHandle(&empty, 0);
   EXPECT_EQ(1, empty.getCurPos());
}

TEST_F(RemoteCommandTest, CommandToServerCallsTheScriptFunctionWithTheClientIdFirst)
{
   Con::evaluate("function serverCmdHello(%client, %a, %b) "
                 "{ $helloResult = %client @ \"|\" @ %a @ \"|\" @ %b; }");
   tag("Hello");
   ConsoleCapture capture;
   Con::evaluate("commandToServer($tag, \"x y\", 42);");
   exchange();
   EXPECT_EQ(hostId + "|x y|42", std::string(Con::getVariable("helloResult")));
   EXPECT_EQ(std::vector<std::string>{"Mapping string: Hello to index: 0"},
             capture.at(Con::Normal));

   // The second call reuses the mapping: no new string event.
   Con::evaluate("commandToServer($tag, -40000, \"007\");");
   exchange();
   EXPECT_EQ(hostId + "|-40000|007", std::string(Con::getVariable("helloResult")));
   EXPECT_EQ(1u, capture.at(Con::Normal).size());
}

TEST_F(RemoteCommandTest, TrailingEmptyArgumentsAreDroppedAndTaggedArgumentsExpanded)
{
   std::string command = tag("Record");
   std::string format = addTaggedString("Hi %1!");
   const char* args[] = {command.c_str(), format.c_str(), "Bob", "", ""};
   NetConnection::sendRemoteCommand(5, args, client);
   exchange();
   std::string expanded = "\x01" + format.substr(1) + " Hi Bob!";
   ASSERT_EQ(1u, gCalls.size());
   EXPECT_EQ((std::vector<std::string>{"serverCmdRecord", hostId, expanded, "Bob"}), gCalls[0]);
}

// Every text that starts with 0x01 is a tag, also the expanded form
// "0x01 id blank text" a client command receives and passes on: as an
// argument it travels as the tag and is expanded again with the arguments
// after it; as the command it names the command.
TEST_F(RemoteCommandTest, AnExpandedTagThatAScriptPassesOnIsStillATag)
{
   std::string record = addTaggedString("Record");
   std::string echo = addTaggedString("Echo");
   std::string format = addTaggedString("Hi %1!");
   Con::setVariable("record", record.c_str());
   Con::setVariable("echo", echo.c_str());
   Con::setVariable("format", format.c_str());
   Con::setVariable("host", hostId.c_str());
   Con::evaluate("function clientCmdEcho(%message, %who, %command)"
                 "{ commandToServer($record, %message, \"Ann\"); commandToServer(%command, 7); }");
   Con::evaluate("commandToClient($host, $echo, $format, \"Bob\", $record);");
   exchange(3);
   std::string expanded = "\x01" + format.substr(1) + " Hi Ann!";
   EXPECT_EQ((std::vector<std::vector<std::string>>{{"serverCmdRecord", hostId, expanded, "Ann"},
                                                    {"serverCmdRecord", hostId, "7"}}),
             gCalls);
}

// A tag whose string was removed names nothing: it travels as the empty
// text and takes no slot, so that a text that reuses its id arrives as
// itself; as the command it is refused.
TEST_F(RemoteCommandTest, ARemovedTagTravelsAsTheEmptyTextAndTakesNoSlot)
{
   std::string command = tag("Record");
   std::string stale = addTaggedString("Old");
   Con::executef(2, "removeTaggedString", stale.c_str());
   const char* args[] = {command.c_str(), stale.c_str(), "x"};
   NetConnection::sendRemoteCommand(3, args, client);
   exchange();
   std::string fresh = addTaggedString("New");
   ASSERT_EQ(stale, fresh) << "the freed id is taken again";
   const char* again[] = {command.c_str(), fresh.c_str()};
   NetConnection::sendRemoteCommand(2, again, client);
   std::string gone = addTaggedString("Gone");
   Con::executef(2, "removeTaggedString", gone.c_str());
   const char* staleCommand[] = {gone.c_str()};
   ConsoleCapture capture;
   NetConnection::sendRemoteCommand(1, staleCommand, client);
   exchange();

   ASSERT_EQ(2u, gCalls.size());
   EXPECT_EQ((std::vector<std::string>{"serverCmdRecord", hostId, "", "x"}), gCalls[0]);
   std::string expanded = "\x01" + fresh.substr(1) + " New";
   EXPECT_EQ((std::vector<std::string>{"serverCmdRecord", hostId, expanded}), gCalls[1]);
   EXPECT_EQ(std::vector<std::string>{"Remote Command Error - command must be a tag."},
             capture.errors());
}

TEST_F(RemoteCommandTest, CommandToClientCallsClientCmdWithoutAnId)
{
   tag("Record");
   Con::setVariable("host", hostId.c_str());
   Con::evaluate("commandToClient($host, $tag, 1, 2);");
   Con::evaluate("commandToClient(\"NoSuchObject\", $tag, 3);");
   exchange();
   ASSERT_EQ(1u, gCalls.size());
   EXPECT_EQ((std::vector<std::string>{"clientCmdRecord", "1", "2"}), gCalls[0]);
}

// A server command that deletes the sending client's connection (a kick)
// runs inside the packet that carried it; the events after it in that packet
// are dropped with the connection and nothing touches it afterwards.
TEST_F(RemoteCommandTest, AServerCommandMayDeleteTheConnectionThatSentIt)
{
   Con::evaluate("function serverCmdKick(%client) { %client.delete(); }");
   std::string kick = addTaggedString("Kick");
   std::string record = tag("Record");
   const char* kickArgs[] = {kick.c_str()};
   const char* recordArgs[] = {record.c_str(), "after"};
   NetConnection::sendRemoteCommand(1, kickArgs, client);
   NetConnection::sendRemoteCommand(2, recordArgs, client);
   SimObjectPtr<NetConnection> watch(host);
   exchange();
   EXPECT_TRUE(watch.isNull());
   host = nullptr;
   EXPECT_TRUE(gCalls.empty());
   exchange(); // the client keeps running without its partner
}

// A client command that ends the game deletes both ends of a local pair,
// the sending host among them, while the host's packet is being sent.
TEST_F(RemoteCommandTest, AClientCommandMayDeleteBothEndsOfALocalPair)
{
   Con::setVariable("client", std::to_string(client->getId()).c_str());
   Con::setVariable("host", hostId.c_str());
   Con::evaluate("function clientCmdQuit() { $client.delete(); $host.delete(); }");
   std::string quit = tag("Quit");
   const char* args[] = {quit.c_str()};
   NetConnection::sendRemoteCommand(1, args, host);
   SimObjectPtr<NetConnection> watchHost(host), watchClient(client);
   exchange();
   EXPECT_TRUE(watchHost.isNull());
   EXPECT_TRUE(watchClient.isNull());
   host = client = nullptr;
}

// A command whose arguments no packet can carry is refused when it is sent;
// the commands sent after it still arrive, in order.
TEST_F(RemoteCommandTest, ACommandLargerThanAPacketIsRefusedAndLaterCommandsArrive)
{
   tag("Record");
   std::string text;
   for (U32 i = 0; text.size() < 255; ++i)
      text += char('!' + (i * 37) % 90); // varied, so that packing cannot shrink it much
   Con::setVariable("big", text.c_str());
   std::string big = "commandToServer($tag";
   for (U32 i = 0; i < NetConnection::MaxRemoteCommandArgs - 1; ++i)
      big += ", $big";
   big += ");";
   ConsoleCapture capture;
   Con::evaluate("commandToServer($tag, 1);");
   Con::evaluate(big.c_str());
   Con::evaluate("commandToServer($tag, 2);");
   exchange(3);
   EXPECT_EQ((std::vector<std::vector<std::string>>{{"serverCmdRecord", hostId, "1"},
                                                    {"serverCmdRecord", hostId, "2"}}),
             gCalls);
   EXPECT_EQ(std::vector<std::string>{"NetConnection::queueEvent - cannot send an event of "
                                      "class RemoteCommandEvent: it is larger than a packet"},
             capture.errors());
}

TEST_F(RemoteCommandTest, ACommandThatIsNotATagIsRefusedAtTheSender)
{
   ConsoleCapture capture;
   Con::evaluate("commandToServer(\"Record\", 1);");
   exchange();
   EXPECT_TRUE(gCalls.empty());
   EXPECT_EQ(std::vector<std::string>{"Remote Command Error - command must be a tag."},
             capture.errors());
}

// Bad counts, a first argument that is no tag index and a cut stream are
// refused by the reader; nothing runs.
TEST_F(RemoteCommandTest, ABadPacketIsRefusedAndNothingRuns)
{
   struct BadCase
   {
      const char* what;
      std::vector<std::pair<U32, U32>> fields; // (value, width), LSB first
   };
   const BadCase cases[] = {
      {"no arguments", {{0, 5}}},
      {"21 arguments", {{21, 5}}},
      {"first not a tag", {{1, 5}, {3, 2}, {0, 1}, {1, 1}, {7, 7}}},
      {"cut short", {{2, 5}, {2, 2}, {0, 5}, {3, 2}}},
   };
   for (const BadCase& c : cases)
   {
      U8 buffer[8] = {};
      BitStream writer(buffer, sizeof(buffer));
      U32 bits = 0;
      for (auto [value, width] : c.fields)
      {
         writer.writeInt(S32(value), S32(width));
         bits += width;
      }
      BitStream reader(buffer, S32((bits + 7) / 8));
      auto* event = dynamic_cast<NetEvent*>(AbstractClassRep::createByName("RemoteCommandEvent"));
      ASSERT_TRUE(event);
      event->incRef();
      NetConnection::clearPacketError();
      event->unpack(host, &reader);
      EXPECT_STREQ("Invalid packet.", NetConnection::getPacketError()) << c.what;
      event->onReceived(host);
      event->decRef();
   }
   NetConnection::clearPacketError();
   EXPECT_TRUE(gCalls.empty());
}
} // namespace

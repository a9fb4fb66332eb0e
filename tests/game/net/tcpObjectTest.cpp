// TCPObject over loopback against tools/netPeer.py: lines split across
// receives, what send puts on the wire, a listener's connection adopted by a
// new object (and closed when none adopts it), the 64 KB line limit, failed
// connects, callbacks that delete their object, and events for tags without
// an object.
#include "netObjectSupport.h"

#include "../../core/consoleCapture.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "game/net/tcpObject.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
class TcpObjectTest : public NetObjectSuite
{
protected:
   // A TCPObject named name, connected to the peer (both ends have seen it).
   TCPObject* connectTo(const char* name, NetPeer& peer)
   {
      // The name serves as object name and as script variable-free reference, so it must be a
      // plain identifier and not in use by another object.
      Con::evaluatef("new TCPObject(%s); %s.connect(\"127.0.0.1:%u\");", name, name, peer.port());
      // Waiting for the peer also runs the socket passes, so onConnected may already be logged
      // when awaitRecord looks for it.
      EXPECT_EQ("ACCEPTED", peer.awaitLine("ACCEPTED"));
      EXPECT_TRUE(awaitRecord(std::string(name) + " onConnected"));
      return dynamic_cast<TCPObject*>(Sim::findObject(name));
   }
};

U16 boundPort(U32 socket)
{
   // Zeroed first, so a failing getsockname gives port 0. The port is stored in network byte
   // order, hence ntohs.
   sockaddr_in address{};
   socklen_t length = sizeof(address);
   getsockname(S32(socket), reinterpret_cast<sockaddr*>(&address), &length);
   return ntohs(address.sin_port);
}

TEST_F(TcpObjectTest, LinesJoinAcrossReceivesWithoutTheirCarriageReturn)
{
   NetPeer peer({"tcp-server"});
   TCPObject* object = connectTo("Lines", peer);
   ASSERT_NE(nullptr, object);
   EXPECT_EQ(U32(TCPObject::Connected), object->getState());

   peer.sendBytes("a\r\n");
   ASSERT_TRUE(awaitRecord("Lines onLine|a"));
   peer.sendBytes("b");
   // Waiting until "b" is held as a partial line makes sure that it came in a receive of its own;
   // sent together with "c", the bytes could arrive at once and nothing would be joined.
   ASSERT_TRUE(pumpUntil([&] { return object->getPendingLength() == 1; }));
   peer.sendBytes("c\n");
   ASSERT_TRUE(awaitRecord("Lines onLine|bc"));
   EXPECT_EQ((std::vector<std::string>{"Lines onConnected", "Lines onLine|a", "Lines onLine|bc"}),
             netRecords());

   // Each argument's bytes in order, nothing between or after them.
   evalScript("Lines.send(\"x\", \"yz\", \"\\n\");");
   // The doubled backslash reaches the script as \n, which makes the last argument a single
   // newline byte.
   EXPECT_EQ("xyz\n", peer.awaitBytes(4));

   peer.command("close");
   ASSERT_TRUE(awaitRecord("Lines onDisconnect"));
   EXPECT_EQ(U32(TCPObject::Disconnected), object->getState());
}

TEST_F(TcpObjectTest, ZeroByteEndsALineAndAPartialLineIsDeliveredBeforeTheDisconnect)
{
   NetPeer peer({"tcp-server"});
   ASSERT_NE(nullptr, connectTo("Zero", peer));
   // The length is given because the text has a zero byte inside and would otherwise end after
   // "one": 3 + 1 + 3 + 2 + 5 = 14.
   peer.sendBytes(std::string("one\0two\r\nthree", 14));
   peer.command("close");
   ASSERT_TRUE(awaitRecord("Zero onDisconnect"));
   // "three" has no line end; the closing connection delivers it, before onDisconnect.
   EXPECT_EQ((std::vector<std::string>{"Zero onConnected", "Zero onLine|one", "Zero onLine|two",
                                       "Zero onLine|three", "Zero onDisconnect"}),
             netRecords());
}

TEST_F(TcpObjectTest, ListenersConnectionIsAdoptedByANewObject)
{
   // The function belongs to the object's own namespace, and Parent reaches the suite's recording
   // callback. Adoption has to happen inside this callback, by creating an object with the offered
   // tag.
   evalScript("function Listener::onConnectRequest(%this, %address, %tag) {"
              "  Parent::onConnectRequest(%this, %address, %tag);"
              "  if ($adopt) new TCPObject(Accepted, %tag); }");
   // Port 0 lets the system choose, so the real port is read back from the socket below. $adopt is
   // set before any client connects.
   evalScript("new TCPObject(Listener); Listener.listen(0); $adopt = true;");
   TCPObject* listener = dynamic_cast<TCPObject*>(Sim::findObject("Listener"));
   ASSERT_NE(nullptr, listener);
   EXPECT_EQ(U32(TCPObject::Listening), listener->getState());
   const U16 port = boundPort(listener->getTag());

   NetPeer client({"tcp-client", std::to_string(port)});
   ASSERT_TRUE(pumpUntil([] { return Sim::findObject("Accepted") != nullptr; }));
   // The request is the only entry: an adopted object is connected from the start and gets no
   // onConnected.
   ASSERT_EQ(1u, netRecords().size());
   // The client's own port is not known beforehand, so only the text before it is compared.
   EXPECT_EQ(0u, netRecords()[0].rfind("Listener onConnectRequest|IP:127.0.0.1:", 0))
       << netRecords()[0];
   TCPObject* accepted = dynamic_cast<TCPObject*>(Sim::findObject("Accepted"));
   ASSERT_NE(nullptr, accepted);
   EXPECT_EQ(U32(TCPObject::Connected), accepted->getState());
   EXPECT_EQ(accepted, TCPObject::find(accepted->getTag()));

   client.sendBytes("hello\n");
   ASSERT_TRUE(awaitRecord("Accepted onLine|hello"));
   evalScript("Accepted.send(\"back\");");
   EXPECT_EQ("back", client.awaitBytes(4));

   // Only the connection being offered may be adopted, and only once.
   {
      ConsoleCapture capture;
      // A real tag, but its connection already belongs to Accepted.
      Con::evaluatef("new TCPObject(Thief, %u);", accepted->getTag());
      evalScript("new TCPObject(Thief2, 1);");
      evalScript("new TCPObject(Thief3, 1, 2);");
      const auto errors = capture.errors();
      // Three objects are refused but only two with this message; the one given an extra argument
      // does not produce it.
      EXPECT_EQ(2, std::count_if(errors.begin(), errors.end(),
                                 [](const std::string& line) {
                                    return line.find("is no connection offered to adopt.") !=
                                           std::string::npos;
                                 }));
   }
   EXPECT_EQ(nullptr, Sim::findObject("Thief"));
   EXPECT_EQ(nullptr, Sim::findObject("Thief2"));
   EXPECT_EQ(nullptr, Sim::findObject("Thief3"));

   // A connection no script adopts is closed.
   evalScript("$adopt = false;");
   NetPeer refused({"tcp-client", std::to_string(port)});
   // The client sees the end of its stream without having sent anything.
   EXPECT_EQ("EOF", refused.awaitLine("EOF"));
}

TEST_F(TcpObjectTest, ALineWithoutEndIsDeliveredAt64KB)
{
   NetPeer peer({"tcp-server"});
   TCPObject* object = connectTo("Long", peer);
   ASSERT_NE(nullptr, object);
   // Logs the length instead of the text, which keeps the entries short and shows where the line
   // was cut.
   evalScript("function Long::onLine(%this, %line) { netRecord(\"length\" SPC strlen(%line)); }");
   peer.sendBytes(std::string(100 * 1024, 'x'));
   ASSERT_TRUE(awaitRecord("length 65536"));
   // The rest, 102400 - 65536 = 36864 bytes, stays pending because no line end has come; closing
   // delivers it as a second line.
   ASSERT_TRUE(pumpUntil([&] { return object->getPendingLength() == 100 * 1024 - 65536; }));
   peer.command("close");
   ASSERT_TRUE(awaitRecord("Long onDisconnect"));
   EXPECT_EQ((std::vector<std::string>{"Long onConnected", "length 65536", "length 36864",
                                       "Long onDisconnect"}),
             netRecords());
}

TEST_F(TcpObjectTest, ACallbackMayDeleteItsObject)
{
   struct Case
   {
      const char* bytes;
      const char* firstLine;
   };
   // A line with more lines behind it in the same receive; a partial line
   // delivered at the disconnect, before "onDisconnect" would run.
   const Case cases[] = {{"one\ntwo\nthree\n", "one"}, {"partial", "partial"}};
   // Deletes the object from inside its own callback, while the code that called it may still have
   // lines to deliver.
   evalScript("function Doomed::onLine(%this, %line) { netRecord(\"deleting\" SPC %line); "
              "%this.delete(); }");
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.bytes);
      // SetUp runs once for the test, not for each case, so the list is emptied here.
      netRecords().clear();
      NetPeer peer({"tcp-server"});
      ASSERT_NE(nullptr, connectTo("Doomed", peer));
      peer.sendBytes(c.bytes);
      // Only the case without a newline needs the close; the other one gets its first line from
      // the receive itself.
      if (std::string(c.bytes).find('\n') == std::string::npos)
         peer.command("close");
      // Waits for the name to vanish, since no callback follows the deletion that could be waited
      // for.
      ASSERT_TRUE(pumpUntil([] { return Sim::findObject("Doomed") == nullptr; }))
          << ::testing::PrintToString(netRecords());
      // Exactly two entries: neither the remaining lines nor onDisconnect may reach the deleted
      // object.
      EXPECT_EQ(
          (std::vector<std::string>{"Doomed onConnected", std::string("deleting ") + c.firstLine}),
          netRecords());
   }
}

TEST_F(TcpObjectTest, FailedConnectsReportThroughCallbacks)
{
   struct Case
   {
      const char* address;
      const char* record;
   };
   // The first two addresses fail as connects, the third at name lookup, since names under
   // .invalid are reserved never to resolve.
   const Case cases[] = {
       {"ipx:broadcast", "Failing onConnectFailed"},
       {"broadcast:80", "Failing onConnectFailed"},
       {"no-such-host.invalid:80", "Failing onDNSFailed"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.address);
      netRecords().clear();
      Con::evaluatef("new TCPObject(Failing); Failing.connect(\"%s\");", c.address);
      ASSERT_TRUE(awaitRecord(c.record));
      // A failed connect leaves the object in place and back in its unconnected state.
      EXPECT_EQ(U32(TCPObject::Disconnected),
                dynamic_cast<TCPObject*>(Sim::findObject("Failing"))->getState());
      // Frees the name for the next case.
      evalScript("Failing.delete();");
   }
}

TEST_F(TcpObjectTest, EventsForTagsWithoutAnObjectAreIgnored)
{
   ConsoleCapture capture;
   ConnectedReceiveEvent receive;
   receive.tag = 4242;
   // The size counts 8 more than the three bytes copied into data.
   receive.size = 8 + 3;
   std::memcpy(receive.data, "ab\n", 3);
   // Posted straight to the game object, so no socket takes part.
   mGame.postEvent(receive);
   ConnectedNotifyEvent notify;
   notify.tag = 4242;
   notify.state = ConnectedNotifyEvent::Connected;
   mGame.postEvent(notify);
   // Only the receive event logs a message; the notify event passes silently.
   EXPECT_EQ(std::vector<std::string>{"Got bad connected receive event."}, capture.at(Con::Normal));
   EXPECT_TRUE(netRecords().empty());
}

TEST_F(TcpObjectTest, ListenRefusesWhatIsNoPort)
{
   evalScript("new TCPObject(Deaf);");
   SimObjectPtr<TCPObject> deaf = dynamic_cast<TCPObject*>(Sim::findObject("Deaf"));
   ASSERT_FALSE(deaf.isNull());
   // One past the largest port, a negative number, a word, nothing at all, and a number too large
   // for 32 bits.
   for (const char* port : {"65536", "-1", "http", "", "99999999999"})
   {
      ConsoleCapture capture;
      Con::evaluatef("Deaf.listen(\"%s\");", port);
      EXPECT_EQ(
          std::vector<std::string>{"TCPObject::listen: " + std::string(port) + " is no port."},
          capture.errors());
      EXPECT_EQ(U32(TCPObject::Disconnected), deaf->getState());
      // A refusal must not leave a socket behind, so the same object can serve for the next case.
      EXPECT_EQ(Net::InvalidSocket, deaf->getTag());
   }
}

TEST_F(TcpObjectTest, NamedObjectsJoinTheGroupAndGetTheirOwnNamespace)
{
   evalScript("new TCPObject(Own); function Own::ping(%this) { return \"own\"; }");
   SimObject* own = Sim::findObject("Own");
   ASSERT_NE(nullptr, own);
   // The function was defined for the name Own, not for TCPObject, so the call works only if the
   // object is linked to that namespace.
   EXPECT_EQ("own", evalScript("return Own.ping();"));
   // This is the group TearDown empties, so objects a test leaves behind are deleted there.
   EXPECT_EQ(Sim::getStandardObject("TCPGroup"), own->getGroup());
}
} // namespace

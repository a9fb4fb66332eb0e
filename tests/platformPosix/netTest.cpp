// The socket layer over loopback: address texts, the datagram port and its
// own-port filter, TCP notifications in order, host look-ups handed back to
// the main thread, and the journal hooks.
#include "platform/platformNet.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "../netPump.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "platform/gameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
// The game object of these tests: every event it is given, as text.
class EventLog : public GameInterface
{
public:
   void handlePacketReceiveEvent(const PacketReceiveEvent& e) override
   {
      char from[256];
      Net::formatAddress(e.sourceAddress, from);
      log.push_back(std::string("packet ") + from + " " +
                    std::string(reinterpret_cast<const char*>(e.data), e.dataSize()));
   }
   void handleConnectedAcceptEvent(const ConnectedAcceptEvent& e) override
   {
      log.push_back("accept");
      // Kept so that a test can send on the accepted end or close it. The check below needs
      // listener to be set before events are pumped.
      accepted = e.connectionTag;
      EXPECT_EQ(listener, e.portTag);
   }
   void handleConnectedReceiveEvent(const ConnectedReceiveEvent& e) override
   {
      log.push_back("receive " + std::string(reinterpret_cast<const char*>(e.data), e.dataSize()));
   }
   void handleConnectedNotifyEvent(const ConnectedNotifyEvent& e) override
   {
      // In the tests below, 0 is a host name found, 1 a failed look-up, 2 connected, 3 a refused
      // connect and 4 a connection closed by the other end.
      log.push_back("notify " + std::to_string(e.state));
   }

   std::vector<std::string> log;
   U32 listener = Net::InvalidSocket;
   U32 accepted = Net::InvalidSocket;
};

// Sockets here are mostly bound to port 0, which lets the system choose; this asks which port it
// chose, converted from network byte order.
U16 localPort(S32 socket)
{
   sockaddr_in address;
   socklen_t length = sizeof(address);
   getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
   return ntohs(address.sin_port);
}

// A plain UDP socket on a loopback port of its own.
struct Peer
{
   Peer()
   {
      fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      // The port stays 0 from the initializer, so the system picks a free one and peers do not
      // collide.
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      port = localPort(fd);
   }
   ~Peer() { close(fd); }
   // An empty text still sends a datagram, one of length zero.
   void sendTo(U16 target, const std::string& text)
   {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(target);
      sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
   }
   S32 fd;
   U16 port;
};

// The layer's datagram socket: the one bound to its own port.
S32 ownDatagramSocket()
{
   // The test has no direct access to the layer's descriptor, so it tries the low numbers;
   // getsockopt fails for those that are not sockets.
   for (S32 fd = 0; fd < 1024; ++fd)
   {
      S32 type = 0;
      socklen_t length = sizeof(type);
      // The order counts: the port is looked up after the descriptor has proved to be a datagram
      // socket.
      if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM &&
          localPort(fd) == Net::getOwnPort())
         return fd;
   }
   return -1;
}

// Waits (at most a minute) until every socket has something to read, without
// reading it.
bool readable(std::vector<S32> sockets)
{
   std::vector<pollfd> waits;
   for (S32 fd : sockets)
      waits.push_back({fd, POLLIN, 0});
   const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (std::chrono::steady_clock::now() < until)
   {
      // poll returns as soon as one socket is ready, so the loop goes on until a single call finds
      // them all ready. Data that is not read stays reported by later calls.
      if (poll(waits.data(), waits.size(), 100) < 0)
         return false;
      if (std::all_of(waits.begin(), waits.end(),
                      [](const pollfd& wait) { return (wait.revents & POLLIN) != 0; }))
         return true;
   }
   return false;
}

// The threads of this process (each host look-up runs on one of its own).
size_t threadCount()
{
   size_t count = 0;
   // Linux lists each thread of the process as a directory here.
   for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
      count += task.is_directory();
   return count;
}

class NetTest : public ::testing::Test
{
protected:
   // Clears an address that an earlier test may have left, which openPort would otherwise bind to.
   void SetUp() override { Con::setVariable("Pref::Net::BindAddress", ""); }
   // Runs while game still exists, since the fixture's members are destroyed after TearDown.
   void TearDown() override { Net::shutdown(); }
   EventLog game;
};

// --- addresses ------------------------------------------------------------------------------

TEST(NetAddressText, ParsesAndFormatsTheTextForms)
{
   struct Case
   {
      const char* text;
      const char* formatted; // null: not an address
   };
   // A text without a port gets 28000. The refused ones cover a port one above the 16-bit limit,
   // letters after the digits, and a name under .invalid, a domain reserved so that it does not
   // resolve.
   const Case cases[] = {
      {"ip:10.0.0.5", "IP:10.0.0.5:28000"},
      {"Broadcast:29000", "IP:Broadcast:29000"},
      {"IP:127.0.0.1:80", "IP:127.0.0.1:80"},
      {"localhost:5", "IP:127.0.0.1:5"},
      {"ipx:broadcast:1234", "IPX:00000000:FFFFFFFFFFFF:1234"},
      {"IPX:BROADCAST", "IPX:00000000:FFFFFFFFFFFF:28000"},
      {"ipx:0a0b0c0d:010203040506:77", "IPX:0A0B0C0D:010203040506:77"},
      {"ipx:0a0b0c0d:010203040506", "IPX:0A0B0C0D:010203040506:28000"},
      {"ipx:nonsense", nullptr},
      {"10.0.0.5:65536", nullptr},
      {"10.0.0.5:12ab", nullptr},
      {"no-such-host.invalid", nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      NetAddress address;
      // Compares success with expectation in both directions, so an accepted bad text fails as
      // much as a refused good one.
      ASSERT_EQ(c.formatted != nullptr, Net::parseAddress(c.text, &address));
      if (!c.formatted)
         continue;
      char text[256];
      Net::formatAddress(address, text);
      EXPECT_STREQ(c.formatted, text);
   }
   NetAddress ipx;
   ASSERT_TRUE(Net::parseAddress("ipx:broadcast:1234", &ipx));
   EXPECT_EQ(U32(NetAddress::IPXAddress), ipx.type);
   EXPECT_EQ(1234, ipx.port);
}

TEST(NetAddressText, OverlongTextIsNotAnAddress)
{
   std::string text(256, '1');
   NetAddress address;
   EXPECT_FALSE(Net::parseAddress(text.c_str(), &address));
}

TEST(NetAddressText, ComparisonLooksAtTheNodeOnlyForIpx)
{
   NetAddress a, b;
   Net::parseAddress("1.2.3.4:5", &a);
   b = a;
   // An IP address does not use the node number, so this difference must not count; the port below
   // must.
   b.nodeNum[0] = 9;
   EXPECT_TRUE(Net::compareAddresses(a, b));
   b.port = 6;
   EXPECT_FALSE(Net::compareAddresses(a, b));
   Net::parseAddress("ipx:broadcast", &a);
   b = a;
   // Changes the last byte of the broadcast node from FF to 00, which matters for IPX.
   b.nodeNum[5] = 0;
   EXPECT_FALSE(Net::compareAddresses(a, b));
}

// --- datagrams ---------------------------------------------------------------------------------

TEST_F(NetTest, DatagramsBecomePacketEventsButOwnOnesAreDropped)
{
   ConsoleCapture console;
   ASSERT_TRUE(Net::openPort(0));
   U16 port = Net::getOwnPort();
   ASSERT_NE(0, port);
   // The message names the port asked for, 0, while getOwnPort gives the one the system chose.
   EXPECT_EQ("UDP initialized on port 0", console.all().back().second);

   NetAddress self;
   ASSERT_TRUE(Net::parseAddress(("127.0.0.1:" + std::to_string(port)).c_str(), &self));
   // Sent before the peer's datagrams, so if the filter let it through it would show up in the log
   // along with them.
   EXPECT_EQ(Net::NoError, Net::sendto(self, reinterpret_cast<const U8*>("own"), 3));
   Peer peer;
   peer.sendTo(port, "one");
   // Gives no event, and must not stop the reading before "two" is reached.
   peer.sendTo(port, "");
   peer.sendTo(port, "two");
   std::string from = "IP:127.0.0.1:" + std::to_string(peer.port);
   ASSERT_TRUE(pumpUntil([&] { return game.log.size() >= 2; }));
   // One more pass, so that a surplus event would still get into the log before it is compared.
   Net::process();
   EXPECT_EQ((std::vector<std::string>{"packet " + from + " one", "packet " + from + " two"}), game.log);
}

TEST_F(NetTest, APortInUseIsReportedAndLeavesSendsFailing)
{
   Peer busy;
   ConsoleCapture console;
   // The peer already holds this port, so the bind fails.
   EXPECT_FALSE(Net::openPort(busy.port));
   EXPECT_EQ((std::vector<std::string>{"Unable to initialize UDP - error 5"}), console.errors());
   NetAddress target;
   Net::parseAddress("127.0.0.1:9", &target);
   // The failed open leaves no socket to send from, so even a valid address gives an error.
   EXPECT_EQ(Net::UnknownError, Net::sendto(target, reinterpret_cast<const U8*>("x"), 1));
}

TEST_F(NetTest, BindAddressComesFromThePreference)
{
   ConsoleCapture console;
   Con::setVariable("Pref::Net::BindAddress", "127.0.0.1");
   EXPECT_TRUE(Net::openPort(0));
   Con::setVariable("Pref::Net::BindAddress", "nonsense");
   // A preference that is not an address costs a warning, but the port still opens.
   EXPECT_TRUE(Net::openPort(0));
   EXPECT_EQ((std::vector<std::string>{"inet_addr() failed for nonsense while binding!"}), console.warnings());
   EXPECT_EQ("Binding server port to 127.0.0.1", console.all().front().second);
}

TEST_F(NetTest, IpxDestinationsCannotBeSent)
{
   ASSERT_TRUE(Net::openPort(0));
   NetAddress ipx;
   Net::parseAddress("ipx:broadcast", &ipx);
   // The port is open and the text parses, so the refusal comes from the kind of address alone.
   EXPECT_EQ(Net::UnknownError, Net::sendto(ipx, reinterpret_cast<const U8*>("x"), 1));
}

// --- TCP ------------------------------------------------------------------------------------------

TEST_F(NetTest, ConnectAcceptDataAndCloseArriveInOrder)
{
   game.listener = Net::openListenPort(0);
   ASSERT_NE(Net::InvalidSocket, game.listener);
   // The layer's socket numbers are system descriptors, so localPort can be asked about them
   // directly.
   std::string target = "ip:127.0.0.1:" + std::to_string(localPort(S32(game.listener)));
   U32 client = Net::openConnectTo(target.c_str());
   ASSERT_NE(Net::InvalidSocket, client);
   ASSERT_TRUE(pumpUntil([&] { return game.log.size() >= 2; }));
   EXPECT_EQ((std::vector<std::string>{"accept", "notify 2"}), game.log);

   game.log.clear();
   const U8 hello[] = {'h', 'i'};
   EXPECT_EQ(Net::NoError, Net::send(game.accepted, hello, 2));
   // The client has not read anything yet. The data sent must still be reported before the close,
   // not be dropped with the connection.
   Net::closeSocket(game.accepted); // data and close at once
   ASSERT_TRUE(pumpUntil([&] { return !game.log.empty() && game.log.back() == "notify 4"; }));
   EXPECT_EQ((std::vector<std::string>{"receive hi", "notify 4"}), game.log);
   Net::closeConnectTo(client);
}

TEST_F(NetTest, DatagramsComeBeforeTcpEventsOfTheSamePass)
{
   ASSERT_TRUE(Net::openPort(0));
   game.listener = Net::openListenPort(0);
   U32 client = Net::openConnectTo(("127.0.0.1:" + std::to_string(localPort(S32(game.listener)))).c_str());
   ASSERT_TRUE(pumpUntil([&] { return game.log.size() >= 2; }));
   game.log.clear();
   const U8 tcp[] = {'t'};
   // The TCP byte is sent first, so an order that merely followed sending would put it ahead of
   // the datagram.
   Net::send(client, tcp, 1);
   Peer peer;
   peer.sendTo(Net::getOwnPort(), "u");
   // Both have arrived before the pass.
   const S32 datagrams = ownDatagramSocket();
   ASSERT_NE(-1, datagrams);
   // Both must be waiting before the single pass below; otherwise the log would show which arrived
   // first and not the order within a pass.
   ASSERT_TRUE(readable({datagrams, S32(game.accepted)}));
   Net::process();
   ASSERT_EQ(2u, game.log.size());
   EXPECT_EQ("packet IP:127.0.0.1:" + std::to_string(peer.port) + " u", game.log[0]);
   EXPECT_EQ("receive t", game.log[1]);
   Net::closeConnectTo(client);
}

TEST_F(NetTest, ARefusedConnectIsReportedAsFailed)
{
   U32 probe = Net::openSocket();
   // Binding to port 0 finds a free port; closing the socket again leaves a port number that
   // refuses connections.
   Net::bindToAddress(probe, 0);
   U16 closedPort = localPort(S32(probe));
   Net::closeSocket(probe); // nothing listens there now
   U32 client = Net::openConnectTo(("127.0.0.1:" + std::to_string(closedPort)).c_str());
   // The connect does not wait for its outcome: a socket is returned at once and the refusal
   // arrives later as an event.
   ASSERT_NE(Net::InvalidSocket, client);
   ASSERT_TRUE(pumpUntil([&] { return !game.log.empty(); }));
   EXPECT_EQ((std::vector<std::string>{"notify 3"}), game.log);
   Net::closeConnectTo(client);
}

TEST_F(NetTest, HostNamesAreLookedUpOffTheMainThread)
{
   game.listener = Net::openListenPort(0);
   std::string port = std::to_string(localPort(S32(game.listener)));
   U32 client = Net::openConnectTo(("localhost:" + port).c_str());
   ASSERT_NE(Net::InvalidSocket, client);
   ASSERT_TRUE(pumpUntil([&] { return game.log.size() >= 3; }));
   // Resolved first; accept and connect come from the same later pass.
   ASSERT_EQ("notify 0", game.log[0]);
   // Accept and connect may come in either order within their pass, so this counts the entry and
   // does not fix its position.
   EXPECT_EQ(1, std::count(game.log.begin(), game.log.end(), "notify 2"));
   Net::closeConnectTo(client);
   // Closing the client makes the accepted end report 4. It is awaited here, so that it cannot
   // land in the log after the clear below.
   ASSERT_TRUE(pumpUntil([&] { return game.log.back() == "notify 4"; })); // the accepted end

   game.log.clear();
   U32 failing = Net::openConnectTo("no-such-host.invalid:5");
   ASSERT_TRUE(pumpUntil([&] { return !game.log.empty(); }));
   // A failed look-up ends the attempt: no connect follows, so no second notification.
   EXPECT_EQ((std::vector<std::string>{"notify 1"}), game.log);
   Net::closeConnectTo(failing);

   game.log.clear();
   // Taken before the look-up starts its thread; when the count is back at this value, that thread
   // has ended.
   const size_t threads = threadCount();
   U32 dropped = Net::openConnectTo(("localhost:" + port).c_str());
   Net::closeConnectTo(dropped); // the look-up's result is dropped
   // Once its thread has ended, the next pass takes the result.
   ASSERT_TRUE(pumpUntil([&] { return threadCount() == threads; }));
   Net::process();
   // A result that was not dropped would appear as "notify 0".
   EXPECT_TRUE(game.log.empty());
}

TEST_F(NetTest, TextsThatCannotConnectGiveNoSocket)
{
   // IPX and broadcast targets cannot carry a TCP connection, and the last text has no valid port.
   // They fail at once, without a socket or a notification.
   for (const char* text : {"ipx:broadcast", "IPX:0a0b0c0d:010203040506:5", "broadcast:5", "ip:BROADCAST",
                            "127.0.0.1:notaport"})
   {
      SCOPED_TRACE(text);
      EXPECT_EQ(Net::InvalidSocket, Net::openConnectTo(text));
   }
   EXPECT_EQ(Net::NotASocket, Net::closeSocket(Net::InvalidSocket));
}

// --- journals --------------------------------------------------------------------------------------

TEST_F(NetTest, RecordedSocketValuesReplaceTheNetworkOnPlayback)
{
   TempDir dir;
   std::string path = dir.path() + "/net.jrn";
   ASSERT_TRUE(game.startJournalRecording(path.c_str()));
   U32 listener = Net::openListenPort(0);
   U8 byte = 1;
   // There is no such socket, so the recorded result is whatever error this gives; playback has to
   // return the same one.
   Net::Error sent = Net::sendtoSocket(Net::InvalidSocket, &byte, 1);
   game.stopJournal();
   Net::closeSocket(listener);

   ASSERT_TRUE(game.startJournalPlayback(path.c_str(), false));
   // Playback hands out the recorded values in call order: the socket recorded from openListenPort
   // is returned here, although this is a different function and a different target.
   EXPECT_EQ(listener, Net::openConnectTo("127.0.0.1:1"));
   // 12345 stands for no socket opened here; the result comes from the journal.
   EXPECT_EQ(sent, Net::sendtoSocket(12345, &byte, 1));
   ASSERT_TRUE(Net::openPort(0));
   NetAddress self;
   Net::parseAddress(("127.0.0.1:" + std::to_string(Net::getOwnPort())).c_str(), &self);
   Peer peer;
   NetAddress peerAddress;
   Net::parseAddress(("127.0.0.1:" + std::to_string(peer.port)).c_str(), &peerAddress);
   // Reports success during playback without sending, which the peer's empty queue confirms below.
   EXPECT_EQ(Net::NoError, Net::sendto(peerAddress, &byte, 1));
   char buffer[4];
   // MSG_DONTWAIT makes recv return -1 at once when nothing is queued, so the test does not hang.
   EXPECT_EQ(-1, recv(peer.fd, buffer, sizeof(buffer), MSG_DONTWAIT)); // nothing was sent
   game.stopJournal();
}
} // namespace

namespace
{
TEST(NetRandom, SystemRandomFillsTheWholeBuffer)
{
   // 64 zero bytes twice in a row from a working source: odds of 2^-512.
   U8 first[64] = {}, second[64] = {};
   ASSERT_TRUE(Net::getSystemRandom(first, sizeof(first)));
   ASSERT_TRUE(Net::getSystemRandom(second, sizeof(second)));
   EXPECT_NE(0, std::memcmp(first, second, sizeof(first)));
   // Both buffers start as zeros, so one the call left untouched would be caught here.
   EXPECT_NE(std::vector<U8>(64, 0), std::vector<U8>(first, first + 64));
}
} // namespace

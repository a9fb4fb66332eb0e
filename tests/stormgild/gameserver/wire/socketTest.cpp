#include "stormgild/gameserver/wire/backgroundConnect.h"
#include "stormgild/gameserver/wire/bioSocket.h"
#include "stormgild/gameserver/wire/digest.h"
#include "stormgild/gameserver/wire/openSsl.h"
#include "stormgild/utility/exception.h"

#include "../../exceptionText.h"
#include "../drivenSocketClock.h"
#include "../loopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

using namespace Thaumarchs::GameServer;

namespace
{
// The listener, with the address a socket connects to.
class Listener : public LoopbackListener
{
public:
   SocketAddress address() const { return resolveAddress("127.0.0.1", port()); }
};

// A port on which nothing listens: one that was just bound and released.
U16 closedPort()
{
   Listener gone;
   return gone.port();
}

using SocketMaker = std::function<std::unique_ptr<Socket>()>;
const std::pair<const char*, SocketMaker> kPlainKinds[] = {
   {"Socket", [] { return std::make_unique<Socket>(); }},
   {"BIOSocket", [] { return std::make_unique<BIOSocket>(); }},
};

// A socket of the kind, connected to listener, whose end the listener holds.
std::unique_ptr<Socket> connectTo(Listener& listener, const SocketMaker& make)
{
   std::unique_ptr<Socket> socket = make();
   socket->connect(listener.address());
   EXPECT_GE(listener.accept(), 0);
   return socket;
}
} // namespace

TEST(SocketAddressTest, DottedAddressIsTakenAsItIsAndNamesAreLookedUp)
{
   SocketAddress dotted = resolveAddress("10.1.2.3", 7000);
   EXPECT_EQ((std::array<U8, 4>{10, 1, 2, 3}), dotted.octets);
   EXPECT_EQ(7000, dotted.port);
   EXPECT_EQ("10.1.2.3", dotted.getHostText());
   EXPECT_EQ("127.0.0.1", resolveAddress("localhost", 1).getHostText());
   EXPECT_EQ("Invalid address.", thrownText([] { resolveAddress("no-such-host.invalid", 1); }));
   EXPECT_EQ("Invalid address.", thrownText([] { resolveAddress("", 1); }));
}

TEST(SocketTest, BytesCrossAConnectionBothWays)
{
   for (const auto& [name, make] : kPlainKinds)
   {
      Listener listener;
      std::unique_ptr<Socket> socket = connectTo(listener, make);
      int peer = listener.peer();

      socket->writeFully("ping", 4);
      char got[4];
      ASSERT_EQ(4, ::recv(peer, got, 4, MSG_WAITALL)) << name;
      EXPECT_EQ(0, std::memcmp(got, "ping", 4)) << name;

      EXPECT_FALSE(socket->isReadable()) << name;
      ASSERT_EQ(4, ::send(peer, "pong", 4, 0));
      char back[4];
      socket->readFully(back, 4);
      EXPECT_EQ(0, std::memcmp(back, "pong", 4)) << name;
      EXPECT_EQ("127.0.0.1", socket->getLocalAddress().getHostText()) << name;
   }
}

TEST(SocketTest, PeerClosingDuringReadFullyIsConnectionClosed)
{
   for (const auto& [name, make] : kPlainKinds)
   {
      Listener listener;
      std::unique_ptr<Socket> socket = connectTo(listener, make);
      listener.closePeer();
      EXPECT_TRUE(socket->isReadable()) << name; // the close is there to be read
      char buffer[8];
      EXPECT_EQ("Connection Closed", thrownText([&] { socket->readFully(buffer, 8); })) << name;
   }
}

TEST(SocketTest, NonBlockingReceiveWithNothingToReadReturnsZero)
{
   for (const auto& [name, make] : kPlainKinds)
   {
      Listener listener;
      std::unique_ptr<Socket> socket = connectTo(listener, make);
      socket->setBlocking(false);
      EXPECT_FALSE(socket->isBlocking());
      char buffer[8];
      EXPECT_EQ(0, socket->receive(buffer, 8)) << name;
   }
}

TEST(SocketTest, NonBlockingConnectCompletes)
{
   Listener listener;
   Socket socket;
   socket.setBlocking(false);
   socket.connect(listener.address());
   bool complete = false;
   const auto start = std::chrono::steady_clock::now();
   while (!(complete = socket.isConnectComplete()) &&
          std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
      ::usleep(1000);
   EXPECT_TRUE(complete);
}

TEST(SocketTest, FailedConnectsNameTheirFailure)
{
   SocketAddress nowhere = resolveAddress("127.0.0.1", closedPort());
   EXPECT_EQ("Connection Closed", thrownText([&] { Socket().connect(nowhere); }));
   EXPECT_EQ("Connection Failed", thrownText([&] { BIOSocket().connect(nowhere); }));
   EXPECT_EQ("Could not connect to 127.0.0.1, port " + std::to_string(nowhere.port) +
                ": Connection refused",
             thrownText([&] { BIOSSLSocket().connect(nowhere); }));
}

TEST(SocketTest, BadArgumentsAndUnconnectedBiosAreRefused)
{
   Socket plain;
   char buffer[4];
   EXPECT_EQ("Buffer is null", thrownText([&] { plain.send(nullptr, 4); }));
   EXPECT_EQ("Buffer is null", thrownText([&] { plain.receive(nullptr, 4); }));
   EXPECT_EQ("bufferSize <= 0", thrownText([&] { plain.receive(buffer, 0); }));
   EXPECT_EQ("bufferSize <= 0", thrownText([&] { plain.readFully(buffer, -1); }));
   EXPECT_EQ("bufferSize <= 0", thrownText([&] { plain.writeFully(buffer, 0); }));

   BIOSocket bio;
   EXPECT_EQ("Socket is null.", thrownText([&] { bio.send(buffer, 4); }));
   EXPECT_EQ("Socket is null.", thrownText([&] { bio.receive(buffer, 4); }));
   EXPECT_EQ("Socket wait error", thrownText([&] { bio.isReadable(); }));
   EXPECT_EQ("Could not get local name of socket: Invalid FD",
             thrownText([&] { bio.getLocalAddress(); }));
}

TEST(SocketTest, WritingToAClosedPeerThrowsInsteadOfRaisingSigpipe)
{
   for (const auto& [name, make] : kPlainKinds)
   {
      Listener listener;
      std::unique_ptr<Socket> socket = connectTo(listener, make);
      listener.closePeer();
      std::vector<char> block(65536, 'x');
      std::string text = thrownText([&] {
         for (int i = 0; i < 64; ++i)
            socket->writeFully(block.data(), S32(block.size()));
      });
      EXPECT_EQ(0u, text.rfind("Socket send error", 0)) << name << ": " << text;
   }
}

TEST(DigestTest, KnownDigestsInUpperCaseHex)
{
   EXPECT_EQ("0ABCFF", toHexUpper({0x0a, 0xbc, 0xff}));
   EXPECT_EQ("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
             toHexUpper(sha256OfString("abc")));
   const U8 abc[] = {'a', 'b', 'c'};
   EXPECT_EQ("A9993E364706816ABA3E25717850C26C9CD0D89D", toHexUpper(sha1OfBuffer(abc, 3)));
   EXPECT_TRUE(digestString("abc", "no-such-digest").empty());
}

// OpenSSL is loaded at its first use: where the library found is not OpenSSL
// (a stand-in of the same name without its entries, first in the search
// path of a fresh process), digests are empty and a connect fails with why.
TEST(OpenSslTest, WithoutTheLibraryDigestsAreEmptyAndConnectsFailWithWhy)
{
   namespace fs = std::filesystem;
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   const fs::path folder = fs::temp_directory_path() / ("noOpenSsl" + std::to_string(getpid()));
   fs::create_directories(folder);
   const std::string name = "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR);
   fs::copy_file(TESTLIB_PLAIN_PATH, folder / name, fs::copy_options::overwrite_existing);
   const char* before = std::getenv("LD_LIBRARY_PATH");
   const std::string saved = before ? before : "";
   setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
   EXPECT_EXIT(
       {
          const std::string why = "OpenSSL is not available: '" + name + "' lacks 'BIO_clear_flags'";
          BIOSSLSocket socket(TlsSettings{"localhost", ""});
          const std::string thrown =
              thrownText([&] { socket.connect(resolveAddress("127.0.0.1", closedPort())); });
          const bool asExpected = !openSsl() && openSslMissing() == why && thrown == why &&
                                  sha256OfString("abc").empty();
          std::fprintf(stderr, "%s / %s\n", openSslMissing().c_str(), thrown.c_str());
          std::_Exit(asExpected ? 0 : 1);
       },
       ::testing::ExitedWithCode(0), "lacks 'BIO_clear_flags'");
   if (before)
      setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
   else
      unsetenv("LD_LIBRARY_PATH");
   fs::remove_all(folder);
}

namespace
{
int msSince(std::chrono::steady_clock::time_point start)
{
   return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count());
}
} // namespace

// The TLS handshake keeps to the connect timeout: a server that takes the
// connection and never says a word fails the connect once the time is up
// on the deadline clock, and not a moment before.
TEST(SocketTest, AHandshakeNeverAnsweredEndsAtTheConnectTimeout)
{
   DrivenSocketClock clock;
   Listener quiet; // takes the connection, never answers
   BIOSSLSocket socket;
   socket.setConnectTimeout(300);
   std::atomic<bool> done{false};
   std::string failure;
   std::thread connecting([&] {
      failure = thrownText([&] { socket.connect(quiet.address()); });
      done = true;
   });
   // The handshake is under way once its first message has come.
   const bool accepted = quiet.accept() >= 0;
   const bool greeted = accepted && !receiveArrived(quiet.peer(), 30000).empty();

   clock.moveTo(clock.start() + 299);
   const bool looked = clock.waitForReadings(6);
   EXPECT_FALSE(done) << "gave up before the connect timeout";
   clock.moveTo(clock.start() + 300);
   // Without the deadline the handshake would wait for the server forever:
   // closing the connection then ends it with another reason.
   const auto start = std::chrono::steady_clock::now();
   while (!done && msSince(start) < 30000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   quiet.closePeer();
   connecting.join();
   ASSERT_TRUE(accepted) << "no connection came";
   EXPECT_TRUE(greeted) << "no handshake began";
   EXPECT_TRUE(looked) << "the connect never looked at the clock again";
   EXPECT_NE(std::string::npos, failure.find("Server connection timeout")) << failure;
}

// A connect made in the background: the caller never waits for it; it ends
// with the socket or the reason, and giving it up ends it at once, even
// while the server leaves the connection request unanswered.
TEST(SocketTest, BackgroundConnectsEndWithTheSocketOrTheReason)
{
   Listener open;
   BackgroundConnect made(std::make_shared<BIOSocket>(), "127.0.0.1", open.port());
   made.waitUntilDone();
   EXPECT_EQ("", made.getError());
   std::shared_ptr<Socket> socket = made.takeSocket();
   ASSERT_NE(nullptr, socket);
   EXPECT_EQ(nullptr, made.takeSocket()) << "handed over once";

   BackgroundConnect refused(std::make_shared<BIOSocket>(), "127.0.0.1", closedPort());
   refused.waitUntilDone();
   EXPECT_EQ("Connection Failed", refused.getError());
   EXPECT_EQ(nullptr, refused.takeSocket());
   BackgroundConnect unnamed(std::make_shared<BIOSocket>(), "", 1);
   unnamed.waitUntilDone();
   EXPECT_EQ("Invalid address.", unnamed.getError());

   SilentListener silent;
   if (!silent.silent())
      GTEST_SKIP() << "this system answered every connection request";
   // The connect timeout never passes on the driven clock: a caller that
   // waited for the connect, or a giving up that did, would wait for good;
   // the guard then moves the clock past it, and the bounds (far above the
   // milliseconds either takes) fail.
   DrivenSocketClock clock;
   StuckGuard guard([] { DrivenSocketClock::moveTo(DrivenSocketClock::start() + 60000); });
   auto start = std::chrono::steady_clock::now();
   {
      auto socketOfSilence = std::make_shared<BIOSSLSocket>();
      socketOfSilence->setConnectTimeout(60000);
      BackgroundConnect waiting(socketOfSilence, "127.0.0.1", silent.port());
      EXPECT_LT(msSince(start), 10000) << "the caller waited";
      // Armed and asleep in its wait for the server's answer.
      EXPECT_TRUE(clock.waitForReadings(2)) << "the connect never waited";
      EXPECT_FALSE(waiting.isDone());
      start = std::chrono::steady_clock::now();
   }
   EXPECT_LT(msSince(start), 10000) << "giving up waited for the server";
   guard.disarm();
   EXPECT_FALSE(guard.rescued());
}


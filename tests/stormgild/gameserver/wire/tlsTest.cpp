// TLS round trips against `openssl s_server`, with certificates that the
// `openssl` tool makes for each run: a test CA, a server certificate it signed
// for "localhost" and 127.0.0.1, and a self-signed one.
#include "stormgild/gameserver/wire/bioSocket.h"
#include "stormgild/utility/settingsManager.h"
#include "stormgild/utility/exception.h"

#include "../../exceptionText.h"

#include "../../../fileTestSupport.h"
#include "../childProcess.h"
#include "../testCertificates.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Thaumarchs::GameServer;

namespace
{
// `openssl s_server -rev` on a loopback port of its choosing: it answers
// every line with the line reversed, closes on "CLOSE", and serves one
// connection.
class ReverseServer
{
public:
   // Construction blocks until the server has told its port or its output has ended, so a finished
   // constructor means either a server ready for a client or a port of 0.
   ReverseServer(const std::string& cert, const std::string& key,
                 const std::vector<std::string>& more = {})
      : mProcess(arguments(cert, key, more))
   {
      // The server's "ACCEPT 127.0.0.1:<port>" line (at most 10 s).
      std::string line;
      while (mPort == 0 && mProcess.readLine(line, 60000))
         if (line.rfind("ACCEPT 127.0.0.1:", 0) == 0)
            mPort = U16(std::stoi(line.substr(17)));
   }
   U16 port() const { return mPort; }

private:
   static std::vector<std::string> arguments(const std::string& cert, const std::string& key,
                                             const std::vector<std::string>& more)
   {
      // Port 0 lets the system pick a free port, so runs side by side do not collide. With
      // "-naccept 1" the server is used up by one connection, so each connect in a test needs a
      // ReverseServer of its own.
      std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0",
                                       "-cert", cert, "-key", key, "-naccept", "1", "-rev"};
      args.insert(args.end(), more.begin(), more.end());
      return args;
   }

   ChildProcess mProcess;
   // Stays 0 when no ACCEPT line came; tests assert on it before they connect.
   U16 mPort = 0;
};

class TlsTest : public ::testing::Test
{
protected:
   // The certificates are made once and shared by the whole suite, so a test may add files to the
   // folder but must leave the shared ones as they are.
   static void SetUpTestSuite() { sCertificates = new Certificates; }
   static void TearDownTestSuite()
   {
      delete sCertificates;
      sCertificates = nullptr;
   }
   // A fatal failure here keeps the test body from running, so no test starts a server with
   // missing certificate files.
   void SetUp() override { ASSERT_TRUE(sCertificates->ready()) << "openssl could not make certificates"; }

   // Only builds a path: tests also use it for files that are absent or that they write
   // themselves.
   static std::string file(const std::string& name) { return (*sCertificates) / name; }
   static inline Certificates* sCertificates = nullptr;
};

std::string connectFailure(U16 port, const TlsSettings& settings)
{
   // Built outside the lambda, so the returned text can only come from resolving the address or
   // from connecting.
   BIOSSLSocket socket(settings);
   return thrownText([&] { socket.connect(resolveAddress("127.0.0.1", port)); });
}
} // namespace

TEST_F(TlsTest, RoundTripWithTheConfiguredCa)
{
   ReverseServer server(file("server.pem"), file("server.key"));
   ASSERT_NE(0, server.port());
   BIOSSLSocket socket(TlsSettings{"localhost", file("ca.pem")});
   socket.connect(resolveAddress("127.0.0.1", server.port()));

   // The server reverses the line but leaves its newline last: "frame!\n" comes back as
   // "!emarf\n".
   socket.writeFully("frame!\n", 7);
   // Taking one byte of the seven leaves six behind, which is the state the isReadable check below
   // needs.
   char first;
   socket.readFully(&first, 1);
   EXPECT_EQ('!', first);
   // The rest of the record is decrypted and buffered inside TLS already,
   // the socket itself has nothing more: it still counts as readable.
   EXPECT_TRUE(socket.isReadable());
   char rest[6];
   socket.readFully(rest, 6);
   EXPECT_EQ("emarf\n", std::string(rest, 6));

   // "CLOSE" makes the server end the connection instead of answering, so the next read meets the
   // end of the stream.
   socket.writeFully("CLOSE\n", 6);
   EXPECT_EQ("Connection Closed", thrownText([&] { socket.readFully(rest, 1); }));
}

TEST_F(TlsTest, DottedAddressIsCheckedWhenNoNameIsConfigured)
{
   ReverseServer server(file("server.pem"), file("server.key"));
   ASSERT_NE(0, server.port());
   BIOSSLSocket socket(TlsSettings{"", file("ca.pem")});
   socket.connect(resolveAddress("127.0.0.1", server.port()));
   socket.writeFully("ab\n", 3);
   char back[3];
   socket.readFully(back, 3);
   EXPECT_EQ("ba\n", std::string(back, 3));
}

TEST_F(TlsTest, WrongHostIsRefused)
{
   ReverseServer server(file("server.pem"), file("server.key"));
   ASSERT_NE(0, server.port());
   // The certificate is signed by the configured CA, so the name is the only thing left that can
   // fail.
   std::string text = connectFailure(server.port(), TlsSettings{"game.example", file("ca.pem")});
   EXPECT_EQ(0u, text.rfind("Could not connect to 127.0.0.1, port " +
                               std::to_string(server.port()) + ": ", 0))
      << text;
   EXPECT_NE(std::string::npos, text.find("certificate verify failed")) << text;
   EXPECT_NE(std::string::npos, text.find("hostname mismatch")) << text;
}

TEST_F(TlsTest, SelfSignedCertificateIsRefused)
{
   ReverseServer server(file("self.pem"), file("self.key"));
   ASSERT_NE(0, server.port());
   std::string text = connectFailure(server.port(), TlsSettings{"localhost", file("ca.pem")});
   EXPECT_NE(std::string::npos, text.find("certificate verify failed")) << text;
   EXPECT_NE(std::string::npos, text.find("self-signed certificate")) << text;
}

TEST_F(TlsTest, TestCaIsNotTrustedWithoutTheSetting)
{
   ReverseServer server(file("server.pem"), file("server.key"));
   ASSERT_NE(0, server.port());
   // Server and name match the round trip that succeeds; only the CA setting differs, so the
   // refusal comes from that.
   std::string text = connectFailure(server.port(), TlsSettings{"localhost", ""});
   EXPECT_NE(std::string::npos, text.find("certificate verify failed")) << text;
}

TEST_F(TlsTest, MissingCaFileIsAContextFailure)
{
   // No server is started and port 1 is never reached: the CA file is loaded before the connection
   // is attempted.
   std::string text = connectFailure(1, TlsSettings{"localhost", file("absent.pem")});
   EXPECT_EQ(0u, text.rfind("Failed to create SSL context: cannot load the CA file", 0)) << text;
}

// The server presents the CA-signed certificate only to a client that names
// "localhost" in SNI, and the self-signed one otherwise.
TEST_F(TlsTest, ConfiguredNameGoesOutAsSni)
{
   const std::vector<std::string> byName = {"-servername", "localhost", "-cert2",
                                            file("server.pem"), "-key2", file("server.key")};
   {
      // Only server.pem chains to ca.pem, so a connect that succeeds proves that the name was
      // sent.
      ReverseServer server(file("self.pem"), file("self.key"), byName);
      ASSERT_NE(0, server.port());
      BIOSSLSocket socket(TlsSettings{"localhost", file("ca.pem")});
      EXPECT_NO_THROW(socket.connect(resolveAddress("127.0.0.1", server.port())));
   }
   {
      // A second server is needed because the first one served its single connection.
      ReverseServer server(file("self.pem"), file("self.key"), byName);
      ASSERT_NE(0, server.port());
      std::string text = connectFailure(server.port(), TlsSettings{"", file("ca.pem")});
      EXPECT_NE(std::string::npos, text.find("certificate verify failed")) << text;
   }
}

TEST_F(TlsTest, CaFileComesFromTheSettings)
{
   writeFileText(file("prefs.xml"), "<settings><matchserver><cafile>" + file("ca.pem") +
                                       "</cafile></matchserver></settings>");
   // The manager is a shared instance. The values are taken into tls before another file is
   // loaded, and the checks come after that load, so tls must hold its own copies.
   auto settings = Thaumarchs::SettingsManager::getInstance();
   settings->load(file("prefs.xml"));
   TlsSettings tls = TlsSettings::fromSettings("localhost");
   settings->load(file("absent.xml"));
   EXPECT_EQ("localhost", tls.serverName);
   EXPECT_EQ(file("ca.pem"), tls.caFile);

   ReverseServer server(file("server.pem"), file("server.key"));
   ASSERT_NE(0, server.port());
   BIOSSLSocket socket(tls);
   EXPECT_NO_THROW(socket.connect(resolveAddress("127.0.0.1", server.port())));
}

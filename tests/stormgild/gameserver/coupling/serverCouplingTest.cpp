// The connection controller against the stand-in game server over TLS: the
// login bytes, the login results on the reader and on the main thread, the
// order of dispatch, the keep-alive, the ways a connection ends, the queue,
// leaving the queue, logout, and a script that closes the controller from
// inside a handler.
#include "../couplingTestSupport.h"

#include "stormgild/gameserver/wire/simpleMessages.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace couplingTest;

namespace
{
// A fixture frame's body as the stand-in reports it: "FRAME <type> <hex>".
std::string fixtureFrame(const std::string& name)
{
   std::ifstream file(THAUM_FIXTURES "/gameserver/" + name, std::ios::binary);
   std::vector<U8> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   if (bytes.size() < 7)
      return "missing fixture " + name;
   std::string hex;
   char digits[3];
   for (size_t i = 7; i < bytes.size(); ++i)
   {
      std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
      hex += digits;
   }
   return "FRAME " + std::to_string(bytes[2]) + " " + hex;
}

class ServerCouplingTest : public CouplingTest
{
};
} // namespace

// The first login carries the typed credentials and the accepted terms; the
// re-logins of the patria creation and the hero customisation carry the
// stored credentials and their request.
TEST_F(ServerCouplingTest, LoginMessagesMatchTheFixtures)
{
   server->command("on 1 send login_response result=7 second_text=Old%20Convergence");
   server->command("on 1 send login_response result=9 customization_flag=1");
   server->command("on 1 send login_response result=0");
   coupling()->acceptTermsOfUse();
   EXPECT_EQ(fixtureFrame("login_plain.bin"), connectAndLogin());
   ASSERT_TRUE(pumpUntil([] { return hasCall("openCreatePatria(Old Convergence|ada|s3cret!)"); }));

   coupling()->connectWithCreatePatriaRequest(std::make_shared<CreatePatriaRequest>(2, true));
   EXPECT_EQ(fixtureFrame("login_patria.bin"), server->waitFor("FRAME 1 ", pump));
   ASSERT_TRUE(pumpUntil([] { return hasCall("openCustomization(1)"); }));

   UnitCustomizeData hero;
   hero.patternIndex = 2;
   hero.headIndex = 1;
   hero.baseValue = 7;
   coupling()->connectWithCustomizeRequest(std::make_shared<CustomizeMessage>(hero, "Vexa"));
   EXPECT_EQ(fixtureFrame("login_customize.bin"), server->waitFor("FRAME 1 ", pump));
   EXPECT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   // Only the title screen's own login asked it for a login box.
   EXPECT_EQ(1, std::count(calls().begin(), calls().end(), "sendLoginRequest()"));
}

// Each result: first what the reader does (the main thread stands still),
// then what the main thread does.
TEST_F(ServerCouplingTest, LoginResultsOnTheReaderThenOnTheMainThread)
{
   const struct
   {
      const char* reply;
      bool queued;     // reaches the main thread's queue
      S32 readerState; // the state right after the reader saw it
      std::string mainThread;
      std::string scripts;
      S32 finalState;
   } cases[] = {
      {"result=1", false, 0, "showMessageBox(Login failed|Incorrect username or password)", "", 0},
      {"result=1 text=Locked", false, 0, "showMessageBox(Login failed|Locked)", "", 0},
      {"result=2", false, 0, "showMessageBox(Already logged in|User already logged in.)", "", 0},
      {"result=4", false, 0, "showMessageBox(No patria|User has no patria.)", "", 0},
      {"result=5", false, 0, "showMessageBox(No access|User has no access.)", "", 0},
      {"result=6", false, 0, "", "checkTermsOfUse() ", 0},
      {"result=3 text=Banned", false, 0, "showMessageBox(|Banned)", "", 0},
      {"result=12", false, 0, "showMessageBox(|)", "", 0},
      {"result=0 required_quest=17", true, 2, "onLoginOk(17)", "", 3},
      {"result=7 second_text=Amber", true, 0, "openCreatePatria(Amber|ada|s3cret!)", "", 0},
      {"result=8 patria_code=4", true, 0, "showCreatePatriaFailure(4)", "", 0},
      {"result=9", true, 0, "openCustomization(0)", "", 0},
      {"result=10 customization_code=3", true, 0, "showCustomizeResult(3)", "", 0},
      {"result=11 queue_position=5 waiting=10", true, 0, "showQueuePosition(5|2)", "", 0},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.reply);
      server->command("clear 1");
      server->command(std::string("on 1 send login_response ") + c.reply);
      calls().clear();
      Con::setVariable("$log", "");
      ASSERT_NE("", connectAndLogin());
      ASSERT_TRUE(settle([&] {
         return c.queued ? coupling()->getQueuedMessageCount() == 1
                         : coupling()->getState() == ServerCoupling::Idle;
      }));
      EXPECT_EQ(c.readerState, coupling()->getState());
      EXPECT_EQ(c.queued ? 1u : 0u, coupling()->getQueuedMessageCount());
      EXPECT_EQ(std::vector<std::string>{"sendLoginRequest()"}, calls());

      pumpFor(300);
      std::vector<std::string> expected = {"sendLoginRequest()"};
      if (!c.mainThread.empty())
         expected.push_back(c.mainThread);
      EXPECT_EQ(expected, calls());
      EXPECT_EQ(c.scripts, log());
      EXPECT_EQ(c.finalState, coupling()->getState());
      coupling()->close();
   }
}

// Four messages read before the next poll are dispatched by that one poll,
// in the order they came.
TEST_F(ServerCouplingTest, RepliesAreDispatchedInArrivalOrder)
{
   logIn();
   makeMatch(2);
   server->command("on 21 send single_sign_on text=https://a.example/1 ; send connect_failed ; "
                   "send single_sign_on text=http://a.example/2 ; send server_shutdown");
   PlayerInfoRequestMessage request(7);
   coupling()->sendMessage(request);
   ASSERT_NE("", server->waitFor("FRAME 21 00000007"));
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() == 4; }));
   EXPECT_EQ("", log());
   pumpFor(100);
   EXPECT_EQ("url(https://a.example/1) onConnectFailed() url(http://a.example/2) serverShutdown() ",
             log());
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
}

// While logged in and the server is silent, one ping every five minutes of
// the system clock; none while the login awaits its answer.
TEST_F(ServerCouplingTest, KeepAliveEveryFiveMinutesOnlyWhenLoggedIn)
{
   // The clock jumps by minutes: the login deadline must outlast the jump.
   Con::setIntVariable("$Pref::MatchServer::LoginTimeout", 2 * 60 * 60 * 1000);
   ASSERT_NE("", connectAndLogin());
   testTicks() += 20 * 60 * 1000;
   pumpFor(300);
   EXPECT_FALSE(serverGot("FRAME 29"));

   server->command("send login_response result=0");
   ASSERT_TRUE(pumpUntil([] { return coupling()->getState() == ServerCoupling::LoggedIn; }));
   EXPECT_NE("", server->waitFor("FRAME 29 ", pump)); // the clock is far past the last ping
   const U32 steps[] = {299999, 1, 299999, 1};
   const bool pinged[] = {false, true, false, true};
   for (size_t i = 0; i < std::size(steps); ++i)
   {
      testTicks() += steps[i];
      pumpFor(200);
      EXPECT_EQ(pinged[i], serverGot("FRAME 29 ")) << "step " << i;
   }
}

// The server ends the connection: the reader closes it through the main
// thread (the match goes with it) and the scripts hear of it 500 ms later.
TEST_F(ServerCouplingTest, ServerClosingTheConnection)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(2);
   server->command("close");
   ASSERT_TRUE(settle([] { return coupling()->getState() == ServerCoupling::Idle; }));
   EXPECT_TRUE(coupling()->isConnected()); // closed on the main thread only
   pumpFor(150);
   EXPECT_FALSE(coupling()->isConnected());
   EXPECT_TRUE(match.isNull());
   EXPECT_EQ("", log());
   pumpFor(400);
   EXPECT_EQ("disconnected() ", log());
   coupling()->poll();
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
}

// The server's own notices: the reader sets the state to idle and the
// scripts hear of it; the connection itself stays open.
TEST_F(ServerCouplingTest, ServerNoticesEndTheSession)
{
   const struct
   {
      const char* command;
      const char* scripts;
   } cases[] = {
      {"send logout", "disconnected() "},
      {"send version_mismatch", "versionMismatch() "},
      {"bytes 0022", "versionMismatch() "}, // not the frame magic
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.command);
      Con::setVariable("$log", "");
      logIn();
      server->command(c.command);
      ASSERT_TRUE(settle([] { return coupling()->getState() == ServerCoupling::Idle; }));
      pumpFor(200);
      EXPECT_EQ(c.scripts, log());
      EXPECT_TRUE(coupling()->isConnected());
      coupling()->close();
   }
}

// A type the factory makes but no handler takes stops the session (the
// connection stays open); a type the client never receives is skipped.
TEST_F(ServerCouplingTest, UnknownTypesOnTheWire)
{
   logIn();
   server->command("frame 1 00");
   server->command("frame 8");
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() == 1; }));
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
   pumpFor(100);
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_TRUE(coupling()->isConnected());
}

// The queue answer: the title screen shows the place and, once the wait
// (the waiting value / 4 seconds) is over, connects and logs in again.
TEST_F(ServerCouplingTest, QueueAnswerWaitsAndLogsInAgain)
{
   server->command("on 1 send login_response result=11 queue_position=3 waiting=8");
   server->command("on 1 send login_response result=0");
   ASSERT_NE("", connectAndLogin());
   ASSERT_TRUE(pumpUntil([] { return hasCall("showQueuePosition(3|2)"); }));
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   pumpFor(1800);
   // Still waiting: a connect, had one started, would show at once.
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_EQ(1, std::count(calls().begin(), calls().end(), "sendLoginRequest()"));
   EXPECT_EQ("", server->waitFor("FRAME 1 ", nullptr, 100));
   EXPECT_NE("", server->waitFor("FRAME 1 ", pump));
   EXPECT_TRUE(pumpUntil([] { return hasCall("onLoginOk(0)"); }));
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

// Leaving the queue reconnects and sends the stored credentials, whatever
// the script passes.
TEST_F(ServerCouplingTest, LeaveQueueSendsTheStoredCredentials)
{
   logIn();
   Con::evaluate("leaveQueue(\"mallory\", \"guess\");");
   EXPECT_EQ("FRAME 43 0003616461000773336372657421", server->waitFor("FRAME 43 ", pump));
   EXPECT_FALSE(serverGot("FRAME 1 "));
}

// Logout tells the server and wipes the stored name and password: a later
// login without credentials carries empty ones.
TEST_F(ServerCouplingTest, LogoutWipesTheCredentials)
{
   logIn();
   coupling()->logout();
   EXPECT_NE("", server->waitFor("FRAME 3 ", nullptr));
   EXPECT_EQ("", coupling()->getUserName());
   EXPECT_EQ("", coupling()->getPassword());
   EXPECT_FALSE(coupling()->isConnected());

   Sim::findObject("GUI_Mainmenu")->deleteObject();
   ASSERT_TRUE(coupling()->connect("127.0.0.1", server->tcpPort(), true));
   ASSERT_TRUE(pumpUntil([] { return coupling()->isConnected(); }));
   coupling()->login("", "", 1);
   EXPECT_EQ(0u, server->waitFor("FRAME 1 ", pump).rfind("FRAME 1 00000000" "21d5" "0000" "0000", 0));
}

TEST_F(ServerCouplingTest, CrashWipesTheCredentialsInPlace)
{
   logIn();
   const std::string& password = coupling()->getPassword();
   const char* bytes = password.data();
   size_t capacity = password.capacity();
   ServerCoupling::wipeCredentialsForCrash();
   EXPECT_EQ("", coupling()->getUserName());
   EXPECT_EQ(std::string(capacity, '\0'), std::string(bytes, capacity));
}

// A login that cannot be sent closes the connection and says so.
TEST_F(ServerCouplingTest, ConnectAndLoginFailures)
{
   U16 port = server->tcpPort();
   server.reset(); // nothing listens on its port any more
   int outcome = -1;
   EXPECT_TRUE(coupling()->connect("127.0.0.1", port, true,
                                   [&outcome](bool connected) { outcome = connected; }));
   ASSERT_TRUE(pumpUntil([&outcome] { return outcome != -1; }));
   EXPECT_EQ(0, outcome);
   EXPECT_EQ(0u, coupling()->getLastError().rfind("Could not connect to 127.0.0.1", 0))
      << coupling()->getLastError();
   EXPECT_FALSE(coupling()->isConnected());
   EXPECT_TRUE(calls().empty());

   coupling()->login("ada", "s3cret!", 1);
   EXPECT_EQ("Trying to send message with NULL socket.", coupling()->getLastError());
   EXPECT_EQ(std::vector<std::string>{"showMessageBox(Login failed|Server connection failed.)"},
             calls());
}

// A script that closes the controller from inside a handler: the controller
// goes once its poll is done, nothing that came after is handled, and the
// next use makes a new, idle one.
TEST_F(ServerCouplingTest, ScriptClosingTheControllerFromAHandler)
{
   logIn();
   Con::evaluate("function ServerCoupling::serverShutdown() { ServerCoupling::close(); }");
   server->command("send server_shutdown");
   server->command("send single_sign_on text=https://late.example/");
   ASSERT_TRUE(pumpUntil([] { return ServerCoupling::findInstance() == nullptr; }));
   pumpFor(300);
   EXPECT_EQ("", log());
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_EQ("", coupling()->getUserName());
   EXPECT_EQ(nullptr, coupling()->getMatch());
}

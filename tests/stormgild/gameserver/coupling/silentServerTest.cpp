// The controller against game servers that misbehave, through the stand-in
// server: one that accepts the connection and never answers (the TLS
// handshake never finishes), one that shakes hands and never answers the
// login, one that answers the queue without a wait, one that floods the
// client with messages, one that stops reading what the client sends. The main thread runs all the while: a scheduled
// script keeps ticking, no step of the main loop waits for the server, the
// login ends with its message within the login deadline (shortened here by
// its setting), and what the server sends waits in a bounded queue.
#include "../couplingTestSupport.h"

#include "../../../core/consoleCapture.h"

#include <algorithm>

using namespace couplingTest;

namespace
{
constexpr int kDeadlineMs = 1500;
// Below the deadline, which a step that waited for the server would take,
// with room for a machine busy with other work.
constexpr int kLongestStepMs = 1200;

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
   return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A message with a body of the size given (type 29, which the server takes
// as a keep-alive).
class BulkyMessage : public NetworkMessage
{
public:
   explicit BulkyMessage(U32 bytes) : NetworkMessage(29), mBytes(bytes) {}
   void pack(BufferStream& body) const override
   {
      for (U32 i = 0; i < mBytes; ++i)
         body.writeU8(U8(i));
   }
   void unpack(NetworkStream&) override {}

private:
   U32 mBytes;
};

class SilentServerTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      // The deadline runs on the system's clock, as in the game.
      ServerCoupling::setTickClock(nullptr);
      Con::setIntVariable("$Pref::MatchServer::LoginTimeout", kDeadlineMs);
      Con::evaluate("$ticks = 0;"
                    "function tickOn() { $ticks++; $tick = schedule(50, 0, \"tickOn\"); }"
                    "tickOn();");
   }
   void TearDown() override
   {
      Con::evaluate("cancel($tick);");
      CouplingTest::TearDown();
   }

   // Steps the main loop until condition holds, for at most limitMs of real
   // time; how long that took and how long the longest step took.
   struct Run
   {
      bool held = false;
      int elapsedMs = 0;
      int longestStepMs = 0;
   };
   static Run runUntil(const std::function<bool()>& condition, int limitMs)
   {
      Run run;
      const Clock::time_point start = Clock::now();
      while (!(run.held = condition()) && msSince(start) < limitMs)
      {
         const Clock::time_point step = Clock::now();
         pump();
         run.longestStepMs = std::max(run.longestStepMs, msSince(step));
      }
      run.elapsedMs = msSince(start);
      return run;
   }
};
} // namespace

// The server takes the TCP connection and then says nothing: the connect
// returns at once, the main loop keeps stepping, and at the deadline the
// attempt fails with the time-out as its reason.
TEST_F(SilentServerTest, AHandshakeNeverAnsweredFailsAtTheDeadline)
{
   server->command("stall on");
   int outcome = -1;
   const Clock::time_point start = Clock::now();
   ASSERT_TRUE(coupling()->connect("127.0.0.1", server->tcpPort(), true,
                                   [&outcome](bool connected) { outcome = connected; }));
   EXPECT_LT(msSince(start), kLongestStepMs) << "the connect waited for the server";
   EXPECT_EQ(ServerCoupling::Connecting, coupling()->getState());
   EXPECT_NE("", server->waitFor("STALLED ", pump));

   Run run = runUntil([&outcome] { return outcome != -1; }, kDeadlineMs + 5000);
   ASSERT_TRUE(run.held) << "no outcome " << run.elapsedMs << " ms after the deadline";
   EXPECT_EQ(0, outcome);
   EXPECT_GE(msSince(start), kDeadlineMs - 50);
   EXPECT_LT(run.longestStepMs, kLongestStepMs);
   EXPECT_GE(Con::getIntVariable("$ticks"), 10) << "the scheduled script stood still";
   EXPECT_NE(std::string::npos, coupling()->getLastError().find("Server connection timeout"))
      << coupling()->getLastError();
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_FALSE(coupling()->isConnected());
   EXPECT_TRUE(calls().empty()) << "no login without a connection";
}

// The connection opens and the login goes out, but no answer comes: at the
// deadline the title screen says so and the connection closes.
TEST_F(SilentServerTest, ALoginNeverAnsweredEndsWithItsMessageAtTheDeadline)
{
   const Clock::time_point start = Clock::now();
   ASSERT_NE("", connectAndLogin());
   Run run = runUntil([] { return !calls().empty() && calls().back() != "sendLoginRequest()"; },
                      kDeadlineMs + 5000);
   ASSERT_TRUE(run.held);
   EXPECT_EQ((std::vector<std::string>{"sendLoginRequest()",
                                       "showMessageBox(Login failed|No answer in time)"}),
             calls());
   EXPECT_GE(msSince(start), kDeadlineMs - 50);
   EXPECT_LT(run.longestStepMs, kLongestStepMs);
   EXPECT_GE(Con::getIntVariable("$ticks"), 10);
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_FALSE(coupling()->isConnected());
   EXPECT_NE("", server->waitFor("DISCONNECTED", pump));
   EXPECT_EQ("", log()) << "the title screen told the player; no other notice";
}

// An answered login ends the deadline: a logged-in client stays connected
// long after it.
TEST_F(SilentServerTest, AnAnsweredLoginOutlivesTheDeadline)
{
   logIn();
   Run run = runUntil([] { return false; }, kDeadlineMs + 300);
   EXPECT_LT(run.longestStepMs, kLongestStepMs);
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
   EXPECT_TRUE(coupling()->isConnected());
   EXPECT_FALSE(hasCall("showMessageBox(Login failed|No answer in time)"));
}

// A queue answer without a wait (or with a negative one) still waits a
// second before the title screen logs in again.
TEST_F(SilentServerTest, AQueueAnswerWithoutAWaitWaitsASecond)
{
   for (const char* waiting : {"0", "4294967264"}) // 0, and -32 as a signed value
   {
      SCOPED_TRACE(waiting);
      calls().clear();
      server->command(std::string("on 1 send login_response result=11 queue_position=3 waiting=") +
                      waiting);
      server->command("on 1 send login_response result=0");
      ASSERT_NE("", connectAndLogin());
      ASSERT_TRUE(pumpUntil([] { return hasCall("showQueuePosition(3|1)"); }));
      pumpFor(600);
      EXPECT_EQ("", server->waitFor("FRAME 1 ", nullptr, 100)) << "logged in again at once";
      EXPECT_NE("", server->waitFor("FRAME 1 ", pump));
      EXPECT_TRUE(pumpUntil([] { return hasCall("onLoginOk(0)"); }));
      server->command("clear 1");
      coupling()->close();
   }
}

// Messages the main thread has not taken yet wait in a queue that stops
// growing at its bound: the reader then leaves the rest with the server until
// the main thread catches up, and nothing is lost.
TEST_F(SilentServerTest, AFloodOfMessagesWaitsInABoundedQueue)
{
   logIn();
   // Connection-failed notices (type 13, no body) mean nothing without a
   // match; a single sign-on page (type 38) after them shows they all went.
   const size_t count = ServerCoupling::MaxQueuedMessages + 1000;
   std::string frames;
   for (size_t i = 0; i < count; ++i)
      frames += "00210d00000000";
   ASSERT_EQ("OK", server->command("bytes " + frames));
   server->command("send single_sign_on text=https://last.example/");
   ASSERT_TRUE(settle([] {
      return coupling()->getQueuedMessageCount() == ServerCoupling::MaxQueuedMessages;
   }));
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   EXPECT_EQ(ServerCoupling::MaxQueuedMessages, coupling()->getQueuedMessageCount());

   Run run = runUntil([] { return log().find("url(https://last.example/)") != std::string::npos; },
                      10000);
   EXPECT_TRUE(run.held);
   EXPECT_EQ(0u, coupling()->getQueuedMessageCount());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

// The server stops reading: sends go on without waiting until the bytes it
// has not taken pass their bound; then the send is refused and the next poll
// ends the connection and tells the scripts.
TEST_F(SilentServerTest, AServerThatStopsReadingIsDroppedWithoutWaiting)
{
   server->command("rcvbuf 4096"); // the server's end holds little
   logIn();
   server->command("deaf on");
   ConsoleCapture console;
   int sends = 0;
   int longestMs = 0;
   auto refused = [&console] {
      const std::vector<std::string> errors = console.errors();
      return std::find(errors.begin(), errors.end(), "Failed to send net message") != errors.end();
   };
   while (sends < 2000 && !refused())
   {
      const Clock::time_point start = Clock::now();
      coupling()->sendMessage(BulkyMessage(25000));
      longestMs = std::max(longestMs, msSince(start));
      ++sends;
   }
   ASSERT_TRUE(refused()) << "after " << sends << " sends";
   EXPECT_LT(longestMs, kLongestStepMs) << "a send waited for the server";
   EXPECT_TRUE(coupling()->isConnected()) << "a plain send leaves the connection to the poll";

   Run run = runUntil([] { return !coupling()->isConnected(); }, 3000);
   EXPECT_TRUE(run.held);
   EXPECT_LT(run.longestStepMs, kLongestStepMs);
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   const std::vector<std::string> errors = console.errors();
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     std::string("Communication error: ") +
                                        ServerCoupling::UnsentOverflowText));
   EXPECT_NE(std::string::npos, log().find("disconnected() "));
   server->command("deaf off");
}


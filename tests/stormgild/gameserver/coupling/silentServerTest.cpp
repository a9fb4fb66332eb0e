// The controller against game servers that misbehave, through the stand-in
// server: one that accepts the connection and never answers (the TLS
// handshake never finishes), one that shakes hands and never answers the
// login, one that answers the queue without a wait, one that floods the
// client with messages, one that stops reading what the client sends. The
// main thread runs all the while: a scheduled script keeps ticking, no step
// of the main loop waits for the server, the login ends with its message at
// the login deadline (shortened here by its setting) and not before, and
// what the server sends waits in a bounded queue.
//
// The login deadline runs on the controller's tick clock, which the tests
// move (testTicks); the steps of the main loop are timed on the system's.
#include "../couplingTestSupport.h"

#include "../../../core/consoleCapture.h"

#include <algorithm>

using namespace couplingTest;

namespace
{
// The login deadline, by its setting: shorter than the default. The same
// setting gives the socket's connect timeout, which runs on the system's
// clock: it is long enough never to end an attempt before the tick clock,
// moved by the test, reaches the deadline.
constexpr int kDeadlineMs = 40000;
// A step of the main loop takes milliseconds; one that waited for the
// server would wait for the socket's connect timeout (kDeadlineMs of real
// time) or for good. The bound lies between, wide for a busy machine.
constexpr int kLongestStepMs = 10000;
// How long a test waits for what the server or the reader does, at most.
constexpr int kPatienceMs = 30000;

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
   // time (or exactly steps times, below); how long that took and how long
   // the longest step took.
   struct Run
   {
      bool held = false;
      int elapsedMs = 0;
      int longestStepMs = 0;
   };
   static Run runUntil(const std::function<bool()>& condition, int limitMs = kPatienceMs)
   {
      Run run;
      const Clock::time_point start = Clock::now();
      while (!(run.held = condition()) && msSince(start) < limitMs)
         step(run);
      run.elapsedMs = msSince(start);
      return run;
   }
   static Run runSteps(int steps)
   {
      Run run;
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < steps; ++i)
         step(run);
      run.elapsedMs = msSince(start);
      return run;
   }
   static void step(Run& run)
   {
      const Clock::time_point start = Clock::now();
      pump();
      run.longestStepMs = std::max(run.longestStepMs, msSince(start));
   }
   // Six polls of the controller, twelve beats of the scheduled script.
   static constexpr int kSomeSteps = 60;
};
} // namespace

// The server takes the TCP connection and then says nothing: the connect
// returns at once, the main loop keeps stepping, and at the deadline the
// attempt fails with the time-out as its reason.
TEST_F(SilentServerTest, AHandshakeNeverAnsweredFailsAtTheDeadline)
{
   server->command("stall on");
   int outcome = -1;
   const U32 connectedAt = testTicks();
   const Clock::time_point start = Clock::now();
   ASSERT_TRUE(coupling()->connect("127.0.0.1", server->tcpPort(), true,
                                   [&outcome](bool connected) { outcome = connected; }));
   EXPECT_LT(msSince(start), kLongestStepMs) << "the connect waited for the server";
   EXPECT_EQ(ServerCoupling::Connecting, coupling()->getState());
   EXPECT_NE("", server->waitFor("STALLED ", pump));

   testTicks() = connectedAt + kDeadlineMs - 1;
   Run before = runSteps(kSomeSteps);
   EXPECT_EQ(-1, outcome) << "gave up before the deadline";
   EXPECT_EQ(ServerCoupling::Connecting, coupling()->getState());

   testTicks() = connectedAt + kDeadlineMs;
   Run run = runUntil([&outcome] { return outcome != -1; });
   ASSERT_TRUE(run.held) << "no outcome " << run.elapsedMs << " ms after the deadline";
   EXPECT_EQ(0, outcome);
   EXPECT_LT(std::max(before.longestStepMs, run.longestStepMs), kLongestStepMs);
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
   const U32 connectedAt = testTicks();
   ASSERT_NE("", connectAndLogin());
   testTicks() = connectedAt + kDeadlineMs - 1;
   Run before = runSteps(kSomeSteps);
   EXPECT_EQ(std::vector<std::string>{"sendLoginRequest()"}, calls())
      << "gave up before the deadline";
   EXPECT_EQ(ServerCoupling::AwaitingLoginResponse, coupling()->getState());

   testTicks() = connectedAt + kDeadlineMs;
   Run run = runUntil([] { return !calls().empty() && calls().back() != "sendLoginRequest()"; });
   ASSERT_TRUE(run.held);
   EXPECT_EQ((std::vector<std::string>{"sendLoginRequest()",
                                       "showMessageBox(Login failed|No answer in time)"}),
             calls());
   EXPECT_LT(std::max(before.longestStepMs, run.longestStepMs), kLongestStepMs);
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
   const U32 connectedAt = testTicks();
   logIn();
   testTicks() = connectedAt + kDeadlineMs + 1000;
   Run run = runSteps(kSomeSteps);
   EXPECT_LT(run.longestStepMs, kLongestStepMs);
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
   EXPECT_TRUE(coupling()->isConnected());
   EXPECT_FALSE(hasCall("showMessageBox(Login failed|No answer in time)"));
}

// A queue answer without a wait (or with a negative one) still waits a
// second of the main loop's time before the title screen logs in again.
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
      // A connect, had one started, would show at once in the state.
      EXPECT_EQ(ServerCoupling::Idle, coupling()->getState()) << "connected again at once";
      EXPECT_EQ(1, std::count(calls().begin(), calls().end(), "sendLoginRequest()"));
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
   // The reader's own read, called here: with the queue full it takes
   // nothing, though the rest waits to be read.
   for (int i = 0; i < 3; ++i)
      coupling()->readIncoming();
   EXPECT_EQ(ServerCoupling::MaxQueuedMessages, coupling()->getQueuedMessageCount());

   Run run = runUntil([] { return log().find("url(https://last.example/)") != std::string::npos; });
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

   Run run = runUntil([] { return !coupling()->isConnected(); });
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


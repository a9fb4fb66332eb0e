// The telnet console and the script debugger over real loopback sockets: the
// test is the remote client, and runs the services' per-frame steps itself
// until what it waits for has happened.
#include "../core/consoleCapture.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/telnetConsole.h"
#include "console/telnetDebugger.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Every wait gives up after this long: only a broken service takes it.
constexpr int kGiveUpMs = 20000;

U16 freeTcpPort()
{
   int probe = ::socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
   ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
   ::close(probe);
   return ntohs(address.sin_port);
}

std::string boundAddress(U32 socket)
{
   sockaddr_in address{};
   socklen_t length = sizeof(address);
   if (::getsockname(int(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return "none";
   char text[INET_ADDRSTRLEN] = {};
   inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
   return text;
}

// The remote end: a blocking client socket whose lines are read as they come.
class Peer
{
public:
   explicit Peer(U16 port)
   {
      mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      mConnected = ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
   }
   ~Peer() { ::close(mSocket); }
   bool connected() const { return mConnected; }
   void send(const std::string& text) { ::send(mSocket, text.data(), text.size(), MSG_NOSIGNAL); }

   // The next line ("\n" ends it, "\r\n" is cut off), running step between
   // looks; "<closed>" when the service closed the connection first.
   std::string line(const std::function<void()>& step)
   {
      for (int waited = 0; waited < kGiveUpMs; waited += 5)
      {
         if (std::string found; takeLine(found))
            return found;
         if (mClosed)
            return "<closed>";
         step();
         pollfd fd{mSocket, POLLIN, 0};
         if (::poll(&fd, 1, 5) > 0)
            receive();
      }
      return "<nothing>";
   }
   // The next line when one is there already, else "".
   std::string lineIfThere()
   {
      for (pollfd fd{mSocket, POLLIN, 0}; ::poll(&fd, 1, 0) > 0 && !mClosed;)
         receive();
      std::string found;
      return takeLine(found) ? found : "";
   }
   // Text that ends without a line end (a prompt, "DBGERR No Such file!").
   std::string text(size_t length, const std::function<void()>& step)
   {
      for (int waited = 0; waited < kGiveUpMs && mBuffer.size() < length && !mClosed; waited += 5)
      {
         step();
         pollfd fd{mSocket, POLLIN, 0};
         if (::poll(&fd, 1, 5) > 0)
            receive();
      }
      std::string found = mBuffer.substr(0, length);
      mBuffer.erase(0, found.size());
      return found;
   }

private:
   bool takeLine(std::string& found)
   {
      const size_t end = mBuffer.find('\n');
      if (end == std::string::npos)
         return false;
      found = mBuffer.substr(0, end);
      mBuffer.erase(0, end + 1);
      if (!found.empty() && found.back() == '\r')
         found.pop_back();
      return true;
   }
   void receive()
   {
      char chunk[4096];
      const ssize_t got = ::recv(mSocket, chunk, sizeof(chunk), 0);
      if (got <= 0)
         mClosed = true;
      else
         mBuffer.append(chunk, size_t(got));
   }

   int mSocket;
   bool mConnected = false;
   bool mClosed = false;
   std::string mBuffer;
};

// Lines 1-5 hold no code; outer's first statement is on line 6, inner's on
// line 12 and 13.
const char* const kScript = "// 1\n"
                            "// 2\n"
                            "function outer(%x)\n"
                            "{\n"
                            "   // 5\n"
                            "   %x = %x + 2;\n"
                            "   return inner(%x * 10);\n"
                            "}\n"
                            "function inner(%x)\n"
                            "{\n"
                            "   // 11\n"
                            "   %y = %x + 1;\n"
                            "   return %y;\n"
                            "}\n";

class TelnetTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      TelnetConsole::create();
      TelnetDebugger::create();
   }
   void TearDown() override
   {
      TelnetDebugger::destroy();
      TelnetConsole::destroy();
      Platform::setTickCountSource(nullptr);
   }
   static void consoleStep() { TelConsole->process(); }
   // Runs the debugger's step until the condition holds.
   static bool debuggerStepsUntil(const std::function<bool()>& condition)
   {
      for (int waited = 0; waited < kGiveUpMs && !condition(); waited++)
      {
         TelDebugger->process();
         ::poll(nullptr, 0, 1);
      }
      return condition();
   }
   // The lines the debugger sends, but for console lines, until `count` of
   // them are "RUNNING".
   static std::vector<std::string> linesUntilRunning(Peer& peer, int count)
   {
      std::vector<std::string> lines;
      while (count > 0)
      {
         const std::string line = peer.line(debuggerStep);
         if (line == "<nothing>" || line == "<closed>")
            break;
         if (line.rfind("COUT ", 0) == 0)
            continue;
         lines.push_back(line);
         count -= line == "RUNNING";
      }
      return lines;
   }
   static void debuggerStep() { TelDebugger->process(); }

   // A debugger client past the password, the test script loaded, and one
   // breakpoint set by "BRKSET dbgtest/main.cs <arguments>".
   std::unique_ptr<Peer> debuggerWithBreakpoint(const std::string& arguments)
   {
      auto peer = connectDebugger();
      Con::evaluate(kScript, false, "dbgtest/main.cs");
      peer->send("BRKSET dbgtest/main.cs " + arguments + "\n");
      EXPECT_TRUE(debuggerStepsUntil([] { return TelDebugger->getBreakpointCount() == 1; }));
      return peer;
   }

   // A debugger client past the password.
   std::unique_ptr<Peer> connectDebugger()
   {
      const U16 port = freeTcpPort();
      Con::evaluatef("dbgSetParameters(%u, \"secret\");", port);
      auto peer = std::make_unique<Peer>(port);
      peer->send("secret\r\n");
      EXPECT_EQ(peer->line(debuggerStep), "PASS Connected.");
      return peer;
   }
};

TEST(TelnetPasswordTest, MatchesOnlyTheWholePassword)
{
   Telnet::Password password;
   Telnet::copyPassword(password, "open sesame");
   const struct
   {
      const char* candidate;
      bool matches;
   } cases[] = {{"open sesame", true},
                {"open sesam", false},
                {"open sesame!", false},
                {"Open sesame", false},
                {"", false}};
   for (const auto& c : cases)
      EXPECT_EQ(Telnet::passwordMatches(password, c.candidate, U32(std::strlen(c.candidate))),
                c.matches)
          << c.candidate;
   // The NUL inside the last case is part of the candidate.
   EXPECT_FALSE(Telnet::passwordMatches(password, "open sesame\0x", 13));

   // A password keeps 32 characters; a candidate of 33 is not it.
   const std::string longText(40, 'k');
   Telnet::copyPassword(password, longText.c_str());
   EXPECT_TRUE(Telnet::passwordMatches(password, longText.c_str(), 32));
   EXPECT_FALSE(Telnet::passwordMatches(password, longText.c_str(), 33));

   Telnet::Password empty;
   Telnet::copyPassword(empty, "");
   EXPECT_FALSE(Telnet::passwordMatches(empty, "", 0));
}

TEST_F(TelnetTest, ListenersBindToLoopbackOnlyAndNeedAPassword)
{
   ConsoleCapture capture;
   Con::evaluatef("telnetSetParameters(%u, \"\", \"\");", freeTcpPort());
   EXPECT_EQ(TelConsole->getListenSocket(), Net::InvalidSocket);
   Con::evaluatef("dbgSetParameters(%u, \"\");", freeTcpPort());
   EXPECT_EQ(TelDebugger->getListenSocket(), Net::InvalidSocket);
   EXPECT_EQ(capture.warnings().size(), 2u);

   Con::evaluatef("telnetSetParameters(%u, \"full\", \"\");", freeTcpPort());
   ASSERT_NE(TelConsole->getListenSocket(), Net::InvalidSocket);
   EXPECT_EQ(boundAddress(TelConsole->getListenSocket()), "127.0.0.1");
   Con::evaluatef("dbgSetParameters(%u, \"pw\");", freeTcpPort());
   ASSERT_NE(TelDebugger->getListenSocket(), Net::InvalidSocket);
   EXPECT_EQ(boundAddress(TelDebugger->getListenSocket()), "127.0.0.1");
}

TEST_F(TelnetTest, TelnetClientIsClosedAfterThreeWrongPasswords)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("telnetSetParameters(%u, \"full\", \"listen\");", port);
   // The same port again changes nothing, not even the passwords.
   Con::evaluatef("telnetSetParameters(%u, \"other\", \"other\");", port);
   Peer peer(port);
   ASSERT_TRUE(peer.connected());
   EXPECT_EQ(peer.text(15, consoleStep), "Enter Password:");
   for (int i = 0; i < 2; i++)
   {
      peer.send("other\r\n");
      EXPECT_EQ(peer.line(consoleStep), "Password incorrect.");
      EXPECT_EQ(peer.text(15, consoleStep), "Enter Password:");
   }
   peer.send("other\r\n");
   EXPECT_EQ(peer.line(consoleStep), "Too many wrong passwords.");
   EXPECT_EQ(peer.line(consoleStep), "<closed>");
   EXPECT_EQ(TelConsole->getClientCount(), 0u);

   // The listen password lets a client read the console.
   Peer listener(port);
   EXPECT_EQ(listener.text(15, consoleStep), "Enter Password:");
   listener.send("listen\n");
   EXPECT_EQ(listener.line(consoleStep), "Connected.");
   // Lines of other threads stay away from the clients, which belong to
   // the main thread.
   std::thread worker([] { Con::printf("a worker's line"); });
   worker.join();
   Con::printf("a console line");
   EXPECT_EQ(listener.line(consoleStep), "a console line");
}

TEST_F(TelnetTest, RemoteEchoSendsTypedLinesBack)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("telnetSetParameters(%u, \"full\", \"listen\", true);", port);
   Peer peer(port);
   EXPECT_EQ(peer.text(15, consoleStep), "Enter Password:");
   peer.send("full\r\n");
   EXPECT_EQ(peer.line(consoleStep), "Connected.");
   peer.send("$telnetTyped = 1;\r\n");
   EXPECT_EQ(peer.line(consoleStep), "$telnetTyped = 1;");
}

TEST_F(TelnetTest, AFloodingClientIsReadStepByStep)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("telnetSetParameters(%u, \"full\", \"listen\", true);", port);
   Peer peer(port);
   EXPECT_EQ(peer.text(15, consoleStep), "Enter Password:");
   peer.send("full\r\n");
   EXPECT_EQ(peer.line(consoleStep), "Connected.");
   const int count = 2000;
   std::string flood;
   for (int i = 0; i < count; i++)
      flood += "$a=1;\r\n";
   peer.send(flood);
   // One step reads a few kilobytes at most, whatever waits.
   TelConsole->process();
   int echoed = 0;
   while (echoed < count && peer.lineIfThere() == "$a=1;")
      echoed++;
   EXPECT_LT(echoed, count);
   while (echoed < count && peer.line(consoleStep) == "$a=1;")
      echoed++;
   EXPECT_EQ(echoed, count);
}

TEST_F(TelnetTest, OverlongLinesCloseTheClient)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("telnetSetParameters(%u, \"full\", \"listen\");", port);
   Peer telnet(port);
   EXPECT_EQ(telnet.text(15, consoleStep), "Enter Password:");
   telnet.send(std::string(TelnetConsole::LineBufferSize, 'a'));
   EXPECT_EQ(telnet.line(consoleStep), "<closed>");

   auto debugger = connectDebugger();
   debugger->send(std::string(TelnetDebugger::LineBufferSize, 'a'));
   EXPECT_EQ(debugger->line(debuggerStep), "<closed>");
   EXPECT_EQ(TelDebugger->getState(), TelnetDebugger::NotConnected);
}

TEST_F(TelnetTest, DebuggerRefusesAWrongPassword)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("dbgSetParameters(%u, \"secret\");", port);
   Peer peer(port);
   // A client that has not given the password reads no console lines.
   ASSERT_TRUE(debuggerStepsUntil([] { return TelDebugger->getState() == TelnetDebugger::PasswordWait; }));
   Con::printf("a line before the password");
   peer.send("guess\r\n");
   EXPECT_EQ(peer.line(debuggerStep), "PASS WrongPassword.");
   EXPECT_EQ(peer.line(debuggerStep), "<closed>");
   EXPECT_EQ(TelDebugger->getState(), TelnetDebugger::NotConnected);
}

TEST_F(TelnetTest, WaitingForADebuggerClientEndsAfterThirtySeconds)
{
   // Each look at the clock finds five more seconds gone.
   static U32 ticks = 0;
   Platform::setTickCountSource([] { return ticks += 5000; });
   ConsoleCapture capture;
   Con::evaluatef("dbgSetParameters(%u, \"secret\", true);", freeTcpPort());
   ASSERT_EQ(capture.warnings().size(), 1u);
   EXPECT_NE(capture.warnings()[0].find("30 seconds"), std::string::npos);
   EXPECT_EQ(TelDebugger->getState(), TelnetDebugger::NotConnected);
}

TEST_F(TelnetTest, DebuggerMovesBreaksAndEvaluatesInAFrame)
{
   auto peer = connectDebugger();
   Con::evaluate(kScript, false, "dbgtest/main.cs");

   peer->send("BRKSET dbgtest/main.cs 10 false 1 true\n");
   EXPECT_EQ(peer->line(debuggerStep), "BRKMOV dbgtest/main.cs 10 12");
   peer->send("BREAKLIST dbgtest/main.cs\n");
   // Records on lines 6, 7, 12, 13: 5 skipped, 2 present, 4 skipped, 2 present.
   EXPECT_EQ(peer->line(debuggerStep), "BREAKLISTOUT dbgtest/main.cs 2 5 2 4 2");
   peer->send("BREAKLIST nosuch.cs\n");
   EXPECT_EQ(peer->text(20, debuggerStep), "DBGERR No Such file!");
   peer->send("BRKSET dbgtest/main.cs 40 false 1 true\n");
   EXPECT_EQ(peer->line(debuggerStep), "BRKCLR dbgtest/main.cs 40");
   peer->send("NOSUCHCOMMAND\n");
   EXPECT_EQ(peer->line(debuggerStep), "DBGERR Invalid command!");
   peer->send("FILELIST\n");
   const std::string files = peer->line(debuggerStep);
   EXPECT_EQ(files.rfind("FILELISTOUT ", 0), 0u);
   EXPECT_NE(files.find(" dbgtest/main.cs"), std::string::npos);

   // Sent ahead: the break reads them while it holds the program.
   peer->send("EVAL t 5 %x\r\nEVAL u 0 %x\nCONTINUE\n");
   EXPECT_EQ(std::string(Con::executef(2, "outer", "3")), "51");
   const std::vector<std::string> expected = {
       "BREAK dbgtest/main.cs 12 inner dbgtest/main.cs 7 outer", "EVALOUT t 5", "EVALOUT u 50",
       "RUNNING"};
   EXPECT_EQ(linesUntilRunning(*peer, 1), expected);
}

// Each break reads one command, what follows waits for the next break.
TEST_F(TelnetTest, SteppingStopsWhereItShould)
{
   const struct
   {
      const char* breakpoint;
      const char* commands;
      std::vector<const char*> outerArguments;
      std::vector<std::string> lines;
   } cases[] = {
       // Over the call on line 7 (no stop inside inner); back from outer the
       // next statement is armed, which the CONTINUE read afterwards disarms.
       {"6 false 1 true",
        "STEPOVER\nSTEPOVER\nCONTINUE\n",
        {"1"},
        {"BREAK dbgtest/main.cs 6 outer", "RUNNING", "BREAK dbgtest/main.cs 7 outer", "RUNNING",
         "RUNNING"}},
       // Into the call.
       {"6 false 1 true",
        "STEPIN\nSTEPIN\nCONTINUE\n",
        {"1"},
        {"BREAK dbgtest/main.cs 6 outer", "RUNNING", "BREAK dbgtest/main.cs 7 outer", "RUNNING",
         "BREAK dbgtest/main.cs 12 inner dbgtest/main.cs 7 outer", "RUNNING"}},
       // Out of inner: outer has no statement after the call, so the next
       // one is the next call's first (the breakpoint is cleared at its stop).
       {"12 true 1 true",
        "STEPOUT\nCONTINUE\n",
        {"1", "2"},
        {"BREAK dbgtest/main.cs 12 inner dbgtest/main.cs 7 outer", "RUNNING",
         "BREAK dbgtest/main.cs 6 outer", "RUNNING"}},
   };
   for (const auto& c : cases)
   {
      auto peer = debuggerWithBreakpoint(c.breakpoint);
      peer->send(c.commands);
      for (const char* argument : c.outerArguments)
         EXPECT_EQ(std::string(Con::executef(2, "outer", argument)),
                   std::to_string((std::atoi(argument) + 2) * 10 + 1));
      const int running = int(std::count(c.lines.begin(), c.lines.end(), "RUNNING"));
      EXPECT_EQ(linesUntilRunning(*peer, running), c.lines) << c.commands;
      // Nothing is armed any more.
      EXPECT_EQ(std::string(Con::executef(2, "inner", "1")), "2");
      peer->send("BRKCLRALL\n");
      ASSERT_TRUE(debuggerStepsUntil([] { return TelDebugger->getBreakpointCount() == 0; }));
   }
}

TEST_F(TelnetTest, ConditionsAndPassCountsDecideTheStop)
{
   // Stops at the second time the condition holds, then is cleared.
   auto peer = debuggerWithBreakpoint("12 true 2 %x > 20");
   peer->send("CONTINUE\n");
   for (const char* argument : {"5", "30", "40", "50"})
      EXPECT_EQ(std::string(Con::executef(2, "inner", argument)),
                std::to_string(std::atoi(argument) + 1));
   const std::vector<std::string> expected = {"BREAK dbgtest/main.cs 12 inner", "RUNNING"};
   EXPECT_EQ(linesUntilRunning(*peer, 1), expected);
   EXPECT_EQ(TelDebugger->getBreakpointCount(), 0u);
   peer->send("EVAL v 0 %x\n");
   EXPECT_EQ(peer->line(debuggerStep), "EVALOUT v \"\"");
}

TEST_F(TelnetTest, CommandsAnswerAsTheProtocolSays)
{
   auto peer = connectDebugger();
   // A NUL inside a line reads as '_'.
   const struct
   {
      std::string command;
      const char* reply;
   } cases[] = {
       {"BRKVARSET a 1 b", "addVariableBreakpoint"},
       {"BRKVARCLR a", "removeVariableBreakpoint"},
       {"BRKVARSET a b c", "DBGERR Invalid command!"},
       {"EVAL t x %a", "DBGERR Invalid command!"},
       {"EVAL t 0", "DBGERR Invalid command!"},
       {"BRKSET dbgtest/main.cs 6 false 1", "DBGERR Invalid command!"},
       {"CONTINUE now", "DBGERR Invalid command!"},
       {"continue", "DBGERR Invalid command!"},
       {"CONTINUE", "RUNNING"},
       {std::string("EVAL a\0b 0 1 + 2", 16), "EVALOUT a_b 3"},
   };
   for (const auto& c : cases)
   {
      peer->send(c.command + "\r\n");
      EXPECT_EQ(peer->line(debuggerStep), c.reply) << c.command;
   }
}

// A source view marks the lines the break list names; a file not loaded has none.
TEST_F(TelnetTest, BreakableLinesOfALoadedFileAreListed)
{
   Con::evaluate(kScript, false, "dbgtest/lines.cs");
   // Records on lines 6, 7, 12, 13 (as the break list above).
   EXPECT_EQ(std::string(Con::executef(2, "dbgGetBreakableLines", "dbgtest/lines.cs")), "6 7 12 13");
   EXPECT_EQ(std::string(Con::executef(2, "dbgGetBreakableLines", "dbgtest/nosuch.cs")), "");
}

TEST_F(TelnetTest, ALoadedFileGetsItsBreakpoints)
{
   auto peer = connectDebugger();
   // Not loaded yet: kept without a reply, placed when the file comes.
   peer->send("BRKSET dbgtest/later.cs 10 false 1 true\n");
   ASSERT_TRUE(debuggerStepsUntil([] { return TelDebugger->getBreakpointCount() == 1; }));
   Con::evaluate(kScript, false, "dbgtest/later.cs");
   EXPECT_EQ(peer->line(debuggerStep), "BRKMOV dbgtest/later.cs 10 12");
   peer->send("CONTINUE\n");
   EXPECT_EQ(std::string(Con::executef(2, "inner", "1")), "2");
   const std::vector<std::string> expected = {"BREAK dbgtest/later.cs 12 inner", "RUNNING"};
   EXPECT_EQ(linesUntilRunning(*peer, 1), expected);
}

TEST_F(TelnetTest, TelnetTakesSoManyClientsAtMost)
{
   const U16 port = freeTcpPort();
   Con::evaluatef("telnetSetParameters(%u, \"full\", \"listen\");", port);
   std::vector<std::unique_ptr<Peer>> peers;
   for (U32 i = 0; i < TelnetConsole::MaxClients; i++)
   {
      peers.push_back(std::make_unique<Peer>(port));
      EXPECT_EQ(peers.back()->text(15, consoleStep), "Enter Password:");
   }
   Peer oneTooMany(port);
   EXPECT_EQ(oneTooMany.line(consoleStep), "<closed>");
   EXPECT_EQ(TelConsole->getClientCount(), TelnetConsole::MaxClients);
}

TEST_F(TelnetTest, AClosedClientLetsTheProgramGoOn)
{
   auto peer = debuggerWithBreakpoint("12 false 1 true");
   peer.reset();
   EXPECT_EQ(std::string(Con::executef(2, "inner", "1")), "2");
   EXPECT_EQ(TelDebugger->getState(), TelnetDebugger::NotConnected);
   EXPECT_EQ(TelDebugger->getBreakpointCount(), 0u);
}
} // namespace

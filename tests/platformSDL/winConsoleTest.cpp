// The text console driven through a pseudo-terminal: the test types on the
// master side, the console reads and echoes on the slave side.
#include "platformSDL/winConsole.h"

#include "sdlTestSupport.h"

#include "console/console.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
// Waits this long for bytes that are known to be on their way through the
// terminal driver (a worker of the kernel's moves them, whenever it gets to
// run); only a broken pipe ever waits the whole time.
constexpr int ArrivalWaitMs = 60000;
// Written after the console's output: once it has come through, so has all
// the console wrote before it.
constexpr const char* ScreenEnd = "<screen end>";

class WinConsoleTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      mMaster = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(mMaster, 0);
      ASSERT_EQ(0, grantpt(mMaster));
      ASSERT_EQ(0, unlockpt(mMaster));
      mSlave = open(ptsname(mMaster), O_RDWR | O_NOCTTY);
      ASSERT_GE(mSlave, 0);
      Con::setVariable("$Con::Prompt", "% ");
      Con::setVariable("$Con::WindowTitle", "");
      WinConsole::setTabCompleter(nullptr);
   }
   void TearDown() override
   {
      WinConsole::setTabCompleter(nullptr);
      close(mSlave);
      close(mMaster);
   }

   // Types text and lets the console handle all of it once it has arrived.
   // The console reads a bounded number of bytes per pass, so longer text
   // takes several passes.
   void type(WinConsole& console, const std::string& keys)
   {
      ASSERT_EQ(ssize_t(keys.size()), write(mMaster, keys.data(), keys.size()));
      pollfd arrived = {mSlave, POLLIN, 0};
      ASSERT_EQ(1, poll(&arrived, 1, ArrivalWaitMs));
      for (int pass = 0; pass < 100 && poll(&arrived, 1, 0) == 1; ++pass)
         console.process();
   }
   // Everything the console has written to the terminal so far (what has
   // not come through the terminal driver yet is waited for).
   std::string screen()
   {
      const std::string end = ScreenEnd;
      EXPECT_EQ(ssize_t(end.size()), write(mSlave, end.data(), end.size()));
      std::string out;
      char buffer[4096];
      pollfd ready = {mMaster, POLLIN, 0};
      while (!out.ends_with(end) && poll(&ready, 1, ArrivalWaitMs) == 1 &&
             (ready.revents & POLLIN))
      {
         ssize_t n = read(mMaster, buffer, sizeof(buffer));
         if (n <= 0)
            break;
         out.append(buffer, size_t(n));
      }
      EXPECT_TRUE(out.ends_with(end)) << "the terminal held back " << out;
      return out.substr(0, out.size() - std::min(out.size(), end.size()));
   }

   int mMaster = -1;
   int mSlave = -1;
   RecordingGame mGame;
};

TEST_F(WinConsoleTest, EnterPostsTheTypedLineAsAConsoleEvent)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   EXPECT_EQ("% ", screen());
   type(console, "echo(1);\r");
   ASSERT_EQ(1u, mGame.consoleTexts.size());
   EXPECT_EQ("echo(1);", mGame.consoleTexts[0]);
   EXPECT_EQ(8 + 5, mGame.consoleSizes[0]);
   EXPECT_EQ("echo(1);\r\n% ", screen()); // the terminal turns the line break into CR LF
   EXPECT_STREQ("", console.getInputLine());
}

TEST_F(WinConsoleTest, InputIsNonCanonicalAndTheTerminalIsRestored)
{
   termios before;
   ASSERT_EQ(0, tcgetattr(mSlave, &before));
   {
      WinConsole console(mSlave, mSlave);
      console.enable(true);
      type(console, "ab"); // no line end: canonical input would hold these back
      EXPECT_STREQ("ab", console.getInputLine());
      termios during;
      ASSERT_EQ(0, tcgetattr(mSlave, &during));
      EXPECT_EQ(0u, during.c_lflag & (ICANON | ECHO));
   }
   termios after;
   ASSERT_EQ(0, tcgetattr(mSlave, &after));
   EXPECT_EQ(before.c_lflag, after.c_lflag);
}

TEST_F(WinConsoleTest, BackspaceErasesOneCharacterAndNothingAtTheStart)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   screen();
   type(console, "ab\x7f");
   EXPECT_STREQ("a", console.getInputLine());
   EXPECT_EQ("ab\b \b", screen());
   type(console, "\x7f\x08\x7f");
   EXPECT_STREQ("", console.getInputLine());
   EXPECT_EQ("\b \b", screen());
}

TEST_F(WinConsoleTest, HistoryRecallsLinesWithTheArrows)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, "\x1b[A"); // up on an empty history does nothing
   EXPECT_STREQ("", console.getInputLine());
   type(console, "one\rtwo\r");
   type(console, "\x1b[A");
   EXPECT_STREQ("two", console.getInputLine());
   type(console, "\x1bOA"); // the application-mode form of the arrow
   EXPECT_STREQ("one", console.getInputLine());
   type(console, "\x1b[A"); // nothing older
   EXPECT_STREQ("one", console.getInputLine());
   type(console, "\x1b[B");
   EXPECT_STREQ("two", console.getInputLine());
   screen();
   type(console, "x\r");
   ASSERT_EQ(3u, mGame.consoleTexts.size());
   EXPECT_EQ("twox", mGame.consoleTexts[2]);
   type(console, "\x1b[A\x1b[A\x1b[A");
   EXPECT_STREQ("one", console.getInputLine()); // browsing overwrote nothing
}

TEST_F(WinConsoleTest, HistoryKeepsTheLastTenLines)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   for (int i = 0; i < 12; ++i)
      type(console, "l" + std::to_string(i) + "\r");
   std::string seen;
   for (int i = 0; i < 10; ++i)
   {
      type(console, "\x1b[A");
      seen += std::string(console.getInputLine()) + " ";
   }
   EXPECT_EQ("l11 l10 l9 l8 l7 l6 l5 l4 l3 l2 ", seen);
}

TEST_F(WinConsoleTest, LinesStopAt511Characters)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, std::string(600, 'x') + "\r");
   ASSERT_EQ(1u, mGame.consoleTexts.size());
   EXPECT_EQ(std::string(511, 'x'), mGame.consoleTexts[0]);
}

// A completer that turns a word starting with e into "echo" forwards and
// "eval" backwards.
U32 completeE(char* buffer, U32 cursor, U32 maxLength, bool forward)
{
   if (cursor == 0 || buffer[0] != 'e' || maxLength < 5)
      return cursor;
   std::strcpy(buffer, forward ? "echo" : "eval");
   return 4;
}

TEST_F(WinConsoleTest, TabCompletesForwardsAndShiftTabBackwards)
{
   WinConsole::setTabCompleter(completeE);
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   screen();
   type(console, "ec\t");
   EXPECT_STREQ("echo", console.getInputLine());
   EXPECT_EQ("ec\b \b\b \becho", screen());
   type(console, "\x1b[Z");
   EXPECT_STREQ("eval", console.getInputLine());
}

// The platform's start-up installs the console's own completion.
TEST_F(WinConsoleTest, PlatformStartUpCompletesWithTheConsolesNames)
{
   StringTable::create();
   bool startedHere = !Con::isActive();
   Con::init();
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   Platform::init();
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, "getDesktopRes\t");
   EXPECT_STREQ("getDesktopResolution", console.getInputLine());
   Platform::shutdown();
   if (startedHere)
      Con::shutdown();
}

TEST_F(WinConsoleTest, TabWithoutACompleterKeepsTheLine)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, "ab\t");
   EXPECT_STREQ("ab", console.getInputLine());
}

TEST_F(WinConsoleTest, ConsoleLinesShowAboveTheTypedLine)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, "ec");
   screen();
   Con::printf("a\tb\x03red");
   EXPECT_EQ("\ra^bred\r\n% ec", screen());
   console.enable(false);
   Con::printf("hidden");
   EXPECT_EQ("", screen());
}

TEST_F(WinConsoleTest, EnablingSetsTheTerminalTitle)
{
   Con::setVariable("$Con::WindowTitle", "Thaumarchs console");
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   EXPECT_EQ("\033]0;Thaumarchs console\007% ", screen());
}

TEST_F(WinConsoleTest, AnotherEscapeSequenceIsSkippedWhole)
{
   WinConsole console(mSlave, mSlave);
   console.enable(true);
   type(console, "a\x1b[1;5Cb\x1b");
   type(console, "[Dc");
   EXPECT_STREQ("abc", console.getInputLine());
}

TEST_F(WinConsoleTest, DisabledConsoleReadsNothing)
{
   WinConsole console(mSlave, mSlave);
   type(console, "typed\r");
   EXPECT_TRUE(mGame.consoleTexts.empty());
   EXPECT_STREQ("", console.getInputLine());
}
} // namespace

namespace
{
TEST_F(WinConsoleTest, ThePumpReadsTheTextConsoleEachPass)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   Platform::init();
   delete WindowsConsole; // the one over the standard input, swapped for the test terminal
   WindowsConsole = new WinConsole(mSlave, mSlave);
   Platform::enableWinConsole(true);
   ASSERT_EQ(5, write(mMaster, "quit\r", 5));
   pollfd arrived = {mSlave, POLLIN, 0};
   ASSERT_EQ(1, poll(&arrived, 1, ArrivalWaitMs));
   Platform::process();
   Platform::shutdown();
   ASSERT_EQ(1u, mGame.consoleTexts.size());
   EXPECT_EQ("quit", mGame.consoleTexts[0]);
   EXPECT_EQ(nullptr, WindowsConsole);
}
} // namespace

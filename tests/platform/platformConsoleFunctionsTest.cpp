// The platform layer's script functions, called by name through the console,
// with the platform started under SDL's offscreen driver.
#include "../consoleTestSupport.h"

#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"
#include "platformSDL/winConsole.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Counts quit events. Declaring one as a local is enough for Platform::process() to reach it; the
// tests make no registering call.
class QuitCounter : public GameInterface
{
public:
   void handleQuitEvent(const QuitEvent&) override { ++quits; }
   int quits = 0;
};

class PlatformFunctions : public ConsoleSuite
{
protected:
   void SetUp() override
   {
      // Must come before Platform::init(), since SDL picks its video driver when its video part
      // starts. The final 1 replaces a value already in the environment.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      Platform::init();
   }
   void TearDown() override { Platform::shutdown(); }
};
} // namespace

TEST_F(PlatformFunctions, CountsAreCheckedBeforeAnyWork)
{
   // Each row is a function name followed by its arguments, with a count the function must refuse.
   // Functions that take one argument appear with none and with two; those that take none appear
   // with one.
   const std::vector<std::vector<const char*>> refused = {
       {"enableWinConsole"},
       {"enableWinConsole", "1", "2"},
       {"getDesktopResolution", "1"},
       {"isKoreanBuild", "1"},
       {"flashWindow"},
       {"flashWindow", "1", "2"},
       {"stopWindowFlash", "1"},
       {"quit", "now"},
       {"restartInstance", "now"},
       {"getExecutableName", "x"},
       {"setVerticalSync"},
       {"setVerticalSync", "1", "2"},
       {"FreeMemoryDump", "1"},
   };
   for (const auto& call : refused)
      expectCountRefused(call);
}

TEST_F(PlatformFunctions, AnswersComeFromThePlatform)
{
   const Platform::DesktopResolution& desktop = Platform::getDesktopResolution();
   // The script answer is width, height and depth joined by single spaces, so 800 by 600 at 32
   // bits would read "800 600 32".
   EXPECT_EQ(std::to_string(desktop.width) + " " + std::to_string(desktop.height) + " " +
                 std::to_string(desktop.bitsPerPixel),
             callScript({"getDesktopResolution"}));

   // The preference is changed between two calls to show that it is read at each call and not kept
   // from the start.
   Con::setVariable("$pref::Platform::isKoreanBuild", "1");
   EXPECT_EQ("1", callScript({"isKoreanBuild"}));
   Con::setVariable("$pref::Platform::isKoreanBuild", "0");
   EXPECT_EQ("0", callScript({"isKoreanBuild"}));

   // No vertical-sync control exists here, whatever is asked.
   EXPECT_EQ("0", callScript({"setVerticalSync", "1"}));
   EXPECT_EQ("0", callScript({"setVerticalSync", "0"}));
}

TEST_F(PlatformFunctions, FreeMemoryDumpPrintsTheEmptyTotals)
{
   ConsoleCapture capture;
   callScript({"FreeMemoryDump"});
   // The size is asserted first because the next check indexes the first captured line.
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("Total free blocks: 0  Max Depth: 0  Min Depth: 1000  Average Depth: 0.000000",
             capture.all()[0].second);
}

TEST_F(PlatformFunctions, QuitPostsAQuitEventAtTheNextPass)
{
   QuitCounter game;
   EXPECT_EQ("", callScript({"quit"}));
   // The script call just records the request. The event reaches the game in Platform::process(),
   // so the count is still 0 here.
   EXPECT_EQ(0, game.quits);
   Platform::process();
   EXPECT_EQ(1, game.quits);
}

TEST_F(PlatformFunctions, RestartInstanceQuitsAndAsksForARestart)
{
   QuitCounter game;
   EXPECT_EQ("", callScript({"restartInstance"}));
   // The restart request is visible at once, before the quit event has been delivered by the next
   // pass.
   EXPECT_TRUE(game.isRestartRequested());
   Platform::process();
   EXPECT_EQ(1, game.quits);
}

TEST_F(PlatformFunctions, ExecutableNameIsTheFileNameOfTheRunningProgram)
{
   char path[4096] = {};
   // readlink() writes no terminator. The zeroed array and the size less one guarantee that the
   // last byte stays zero.
   ASSERT_GT(readlink("/proc/self/exe", path, sizeof(path) - 1), 0);
   std::string full = path;
   // The script function gives the part after the last slash, "/opt/app" becoming "app", while
   // getExecutablePath() keeps the whole path.
   EXPECT_EQ(full.substr(full.rfind('/') + 1), callScript({"getExecutableName"}));
   EXPECT_EQ(full, Platform::getExecutablePath());
}

TEST_F(PlatformFunctions, EnableWinConsoleReadsItsArgumentAsBool)
{
   ASSERT_NE(nullptr, WindowsConsole);
   for (const char* text : {"1", "0", "true", "false"})
   {
      callScript({"enableWinConsole", text});
      // Compared with strToBool() rather than a fixed value, so the script function must read
      // words and digits just as that helper does.
      EXPECT_EQ(strToBool(text), WindowsConsole->isEnabled()) << text;
   }
}

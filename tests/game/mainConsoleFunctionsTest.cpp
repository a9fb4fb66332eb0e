// The game object's script functions, called by name through the console.
#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"

#include "console/sim.h"
#include "gui/core/guiCanvas.h"
#include "platform/gameInterface.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"

#include <cstdlib>
#include <string>

namespace
{
// The script functions called here act on the process's game object, so the fixture has to own
// one. GoogleTest builds a new fixture for each test, and with it a new game object; a test may
// therefore leave its own stopped, as the journal test does.
class MainFunctions : public ConsoleSuite
{
protected:
   GameInterface mGame; // the process's game object while the test runs
};
} // namespace

TEST_F(MainFunctions, FixedAnswersAndCountRefusals)
{
   struct Case
   {
      // The function's name comes first, then its arguments.
      std::vector<const char*> call;
      const char* result;
   } cases[] = {
       {{"getVersionNumber"}, "1000"},      {{"getVersionString"}, "Thaumarchs 1.0"},      {{"getCompileTimeString"}, "Jun  6 2008 at 08:42:09"},
       {{"getBuildString"}, "Release"},     {{"playIntroMovie", "any", "count"}, ""},
       {{"waitForIntroMovieToFinish"}, ""},
   };
   for (const Case& c : cases)
   {
      // A capture for each call, so a warning is charged to the call that gave it.
      ConsoleCapture capture;
      EXPECT_EQ(c.result, callScript(c.call)) << c.call[0];
      EXPECT_TRUE(capture.warnings().empty()) << c.call[0];
   }
   // The refused counts fence in the accepted ones: lockMouse fails with none and with two,
   // playJournal with none and with three.
   const std::vector<std::vector<const char*>> refused = {
       {"getVersionNumber", "1"},
       {"getVersionString", "1"},
       {"getCompileTimeString", "1"},
       {"getBuildString", "1"},
       {"getSimTime", "1"},
       {"getRealTime", "1"},
       {"lockMouse"},
       {"lockMouse", "1", "2"},
       {"createCanvas"},
       {"saveJournal"},
       {"playJournal"},
       {"playJournal", "a", "b", "c"},
   };
   for (const auto& call : refused)
      expectCountRefused(call);
}

TEST_F(MainFunctions, ClocksAreTheSimulationAndTickCounts)
{
   Sim::init();
   // The simulation's clock moves only when told to, so its answer can be exact.
   Sim::advanceToTime(1234);
   EXPECT_EQ("1234", callScript({"getSimTime"}));
   Sim::shutdown();

   // The real clock keeps running between the calls, so the script's reading is held between one
   // taken before and one taken after; equality could fail by a tick.
   U32 before = Platform::getTickCount();
   U32 real = U32(std::strtoul(callScript({"getRealTime"}).c_str(), nullptr, 10));
   EXPECT_LE(before, real);
   EXPECT_LE(real, Platform::getTickCount());
}

TEST_F(MainFunctions, LockMouseReadsItsArgumentAsBool)
{
   // The expectation comes from strToBool itself, so this checks that both read a text alike,
   // whatever the spelling means.
   for (const char* text : {"1", "true", "0", "TRUE", "no"})
   {
      callScript({"lockMouse", text});
      EXPECT_EQ(strToBool(text), Platform::isMouseLocked()) << text;
   }
   // The lock belongs to the platform and not to the fixture, so it is released by hand.
   callScript({"lockMouse", "0"});
}

TEST_F(MainFunctions, JournalsStartOnTheGameObject)
{
   TempDir dir;
   // Relative journal names now land in the temporary directory. It is declared first and so
   // outlives this object.
   WorkingDirectory cwd(dir.path());
   // One absolute path and one climbing out with "..": saving refuses both with a single error and
   // stays off.
   for (std::string refused : {dir.path() + "/outside.jrn", std::string("../up.jrn")})
   {
      ConsoleCapture capture;
      callScript({"saveJournal", refused.c_str()});
      EXPECT_EQ(GameInterface::JournalOff, mGame.getJournalMode()) << refused;
      EXPECT_EQ(1u, capture.errors().size()) << refused;
   }
   callScript({"saveJournal", "game.jrn"});
   EXPECT_EQ(GameInterface::JournalSave, mGame.getJournalMode());
   mGame.stopJournal();
   EXPECT_TRUE(std::filesystem::exists("game.jrn"));

   // An unreadable journal ends at the first pass: the debug flag decides
   // whether the game ends with it.
   std::string missing = dir.path() + "/missing.jrn";
   // The call only switches the mode, even for a file that does not exist; the failure shows when
   // processJournal runs.
   callScript({"playJournal", missing.c_str()});
   EXPECT_EQ(GameInterface::JournalPlay, mGame.getJournalMode());
   mGame.processJournal();
   EXPECT_EQ(GameInterface::JournalOff, mGame.getJournalMode());
   EXPECT_TRUE(mGame.isRunning());

   // This goes last because the game object no longer runs afterwards.
   callScript({"playJournal", missing.c_str(), "true"});
   mGame.processJournal();
   EXPECT_FALSE(mGame.isRunning());
}

TEST_F(MainFunctions, CreateCanvasOpensTheWindowAndMakesTheCanvas)
{
   Sim::init();
   // SDL reads this variable when its video starts, so it must be set before Platform::init. The
   // offscreen driver needs no display.
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   Platform::init();
   Con::setVariable("$pref::Video::resolution", "640 480 32");
   Con::setBoolVariable("$pref::Video::fullScreen", false);
   EXPECT_EQ("0", callScript({"isObject", "Canvas"}));
   EXPECT_EQ("1", callScript({"createCanvas", "Thaumarchs"}));
   EXPECT_NE(nullptr, Canvas);
   EXPECT_TRUE(Platform::hasWindow());
   EXPECT_EQ("1", callScript({"isObject", "Canvas"}));
   EXPECT_EQ(std::to_string(Canvas->getId()), Con::evaluate("return Canvas.getId();"));
   // Deleting the object must also clear the global pointer. The canvas goes before the platform
   // and the simulation it was made on.
   Canvas->deleteObject();
   EXPECT_EQ(nullptr, Canvas);
   Platform::shutdown();
   Sim::shutdown();
}

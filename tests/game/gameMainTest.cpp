/*
 * Checks how the program's main part turns time events into simulation time, reads its command
 * line and measures the frame rate. The time rules are tested first as plain functions and then
 * through processTimeEvent, between initGame and shutdownGame. The command line tests call
 * parseCommandLine and read back what it leaves in console variables, the script folder list and
 * the game object. Much of that state outlives a test, so each of them parses its own arguments
 * before it looks, and the time variables and the connection test handler are put back after use.
 */
#include "game/gameMain.h"

#include "../fileTestSupport.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

namespace
{
// No test passes this object to the code it runs, yet quit events and journal modes reach it:
// constructing one is what makes it the current game, so it must exist before the call.
class QuitCounter : public GameInterface
{
public:
   void handleQuitEvent(const QuitEvent&) override { ++quits; }
   int quits = 0;
};

// The folders in lower case: the string table keeps each name in the first
// spelling it met, which may be another test's ("First").
std::vector<std::string> folders()
{
   std::vector<std::string> out;
   for (StringTableEntry folder : getMainScriptFolders())
   {
      std::string name = folder;
      // tolower is undefined for most negative values, which a plain char can hold, so the letter
      // is taken as unsigned char.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      out.push_back(name);
   }
   return out;
}

int gTests = 0;
void countTest(bool)
{
   ++gTests;
}
} // namespace

TEST(TimeEventRules, ClampScaleAndFixedAdvance)
{
   // The clamp comes first: 5000 becomes 1024, and half of that is 512. A time advance of 16
   // replaces the scaled result whatever the elapsed time, so 5000 and 3 both give 16. Fractions
   // are cut: 33 x 0.5 = 16.5 gives 16.
   struct Case
   {
      U32 elapsed;
      F32 timeScale;
      S32 timeAdvance;
      U32 clamped, delta;
   } cases[] = {
      {5000, 1.0f, 0, 1024, 1024}, {5000, 0.5f, 0, 1024, 512}, {5000, 1.0f, 16, 1024, 16},
      {3, 1.0f, 16, 3, 16},        {33, 0.5f, 0, 33, 16},      {10, 0.0f, 0, 10, 0},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.clamped, clampElapsedTime(c.elapsed));
      EXPECT_EQ(c.delta, computeSimDelta(clampElapsedTime(c.elapsed), c.timeScale, c.timeAdvance))
         << c.elapsed << " x " << c.timeScale << " advance " << c.timeAdvance;
   }
}

TEST(TimeEventRules, ATimeEventAdvancesVirtualAndSimulationTime)
{
   QuitCounter game;
   const char* argv[] = {"thaumarchs"};
   ASSERT_TRUE(initGame(1, argv));

   TimeEvent event;
   event.elapsedTime = 5000;
   struct Case
   {
      const char* scale;
      const char* advance;
      U32 simDelta;
   } cases[] = {{"1", "0", 1024}, {"0.5", "0", 512}, {"1", "16", 16}};
   for (const Case& c : cases)
   {
      Con::setVariable("timeScale", c.scale);
      Con::setVariable("timeAdvance", c.advance);
      U32 virtualBefore = Platform::getVirtualTime();
      SimTime simBefore = Sim::getCurrentTime();
      processTimeEvent(event);
      EXPECT_EQ(1024u, Platform::getVirtualTime() - virtualBefore) << "virtual time takes elapsed";
      EXPECT_EQ(c.simDelta, Sim::getCurrentTime() - simBefore) << "scale " << c.scale;
   }
   // Sim::Time is virtual time in seconds. Simulation time has advanced less by now, as two of the
   // three rows gave it under 1024.
   EXPECT_FLOAT_EQ(F32(Platform::getVirtualTime()) / 1000.0f, Con::getFloatVariable("Sim::Time"));
   Con::setVariable("timeScale", "1");
   Con::setVariable("timeAdvance", "0");
   shutdownGame();
}

TEST(CommandLine, MainScriptFoldersAndJournalOptions)
{
   const char* argv[] = {"thaumarchs", "-m:mods/extra", "language=EN", "say \"hi\"; quit();"};
   ASSERT_TRUE(parseCommandLine(4, argv));
   EXPECT_EQ((std::vector<std::string>{"common", "vexa", "mods/extra"}), folders());
   EXPECT_FALSE(wasConnectionTestRequested());
   // Scripts read the arguments as $Game::argvN (also written $Game::argv[N]);
   // argument 0 is the executable's full path.
   EXPECT_STREQ(Platform::getExecutablePath(), Con::evaluate("return $Game::argv[0];"));
   EXPECT_EQ('/', Con::getVariable("$Game::argv0")[0]);
   EXPECT_STREQ("-m:mods/extra", Con::getVariable("$Game::argv1"));
   EXPECT_STREQ("say \"hi\"; quit();", Con::evaluate("return $Game::argv[3];"));
   EXPECT_STREQ("vexa", Con::getVariable("$Game::Path"));
   EXPECT_EQ(4, Con::getIntVariable("Game::argc"));
}

TEST(CommandLine, ConnTestStopsTheScanAndPostsQuit)
{
   QuitCounter game;
   gTests = 0;
   setConnectionTestHandler(countTest);
   const char* argv[] = {"thaumarchs", "-m:first", "-conntest", "-m:after"};
   ASSERT_TRUE(parseCommandLine(4, argv));
   // The handler is kept outside the test, so a later parse could still call it.
   setConnectionTestHandler(nullptr);
   EXPECT_TRUE(wasConnectionTestRequested());
   EXPECT_EQ(1, gTests);
   EXPECT_EQ(1, game.quits);
   EXPECT_EQ((std::vector<std::string>{"common", "vexa", "first"}), folders())
      << "arguments after -conntest are not scanned";
}

TEST(CommandLine, JournalOptionsStartRecordingAndPlayback)
{
   QuitCounter game;
   TempDir dir;
   ASSERT_FALSE(dir.path().empty());
   const std::string path = dir / "cmdline.jrn";
   std::string record = "-js:" + path;
   const char* argv[] = {"thaumarchs", record.c_str()};
   ASSERT_TRUE(parseCommandLine(2, argv));
   EXPECT_EQ(GameInterface::JournalSave, game.getJournalMode());
   // Recording has to end before the same file is opened for playback.
   game.stopJournal();

   std::string play = "-jd:" + path;
   const char* argv2[] = {"thaumarchs", play.c_str()};
   ASSERT_TRUE(parseCommandLine(2, argv2));
   EXPECT_EQ(GameInterface::JournalPlay, game.getJournalMode());
   game.processJournal(); // empty journal in debug mode: the game ends
   EXPECT_FALSE(game.isRunning());
}

TEST(FpsCounter, SmoothsAndPublishesEveryQuarterSecondAfterTheFirstHalf)
{
   FpsCounter counter;
   counter.reset(0.0f, 0.0f);
   bool published = false;
   F32 t = 0.0f;
   // Frames come 0.01 s apart, so the true rate is 100. The loop ends at the first publication or
   // after 200 frames, two seconds; t has then already moved one frame further.
   for (int frame = 0; frame < 200 && !published; ++frame, t += 0.01f)
      published = counter.update(t, t);
   EXPECT_TRUE(published);
   EXPECT_GT(t, 0.75f);
   EXPECT_GT(counter.getRealFps(), 90.0f);
   EXPECT_FALSE(counter.update(t, t)) << "the next refresh waits another period";
}

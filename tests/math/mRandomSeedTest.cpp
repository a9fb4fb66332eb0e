// The engine-wide generator's script seeding through the journal: recording
// writes the seed, playback replays it whatever the script asks for.
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/fileStream.h"
#include "math/mConsoleFunctions.h"
#include "math/mRandom.h"
#include "platform/gameInterface.h"

#include <gtest/gtest.h>

TEST(RandomSeed, WithoutJournalTheSeedIsUsed)
{
   setRandomSeed(1);
   EXPECT_EQ(1, MathScript::getRandomSeed());
   const char* max[] = {"2147483647"};
   // The range 0 to 2^31 - 1 holds 2^31 values and the raw value is below that, so the remainder
   // leaves 16807 unchanged.
   EXPECT_EQ(16807.0f, MathScript::getRandom(1, max));
   EXPECT_EQ(16807, MathScript::getRandomSeed()) << "the state is the last raw value";
}

TEST(RandomSeed, RecordingWritesAndPlaybackReplays)
{
   TempDir dir;
   const std::string path = dir.path() + "/seed.jrn";
   {
      GameInterface game;
      ASSERT_TRUE(game.startJournalRecording(path.c_str()));
      setRandomSeed(0x01020304);
      EXPECT_EQ(0x01020304, MathScript::getRandomSeed());
      // Recording has to end before the file is read below.
      game.stopJournal();
   }
   // The seed is the journal's whole content: four bytes, lowest first.
   EXPECT_EQ((std::vector<U8>{0x04, 0x03, 0x02, 0x01}), readFileBytes(path));
   {
      GameInterface game;
      ASSERT_TRUE(game.startJournalPlayback(path.c_str(), false));
      const char* args[] = {"77"};
      // The script asks for 77, but during playback the four recorded bytes supply the seed.
      MathScript::setRandomSeed(1, args);
      EXPECT_EQ(0x01020304, MathScript::getRandomSeed()) << "the journal's seed wins";
      game.stopJournal();
   }
}

TEST(RandomSeed, PlaybackPastTheJournalsEndKeepsTheLastSeed)
{
   TempDir dir;
   const std::string path = dir.path() + "/short.jrn";
   writeFileBytes(path, {0x05, 0x00}); // half a seed
   // Set before playback starts, so 42 is the state to fall back on.
   setRandomSeed(42);
   GameInterface game;
   ASSERT_TRUE(game.startJournalPlayback(path.c_str(), false));
   ConsoleCapture console;
   setRandomSeed(7);
   // The read fails on the two-byte file. The state becomes neither the 7 asked for nor a 5 pieced
   // together from the partial bytes, and one error is reported.
   EXPECT_EQ(42, MathScript::getRandomSeed());
   EXPECT_EQ(1u, console.errors().size());
   game.stopJournal();
}

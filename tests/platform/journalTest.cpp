/*
 * Records posted events to a journal file and plays them back into a fresh game object, comparing
 * what each one was given. During playback each processJournal call dispatches at most one event,
 * and values journalled between events must be read at the same point where they were written. The
 * end of the file is noticed only by the pass after the last event; it returns to live events in
 * normal playback and stops the game in debug playback. Journals that are missing or malformed end
 * playback the same way.
 */
#include "../fileTestSupport.h"
#include "platform/gameInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A game object that remembers what it was given, in order.
class RecordingGame : public GameInterface
{
public:
   void handleInputEvent(const InputEvent& e) override { log.push_back("input " + std::to_string(e.objInst)); }
   void handleMouseMoveEvent(const MouseMoveEvent& e) override
   {
      log.push_back("move " + std::to_string(e.xPos) + "," + std::to_string(e.yPos));
   }
   void handleTimeEvent(const TimeEvent& e) override { log.push_back("time " + std::to_string(e.elapsedTime)); }
   // Stopping is done by this handler, so a test that sees the game stop after a posted quit event
   // knows that it was dispatched.
   void handleQuitEvent(const QuitEvent&) override
   {
      log.push_back("quit");
      setRunning(false);
   }
   void handleConsoleEvent(const ConsoleEvent& e) override { log.push_back(std::string("console ") + e.data); }
   std::vector<std::string> log;
};

class JournalTest : public ::testing::Test
{
protected:
   // A failed assertion here skips the test body, so no test runs against an empty path.
   void SetUp() override
   {
      ASSERT_FALSE(mTemp.path().empty());
      mDir = mTemp.path();
      mPath = mTemp / "game.jrn";
   }

   // Posts a fixed sequence of events, recording them; returns what was dispatched.
   std::vector<std::string> record()
   {
      RecordingGame game;
      EXPECT_TRUE(game.startJournalRecording(mPath.c_str()));
      InputEvent key;
      key.objInst = 30;
      game.postEvent(key);
      EXPECT_TRUE(game.journalWrite(0xDEADBEEF)); // a value journalled between events
      MouseMoveEvent move;
      move.xPos = 10;
      move.yPos = -4;
      game.postEvent(move);
      TimeEvent time;
      time.elapsedTime = 16;
      game.postEvent(time);
      ConsoleEvent line;
      line.setText("quit();");
      game.postEvent(line);
      // The recording is closed before the caller opens the same file for playback.
      game.stopJournal();
      // The log holds four entries, as the journalled value goes to the file but to no handler.
      return game.log;
   }

   void writeFile(const std::vector<U8>& bytes) { writeFileBytes(mPath, bytes); }

   TempDir mTemp;
   std::string mDir, mPath;
};
} // namespace

TEST_F(JournalTest, PlaybackDispatchesTheRecordedSequence)
{
   std::vector<std::string> recorded = record();
   ASSERT_EQ(4u, recorded.size());

   RecordingGame replay;
   ASSERT_TRUE(replay.startJournalPlayback(mPath.c_str(), false));
   // One pass plays the key event and stops right before the journalled value, which has to be
   // read now: another pass would take its bytes for an event.
   replay.processJournal();
   U32 value = 0;
   EXPECT_TRUE(replay.journalRead(&value));
   EXPECT_EQ(0xDEADBEEFu, value);
   for (int i = 0; i < 3; ++i)
      replay.processJournal();
   EXPECT_EQ(recorded, replay.log);
   // All events are played, yet the mode is still playback, because the end has not been met.
   EXPECT_EQ(GameInterface::JournalPlay, replay.getJournalMode());

   // The end of a normal playback returns to live events.
   replay.processJournal();
   EXPECT_EQ(GameInterface::JournalOff, replay.getJournalMode());
   EXPECT_TRUE(replay.isRunning());
}

TEST_F(JournalTest, LiveEventsAreIgnoredDuringPlaybackButQuitIsNot)
{
   record();
   RecordingGame replay;
   ASSERT_TRUE(replay.startJournalPlayback(mPath.c_str(), false));
   MouseMoveEvent live;
   live.xPos = 99;
   // Dropped, not queued: the log stays empty.
   replay.postEvent(live);
   EXPECT_TRUE(replay.log.empty());
   replay.postEvent(QuitEvent());
   EXPECT_EQ(std::vector<std::string>{"quit"}, replay.log);
   EXPECT_FALSE(replay.isRunning());
}

TEST_F(JournalTest, DebugPlaybackEndsTheGameAtTheEnd)
{
   // A single time event: type 3, size 8, elapsed time 5.
   writeFile({3, 0, 8, 0, 5, 0, 0, 0});
   RecordingGame replay;
   ASSERT_TRUE(replay.startJournalPlayback(mPath.c_str(), true));
   replay.processJournal();
   EXPECT_EQ(std::vector<std::string>{"time 5"}, replay.log);
   EXPECT_TRUE(replay.isRunning());
   replay.processJournal();
   EXPECT_FALSE(replay.isRunning());
}

TEST_F(JournalTest, AJournalThatCannotBeOpenedEndsPlaybackAtTheFirstPass)
{
   RecordingGame normal;
   // The failure is reported at once, but the mode is settled only in the next pass, so the caller
   // still has to run one.
   EXPECT_FALSE(normal.startJournalPlayback((mDir + "/missing.jrn").c_str(), false));
   normal.processJournal();
   EXPECT_EQ(GameInterface::JournalOff, normal.getJournalMode());
   EXPECT_TRUE(normal.isRunning());

   RecordingGame debug;
   debug.startJournalPlayback((mDir + "/missing.jrn").c_str(), true);
   debug.processJournal();
   EXPECT_FALSE(debug.isRunning());
}

TEST_F(JournalTest, ARecordedSizeOutsideTheBufferEndsPlayback)
{
   // The second row's size bytes 05 0C are 0x0C05, or 3077. The last row claims 8 bytes and has 6,
   // so its header is sound and only the read of the body falls short.
   struct Case
   {
      const char* what;
      std::vector<U8> bytes;
   } cases[] = {
      {"size 3", {3, 0, 3, 0, 1, 2, 3, 4}},
      {"size 3077", {2, 0, 0x05, 0x0C, 0, 0, 0, 0}},
      {"time event with size 12", {3, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"truncated event", {3, 0, 8, 0, 1, 0}},
   };
   for (const Case& c : cases)
   {
      writeFile(c.bytes);
      RecordingGame replay;
      // Opening succeeds for all rows, as the contents are looked at only when an event is
      // processed.
      ASSERT_TRUE(replay.startJournalPlayback(mPath.c_str(), false)) << c.what;
      replay.processJournal();
      EXPECT_TRUE(replay.log.empty()) << c.what;
      EXPECT_EQ(GameInterface::JournalOff, replay.getJournalMode()) << c.what;
   }
}

/*
 * Checks how a raised assertion is logged, shown and answered. The fixture installs a
 * ScriptedAssert through PlatformAssert::create(); a test then calls the static raise() and reads
 * two records: gLog, filled by a console consumer, and the fields the handler saved while its box
 * was up. The handler's answer and consoleActive fields must be set before raise() to steer the
 * outcome. Paths that end the process run as death tests in a child process. The handler, the
 * consumer and $FP::DisableAsserts are global state, so the fixture sets them up and undoes them
 * around its tests.
 */
#include "platform/platformAssert.h"

#include "console/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct LoggedLine
{
   U32 level;
   // Holds a copy, so the text can still be compared after the console callback has returned.
   std::string text;
};
std::vector<LoggedLine> gLog;
void recordLine(U32 level, const char* line)
{
   gLog.push_back({level, line});
}

// A handler whose message box answers as told and whose console is active
// or not as told. It records what the box was asked to show.
class ScriptedAssert : public PlatformAssert
{
public:
   bool displayMessageBox(const char* title, const char* message, bool retry) override
   {
      shownTitle = title;
      shownMessage = message;
      offeredRetry = retry;
      // Sampled inside the box because the flag is expected to be false again once raise()
      // returns; a check afterwards could not see it set.
      processingWhileShown = isProcessing();
      ++boxes;
      return answer;
   }
   bool isConsoleActive() const override { return consoleActive; }

   bool answer = true;
   bool consoleActive = true;
   S32 boxes = 0;
   std::string shownTitle, shownMessage;
   bool offeredRetry = false;
   bool processingWhileShown = false;
};

class PlatformAssertTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The threadsafe style starts the test binary afresh for a death test, so the child runs
      // this SetUp again before it reaches the EXPECT_EXIT statement.
      GTEST_FLAG_SET(death_test_style, "threadsafe");
      // Removes any handler left from before, so that create() starts from an empty slot.
      PlatformAssert::destroy();
      mHandler = new ScriptedAssert;
      PlatformAssert::create(mHandler);
      Con::setBoolVariable("$FP::DisableAsserts", false);
      gLog.clear();
      Con::addConsumer(recordLine);
   }
   void TearDown() override
   {
      Con::removeConsumer(recordLine);
      Con::setBoolVariable("$FP::DisableAsserts", false);
      PlatformAssert::destroy();
   }
   ScriptedAssert* mHandler = nullptr;
};
} // namespace

TEST_F(PlatformAssertTest, AWarningIsOnlyLogged)
{
   // Warnings pass with asserts enabled and disabled alike: one log line, no box.
   for (bool disabled : {false, true})
   {
      gLog.clear();
      Con::setBoolVariable("$FP::DisableAsserts", disabled);
      EXPECT_TRUE(PlatformAssert::raise(PlatformAssert::Warning, "gfx.cpp", 12, "low memory"));
      ASSERT_EQ(1u, gLog.size());
      EXPECT_EQ(U32(Con::Warning), gLog[0].level);
      EXPECT_EQ("Warning: (gfx.cpp @ 12) low memory", gLog[0].text);
      EXPECT_EQ(0, mHandler->boxes);
      EXPECT_FALSE(PlatformAssert::isProcessing());
   }
}

TEST_F(PlatformAssertTest, WithTheConsoleInactiveAWarningGoesNowhere)
{
   mHandler->consoleActive = false;
   EXPECT_TRUE(PlatformAssert::raise(PlatformAssert::Warning, "a.cpp", 1, "quiet"));
   EXPECT_TRUE(gLog.empty());
   EXPECT_EQ(0, mHandler->boxes);
}

TEST_F(PlatformAssertTest, RetryLogsAnErrorAndGoesOn)
{
   // Each type carries its printed name and whether the box offers a retry; of these three, just
   // Fatal does.
   const struct
   {
      PlatformAssert::Type type;
      const char* name;
      bool retryOffered;
   } cases[] = {{PlatformAssert::Fatal, "Fatal", true},
                {PlatformAssert::FatalISV, "Fatal-ISV", false},
                {PlatformAssert::Unknown, "Unknown", false}};
   for (const auto& c : cases)
   {
      gLog.clear();
      EXPECT_TRUE(PlatformAssert::raise(c.type, "sim.cpp", 7, "bad id"));
      ASSERT_EQ(1u, gLog.size());
      EXPECT_EQ(U32(Con::Error), gLog[0].level);
      // The log line is the box title, a space and the message, while the box gets title and
      // message apart.
      EXPECT_EQ(std::string(c.name) + ": (sim.cpp @ 7) bad id", gLog[0].text);
      EXPECT_EQ(std::string(c.name) + ": (sim.cpp @ 7)", mHandler->shownTitle);
      EXPECT_EQ("bad id", mHandler->shownMessage);
      EXPECT_EQ(c.retryOffered, mHandler->offeredRetry) << c.name;
      EXPECT_TRUE(mHandler->processingWhileShown);
      EXPECT_FALSE(PlatformAssert::isProcessing());
   }
}

TEST_F(PlatformAssertTest, TheTitleIsCutTo2047Characters)
{
   // The full title would be 3013 characters: 8 for "Fatal: (", 3000 for the file name and 5 for "
   // @ 1)". The cut keeps the front, so the end of the name and the line number are lost.
   const std::string longFile(3000, 'f');
   PlatformAssert::raise(PlatformAssert::Fatal, longFile.c_str(), 1, "m");
   EXPECT_EQ(2047u, mHandler->shownTitle.size());
   EXPECT_EQ("Fatal: (fff", mHandler->shownTitle.substr(0, 11));
}

TEST_F(PlatformAssertTest, CancelEndsTheProcessWithCode1)
{
   mHandler->answer = false;
   EXPECT_EXIT(PlatformAssert::raise(PlatformAssert::Fatal, "x.cpp", 3, "gone"),
               ::testing::ExitedWithCode(1), "");
}

TEST_F(PlatformAssertTest, DisableAssertsEndsAFatalReportWithoutADialog)
{
   Con::setBoolVariable("$FP::DisableAsserts", true);
   // The box would print; the process must end before it is shown.
   struct Loud : ScriptedAssert
   {
      bool displayMessageBox(const char*, const char*, bool) override
      {
         std::fputs("BOX SHOWN\n", stderr);
         return true;
      }
   };
   // Replaces the fixture's handler. mHandler no longer refers to the installed one from here on,
   // so the test reads nothing through it.
   PlatformAssert::destroy();
   PlatformAssert::create(new Loud);
   // The matcher is applied to the child's stderr, which is why Loud prints there: a flag set in
   // the child would not reach this process.
   EXPECT_EXIT(PlatformAssert::raise(PlatformAssert::FatalISV, "x.cpp", 3, "gone"),
               ::testing::ExitedWithCode(1), ::testing::Not(::testing::HasSubstr("BOX SHOWN")));
}

TEST(PlatformAssertDefault, WithoutRetryTheBoxIsAnOkBoxAndAnswersFalse)
{
   PlatformAssert handler;
   ::testing::internal::CaptureStderr();
   const bool answer = handler.displayMessageBox("Fatal-ISV: (a.cpp @ 2)", "broken", false);
   const std::string shown = ::testing::internal::GetCapturedStderr();
   EXPECT_FALSE(answer);
   EXPECT_THAT(shown, ::testing::HasSubstr("Fatal-ISV: (a.cpp @ 2)"));
   EXPECT_THAT(shown, ::testing::HasSubstr("broken"));
}

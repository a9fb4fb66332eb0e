/*
 * Exercises the platform message boxes on a machine that can show none, comparing the exact text
 * on standard error and the answer returned. Most tests select SDL's offscreen driver through the
 * environment before the box is opened; the last relies on the fixture's started video instead.
 * Tests that expect a default answer also replace standard input, so that a developer's terminal
 * cannot be asked.
 */
#include "platform/platformMessageBox.h"

#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Where no display exists (the headless video drivers), boxes are texts on
// the standard error stream.
TEST(MessageBox, OkBoxWithoutADisplayPrintsTitleAndTextToStandardError)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   ::testing::internal::CaptureStderr();
   Platform::messageBoxOK("Network Error", "Unable to initialize the network... aborting.");
   EXPECT_EQ("Network Error\nUnable to initialize the network... aborting.\n",
             ::testing::internal::GetCapturedStderr());
}

// Runs the step with standard input from /dev/null (nobody could answer)
// and answers what it printed on the standard error stream.
template <class Step> std::string withoutATerminal(Step step)
{
   // The duplicate keeps the real standard input open while descriptor 0 points elsewhere, so it
   // can be put back after the step.
   const int savedStdin = dup(STDIN_FILENO);
   const int devNull = open("/dev/null", O_RDONLY);
   EXPECT_GE(devNull, 0);
   dup2(devNull, STDIN_FILENO);
   close(devNull);
   ::testing::internal::CaptureStderr();
   // The step must run between the start and the end of the capture, since only output written in
   // that span is returned.
   step();
   const std::string shown = ::testing::internal::GetCapturedStderr();
   dup2(savedStdin, STDIN_FILENO);
   close(savedStdin);
   return shown;
}

TEST(MessageBox, RetryCancelWithoutADisplayOrATerminalAnswersCancel)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   // Starts as the opposite of the expected answer, so the check below fails if the step never
   // assigns it.
   bool retry = true;
   EXPECT_EQ("Fatal: (a.cpp @ 1)\nbroken\n",
             withoutATerminal([&] { retry = Platform::messageBoxRetryCancel("Fatal: (a.cpp @ 1)", "broken"); }));
   EXPECT_FALSE(retry);
}

// A script's answer decides a Yes/No box without showing it; the title and
// text still reach the standard error stream.
TEST(MessageBox, YesNoTakesTheScriptsAnswer)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   const struct
   {
      const char* answer;
      bool yes;
   } cases[] = {{"Yes", true}, {"yes", true}, {"No", false}, {"maybe", false}};
   // The rows show that case does not matter for "yes" and that an unrecognised word such as
   // "maybe" counts as no.
   for (const auto& c : cases)
   {
      Con::setVariable("$Platform::messageBoxAnswer", c.answer);
      ::testing::internal::CaptureStderr();
      const bool yes = Platform::messageBoxYesNo("Thaumarchs Island Connections Tool", "Save? (Y/N)");
      EXPECT_EQ("Thaumarchs Island Connections Tool\nSave? (Y/N)\n", ::testing::internal::GetCapturedStderr());
      EXPECT_EQ(c.yes, yes) << c.answer;
   }
   // The variable outlives this test; without this, the last row's "maybe" would still be set for
   // later tests in the same process.
   Con::setVariable("$Platform::messageBoxAnswer", "");
}

TEST(MessageBox, YesNoWithoutADisplayOrATerminalOrAnAnswerSaysNo)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   Con::setVariable("$Platform::messageBoxAnswer", "");
   bool yes = true;
   EXPECT_EQ("Question\nLoad?\n", withoutATerminal([&] { yes = Platform::messageBoxYesNo("Question", "Load?"); }));
   EXPECT_FALSE(yes);
}

TEST(MessageBox, WarningBoxWithoutADisplayPrintsToo)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   ::testing::internal::CaptureStderr();
   Platform::messageBoxOK("Invalid name", "Choose another.", Platform::MessageBoxIcon::Warning);
   EXPECT_EQ("Invalid name\nChoose another.\n", ::testing::internal::GetCapturedStderr());
}

#include "sdlTestSupport.h"

TEST_F(PlatformFixture, BoxUnderAHeadlessVideoDriverGoesToStandardError)
{
   // Stops here if video did not start, because the box would then not be tested under a running
   // driver.
   ASSERT_TRUE(gSDLPlatform.videoStarted);
   ::testing::internal::CaptureStderr();
   Platform::messageBoxOK("Error", "Failed to initialize game, shutting down.");
   EXPECT_EQ("Error\nFailed to initialize game, shutting down.\n",
             ::testing::internal::GetCapturedStderr());
}

#include "platform/platformMessageBox.h"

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

TEST(MessageBox, RetryCancelWithoutADisplayOrATerminalAnswersCancel)
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   // Standard input from /dev/null: nobody could answer.
   const int savedStdin = dup(STDIN_FILENO);
   const int devNull = open("/dev/null", O_RDONLY);
   ASSERT_GE(devNull, 0);
   dup2(devNull, STDIN_FILENO);
   close(devNull);
   ::testing::internal::CaptureStderr();
   const bool retry = Platform::messageBoxRetryCancel("Fatal: (a.cpp @ 1)", "broken");
   const std::string shown = ::testing::internal::GetCapturedStderr();
   dup2(savedStdin, STDIN_FILENO);
   close(savedStdin);
   EXPECT_FALSE(retry);
   EXPECT_EQ("Fatal: (a.cpp @ 1)\nbroken\n", shown);
}

#include "sdlTestSupport.h"

TEST_F(PlatformFixture, BoxUnderAHeadlessVideoDriverGoesToStandardError)
{
   ASSERT_TRUE(gSDLPlatform.videoStarted);
   ::testing::internal::CaptureStderr();
   Platform::messageBoxOK("Error", "Failed to initialize game, shutting down.");
   EXPECT_EQ("Error\nFailed to initialize game, shutting down.\n",
             ::testing::internal::GetCapturedStderr());
}

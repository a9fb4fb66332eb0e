/*
 * Checks the console form of the message boxes: title and text go to standard error, each on its
 * own line, and a retry question that finds no one to answer comes back false.
 */
#include "platform/platformMessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

TEST(PosixMessageBox, OkBoxPrintsTitleAndTextToStandardError)
{
   ::testing::internal::CaptureStderr();
   Platform::messageBoxOK("Network Error", "Unable to initialize the network... aborting.");
   EXPECT_EQ("Network Error\nUnable to initialize the network... aborting.\n",
             ::testing::internal::GetCapturedStderr());
}

TEST(PosixMessageBox, RetryCancelWithoutATerminalAnswersCancel)
{
   // Standard input from /dev/null: nobody could answer.
   const int savedStdin = dup(STDIN_FILENO);
   const int devNull = open("/dev/null", O_RDONLY);
   ASSERT_GE(devNull, 0);
   dup2(devNull, STDIN_FILENO);
   close(devNull);
   ::testing::internal::CaptureStderr();
   const bool retry = Platform::messageBoxRetryCancel("Fatal: (a.cpp @ 1)", "broken");
   const std::string shown = ::testing::internal::GetCapturedStderr();
   // Descriptor 0 belongs to the whole test process, so it gets its old target back before the
   // results are checked.
   dup2(savedStdin, STDIN_FILENO);
   close(savedStdin);
   EXPECT_FALSE(retry);
   EXPECT_EQ("Fatal: (a.cpp @ 1)\nbroken\n", shown);
}

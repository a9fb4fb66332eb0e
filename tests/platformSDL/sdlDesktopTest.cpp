/*
 * Checks the Korean build setting, which follows its console variable at each call, and the
 * opening of web addresses. An address travels from Platform::openWebBrowser to a small script
 * that takes the place of the desktop's opener, and from there through a named pipe back to the
 * test. A refused address shows as a false result with one console error.
 */
#include "platform/platformWindow.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(Desktop, KoreanBuildIsASettingThatDefaultsToFalse)
{
   Con::setVariable("$pref::Platform::isKoreanBuild", "");
   EXPECT_FALSE(Platform::isKoreanBuild());
   Con::setBoolVariable("$pref::Platform::isKoreanBuild", true);
   EXPECT_TRUE(Platform::isKoreanBuild());
   Con::setBoolVariable("$pref::Platform::isKoreanBuild", false);
   EXPECT_FALSE(Platform::isKoreanBuild());
}

// Puts a stand-in xdg-open first on PATH that writes its argument count and
// arguments, one per line, into a pipe the test reads.
class BrowserTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      mBin = mDir.path() + "/bin";
      ASSERT_EQ(0, mkdir(mBin.c_str(), 0755));
      mFifo = mDir.path() + "/args";
      ASSERT_EQ(0, mkfifo(mFifo.c_str(), 0600));
      std::ofstream script(mBin + "/xdg-open");
      // The argument count is written first, so an address split in two would show as 2 on the
      // first line.
      script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << mFifo << "\"\n";
      script.close();
      ASSERT_EQ(0, chmod((mBin + "/xdg-open").c_str(), 0755));
      const char* path = std::getenv("PATH");
      mSavedPath = path ? path : "";
      setenv("PATH", (mBin + ":" + mSavedPath).c_str(), 1);
   }
   void TearDown() override
   {
      setenv("PATH", mSavedPath.c_str(), 1);
      Platform::process(); // collects the finished stand-in
   }

   // What the stand-in received; reading waits (up to a minute) for it to
   // start, write and end.
   std::string received()
   {
      // Without O_NONBLOCK, opening the pipe would block until the script opens its end, with no
      // time limit; this way poll does the waiting.
      int fd = open(mFifo.c_str(), O_RDONLY | O_NONBLOCK);
      pollfd ready = {fd, POLLIN, 0};
      std::string text;
      char buffer[512];
      while (poll(&ready, 1, 60000) == 1)
      {
         ssize_t n = read(fd, buffer, sizeof(buffer));
         // A read of 0 bytes means that the script has closed its end, so the text is complete.
         if (n <= 0)
            break;
         text.append(buffer, size_t(n));
      }
      close(fd);
      return text;
   }

   TempDir mDir;
   std::string mBin, mFifo, mSavedPath;
};

TEST_F(BrowserTest, TheAddressIsOneArgumentThatNoShellReads)
{
   // A shell would act on the &, $(...), ; and backquotes here. The address must arrive unchanged,
   // as a single argument.
   const char* url = "http://example.com/a?x=1&y=$(touch${IFS}pwned);`id`";
   ASSERT_TRUE(Platform::openWebBrowser(url));
   EXPECT_EQ(std::string("1\n") + url + "\n", received());
}

// Script-supplied addresses: only web addresses (and local files that
// exist) without blanks or control characters reach the opener.
TEST_F(BrowserTest, OnlyPlainWebAddressesAreOpened)
{
   for (const char* url : {"file:///etc/shadow-missing", "javascript:alert(1)", "smb://host/share",
                           "http://example.com/a b", "https://example.com/\x01", "http://a.com/\t",
                           "http://a.com/\x7f", "xdg-open", "--help"})
   {
      ConsoleCapture capture;
      EXPECT_FALSE(Platform::openWebBrowser(url)) << url;
      // Must hold before errors()[0] is read. The capture is new for each address, so the count
      // covers that address alone.
      ASSERT_EQ(1u, capture.errors().size()) << url;
      EXPECT_NE(std::string::npos, capture.errors()[0].find("refused")) << url;
   }
   // The scheme may be in capitals, and a file address needs an absolute path that exists, as mBin
   // does.
   EXPECT_TRUE(Platform::isBrowsableAddress("HTTPS://example.com/x?y=1"));
   EXPECT_TRUE(Platform::isBrowsableAddress((std::string("file://") + mBin).c_str()));
   EXPECT_FALSE(Platform::isBrowsableAddress("file://relative/path"));
}

TEST_F(BrowserTest, AMissingAddressIsRefused)
{
   ConsoleCapture capture;
   EXPECT_FALSE(Platform::openWebBrowser(""));
   EXPECT_FALSE(Platform::openWebBrowser(nullptr));
   EXPECT_EQ(2u, capture.errors().size());
}

TEST_F(BrowserTest, AMissingOpenerIsReportedAsAFailure)
{
   // The script sits in the bin folder below this one, which a PATH search does not enter. The
   // address itself is acceptable, so the error comes from the missing opener.
   setenv("PATH", mDir.path().c_str(), 1); // no xdg-open there
   ConsoleCapture capture;
   EXPECT_FALSE(Platform::openWebBrowser("http://example.com/"));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_NE(std::string::npos, capture.errors()[0].find("Platform::openWebBrowser - "));
}
} // namespace

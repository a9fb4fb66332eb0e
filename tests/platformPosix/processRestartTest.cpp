// Restarting the process: the test program starts itself again through
// Platform::restartProcess, running only the child test below, which writes
// the executable and the arguments it was started with into a marker file.
#include "../fileTestSupport.h"
#include "platform/platformProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr const char* MarkerVariable = "THAUM_RESTART_MARKER";

std::string readAll(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// The child's report: its executable, then its arguments, each ending in '\n'.
std::string childReport()
{
   char exe[4096] = {};
   if (readlink("/proc/self/exe", exe, sizeof(exe) - 1) <= 0) return "";
   std::string report = std::string(exe) + "\n";
   std::string commandLine = readAll("/proc/self/cmdline");
   for (char& c : commandLine)
      if (c == 0) c = '\n';
   return report + commandLine;
}
} // namespace

// Runs only in the restarted process, which has the marker variable.
TEST(ProcessRestart, ChildReportsHowItStarted)
{
   const char* marker = std::getenv(MarkerVariable);
   if (!marker) GTEST_SKIP() << "only the restarted process reports";
   std::string report = childReport();
   std::string partial = std::string(marker) + ".part";
   std::ofstream(partial, std::ios::binary) << report;
   std::rename(partial.c_str(), marker);
}

TEST(ProcessRestart, StartsTheSameExecutableWithTheSameArguments)
{
   if (std::getenv(MarkerVariable)) GTEST_SKIP() << "the restarted process itself";
   TempDir dir;
   std::string marker = dir / "marker";
   setenv(MarkerVariable, marker.c_str(), 1);
   const char* argv[] = {"name-as-typed", "--gtest_filter=ProcessRestart.ChildReportsHowItStarted",
                         "an argument with blanks"};
   bool started = Platform::restartProcess(3, argv);
   unsetenv(MarkerVariable);
   ASSERT_TRUE(started);
   for (int i = 0; i < 600 && access(marker.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   std::string self = Platform::getExecutablePath();
   EXPECT_EQ(self + "\n" + self + "\n" + argv[1] + "\n" + argv[2] + "\n", readAll(marker));
}

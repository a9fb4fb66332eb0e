// Helpers of the streamed terrain payload tests.
#pragma once

#include "../fileTestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// Runs a shell command and answers its exit status. posix_spawn does not copy
// the test's (sanitizer-sized) address space the way std::system's fork does.
inline int runCommand(const std::string& command)
{
   const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
   pid_t pid = 0;
   if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      return -1;
   int status = 0;
   if (waitpid(pid, &status, 0) != pid)
      return -1;
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes of one fixture that tools/makeAtlasPayloads.py writes; the script
// runs once per test program (Python starts slowly on a loaded machine).
inline std::vector<U8> payloadFixture(const std::string& name)
{
   static TempDir scratch; // removed when the program ends
   static const std::string folder = []
   {
      const std::string command =
          "python3 " + std::string(THAUM_TOOLS) + "/makeAtlasPayloads.py fixtures '" + scratch.path() + "'";
      EXPECT_EQ(0, runCommand(command)) << command;
      return scratch.path();
   }();
   std::ifstream in(folder + "/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

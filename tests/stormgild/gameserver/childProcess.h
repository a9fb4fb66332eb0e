// A helper process for the game-server tests (a TLS peer, the stand-in game
// server): started with posix_spawnp, its standard input and output on pipes,
// its errors discarded, ended with SIGTERM when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// The Python interpreter for the stand-in servers: Debian's, the one the
// project installs, when it is there; a version manager's wrapper found first
// in the path can take seconds to start on a busy machine.
inline const char* pythonInterpreter()
{
   return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

class ChildProcess
{
public:
   explicit ChildProcess(std::vector<std::string> args)
   {
      // A child that already ended must not end the test with SIGPIPE.
      std::signal(SIGPIPE, SIG_IGN);
      int in[2], out[2];
      if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
         return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      std::vector<char*> argv;
      for (std::string& arg : args)
         argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
         mPid = -1;
      posix_spawn_file_actions_destroy(&actions);
      ::close(in[0]);
      ::close(out[1]);
      mInput = in[1];
      mOutput = out[0];
   }
   ~ChildProcess()
   {
      if (mPid > 0)
      {
         ::kill(mPid, SIGTERM);
         ::waitpid(mPid, nullptr, 0);
      }
      ::close(mInput);
      ::close(mOutput);
   }
   ChildProcess(const ChildProcess&) = delete;
   ChildProcess& operator=(const ChildProcess&) = delete;

   bool running() const { return mPid > 0; }

   // False when the child no longer reads.
   bool writeLine(const std::string& line)
   {
      std::string text = line + "\n";
      return ::write(mInput, text.data(), text.size()) == ssize_t(text.size());
   }

   // The next line of the child's output without its LF; false when none
   // came within waitMs (0: only what is there already).
   bool readLine(std::string& line, int waitMs)
   {
      for (;;)
      {
         size_t end = mBuffered.find('\n');
         if (end != std::string::npos)
         {
            line = mBuffered.substr(0, end);
            mBuffered.erase(0, end + 1);
            return true;
         }
         pollfd entry{mOutput, POLLIN, 0};
         if (::poll(&entry, 1, waitMs) != 1)
            return false;
         char chunk[4096];
         ssize_t got = ::read(mOutput, chunk, sizeof(chunk));
         if (got <= 0)
            return false;
         mBuffered.append(chunk, size_t(got));
      }
   }

private:
   pid_t mPid = -1;
   int mInput = -1;
   int mOutput = -1;
   std::string mBuffered;
};

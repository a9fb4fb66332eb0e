// The process's start: the game's main function begins on its own thread
// with no helper thread beside it. Libraries the game starts there may fork
// (SDL's video start asks D-Bus, which forks to launch a session bus when
// none is named), and a child forked while another thread holds a lock,
// the allocator's for one, hangs.
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
S32 countThreads()
{
   DIR* tasks = opendir("/proc/self/task");
   if (!tasks)
      return -1;
   S32 count = 0;
   while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.')
         ++count;
   closedir(tasks);
   return count;
}

// Writes the number of threads the process has when main begins.
class ThreadCountingGame : public GameInterface
{
public:
   explicit ThreadCountingGame(int out) : mOut(out) {}
   S32 main(S32, const char**) override
   {
      const S32 count = countThreads();
      return write(mOut, &count, sizeof(count)) == sizeof(count) ? 0 : 1;
   }

private:
   int mOut;
};
} // namespace

TEST(ProcessStart, TheGameBeginsWithNoHelperThreadBesideIt)
{
   int pipeEnds[2];
   ASSERT_EQ(0, pipe(pipeEnds));
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      // A fresh process of one thread, as at the start of main().
      close(pipeEnds[0]);
      ThreadCountingGame game(pipeEnds[1]);
      char name[] = "thaumarchs";
      char* argv[] = {name, nullptr};
      Platform::runProcess(1, argv); // ends the process with main's result
      _exit(2);
   }
   close(pipeEnds[1]);
   S32 count = -1;
   const ssize_t got = read(pipeEnds[0], &count, sizeof(count));
   close(pipeEnds[0]);
   int status = 0;
   ASSERT_EQ(child, waitpid(child, &status, 0));
   ASSERT_EQ(ssize_t(sizeof(count)), got);
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(0, WEXITSTATUS(status));
   // The process's first thread, waiting for the game's, and the game's.
   EXPECT_EQ(2, count);
}

namespace
{
std::atomic<bool> gMeanwhileRan{false};
std::thread::id gMeanwhileThread;

void meanwhile()
{
   gMeanwhileThread = std::this_thread::get_id();
   gMeanwhileRan = true;
}

// Answers 1 once meanwhile has run, waiting for it up to a minute: it runs
// beside this routine, not after it (run after it, it would never be seen).
S32 waitForMeanwhile(void*)
{
   for (int i = 0; i < 60000 && !gMeanwhileRan; ++i)
      usleep(1000);
   return gMeanwhileRan ? 1 : 0;
}
} // namespace

TEST(ProcessStart, TheCallingThreadWorksWhileTheLargeStackThreadRuns)
{
   EXPECT_EQ(1, Platform::runOnLargeStack(1 << 20, waitForMeanwhile, nullptr, meanwhile));
   EXPECT_EQ(std::this_thread::get_id(), gMeanwhileThread);
}

#include "platform/platformProcessGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Async-signal-safe: a fixed text and the signal number through write().
void reportingHook(S32 signal)
{
   char text[] = "crash hook: signal 00\n";
   text[19] = char('0' + signal / 10);
   text[20] = char('0' + signal % 10);
   [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, sizeof(text) - 1);
}

void faultingHook(S32)
{
   [[maybe_unused]] ssize_t n = write(STDERR_FILENO, "hook entered\n", 13);
   std::raise(SIGSEGV);
   n = write(STDERR_FILENO, "hook survived\n", 14);
}

void guardAndRun(Platform::CrashHandler hook, void (*crash)())
{
   if (!Platform::installProcessGuard()) std::_Exit(3);
   Platform::setCrashHandler(hook);
   crash();
   std::_Exit(0);
}

// A store to a page that forbids access: a real fault, one that the
// sanitizers do not report first as they would a null pointer.
void touchForbiddenPage()
{
   void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
   volatile int* volatile forbidden = static_cast<int*>(page);
   *forbidden = 1;
}

// The hook tells whether the guard reports the forbidden page as the
// faulting address.
void* gForbiddenPage = nullptr;
void addressHook(S32)
{
   bool same = Platform::getFaultAddress() == U64(reinterpret_cast<uintptr_t>(gForbiddenPage));
   const char* text = same ? "fault at the page\n" : "fault elsewhere\n";
   [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, strlen(text));
}
void touchRememberedPage()
{
   gForbiddenPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
   volatile int* volatile forbidden = static_cast<int*>(gForbiddenPage);
   *forbidden = 1;
}
void raiseAndReport()
{
   gForbiddenPage = nullptr;
   std::raise(SIGSEGV);
}

// Recurses until the stack is gone (the bound is far beyond any stack); the
// handler must still run.
int recurse(int depth)
{
   volatile char frame[512];
   frame[0] = char(depth);
   if (depth > 1000000000) return frame[0];
   return recurse(depth + 1) + frame[0];
}
void overflowStack()
{
   recurse(0);
}

class ProcessGuardTest : public ::testing::Test
{
protected:
   void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
} // namespace

TEST_F(ProcessGuardTest, FatalSignalsRunTheHookAndExitWith255)
{
   const struct
   {
      int signal;
      const char* report;
   } cases[] = {{SIGSEGV, "signal 11"},
                {SIGBUS, "signal 07"},
                {SIGFPE, "signal 08"},
                {SIGILL, "signal 04"},
                {SIGABRT, "signal 06"}};
   for (const auto& c : cases)
   {
      static int sSignal;
      sSignal = c.signal;
      EXPECT_EXIT(guardAndRun(reportingHook, [] { std::raise(sSignal); }),
                  ::testing::ExitedWithCode(255), c.report);
   }
}

TEST_F(ProcessGuardTest, RealFaultsAreCaught)
{
   EXPECT_EXIT(guardAndRun(reportingHook, touchForbiddenPage), ::testing::ExitedWithCode(255),
               "signal 11");
   EXPECT_EXIT(guardAndRun(reportingHook, [] { std::abort(); }), ::testing::ExitedWithCode(255),
               "signal 06");
}

TEST_F(ProcessGuardTest, TheHookLearnsTheFaultingAddress)
{
   EXPECT_EXIT(guardAndRun(addressHook, touchRememberedPage), ::testing::ExitedWithCode(255),
               "fault at the page");
   // A signal sent by raise reports address 0 (the remembered page is null).
   EXPECT_EXIT(guardAndRun(addressHook, raiseAndReport), ::testing::ExitedWithCode(255),
               "fault at the page");
}

TEST_F(ProcessGuardTest, AStackOverflowIsHandledOnTheAlternateStack)
{
   EXPECT_EXIT(guardAndRun(reportingHook, overflowStack), ::testing::ExitedWithCode(255),
               "signal 11");
}

TEST_F(ProcessGuardTest, WithoutAHookTheProcessStillExitsWith255)
{
   EXPECT_EXIT(guardAndRun(nullptr, touchForbiddenPage), ::testing::ExitedWithCode(255), "");
}

TEST_F(ProcessGuardTest, AFaultInsideTheHookEndsTheProcessAtOnce)
{
   EXPECT_EXIT(guardAndRun(faultingHook, touchForbiddenPage), ::testing::ExitedWithCode(255),
               "hook entered\n$");
}

TEST_F(ProcessGuardTest, ForceShutdownExitsWithTheCodeAndFlushesOutput)
{
   EXPECT_EXIT(
       {
          // A fully buffered stream on standard error, holding its text.
          FILE* buffered = fdopen(dup(STDERR_FILENO), "w");
          std::setvbuf(buffered, nullptr, _IOFBF, 1024);
          std::fputs("still buffered", buffered);
          Platform::forceShutdown(7);
       },
       ::testing::ExitedWithCode(7), "still buffered");
}

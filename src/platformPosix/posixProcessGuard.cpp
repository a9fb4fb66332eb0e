// The process guard over sigaction with an alternate signal stack, and the
// immediate exit.
#include "platform/platformProcessGuard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Exit code of a process ended by the guard: -1, seen by the parent as 255.
constexpr int kCrashExitCode = -1;

// Large enough for the hook's own frames on top of the handler's; a fixed
// block because the guard must not allocate once it is running.
constexpr size_t kAltStackSize = 256 * 1024;
alignas(16) char gAltStack[kAltStackSize];

// The alternate stack the installing thread had before.
stack_t gPreviousStack = {};
bool gStackInstalled = false;

std::atomic<Platform::CrashHandler> gCrashHandler{nullptr};
std::atomic<bool> gInGuard{false};
// The faulting address of the signal being handled, for the hook.
std::atomic<U64> gFaultAddress{0};
static_assert(std::atomic<Platform::CrashHandler>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs on the alternate stack. SA_NODEFER lets a second fault (inside the
// hook) re-enter here, where it finds the guard busy and exits at once.
void guardHandler(int signal, siginfo_t* info, void*)
{
   if (gInGuard.exchange(true)) _exit(kCrashExitCode);
   // Only a fault the kernel raised has an address (si_code > 0).
   bool fault = info && info->si_code > 0;
   gFaultAddress.store(fault ? U64(reinterpret_cast<uintptr_t>(info->si_addr)) : 0);
   if (Platform::CrashHandler handler = gCrashHandler.load()) handler(S32(signal));
   _exit(kCrashExitCode);
}
} // namespace

bool Platform::installProcessGuard()
{
   stack_t stack = {};
   stack.ss_sp = gAltStack;
   stack.ss_size = kAltStackSize;
   if (sigaltstack(&stack, &gPreviousStack) != 0) return false;
   gStackInstalled = true;
   struct sigaction action = {};
   action.sa_sigaction = guardHandler;
   action.sa_flags = SA_ONSTACK | SA_NODEFER | SA_SIGINFO;
   sigemptyset(&action.sa_mask);
   for (int signal : kGuardedSignals)
      if (sigaction(signal, &action, nullptr) != 0) return false;
   return true;
}

void Platform::releaseGuardStack()
{
   if (!gStackInstalled) return;
   gStackInstalled = false;
   if (gPreviousStack.ss_flags & SS_DISABLE)
   {
      stack_t none = {};
      none.ss_flags = SS_DISABLE;
      sigaltstack(&none, nullptr);
      return;
   }
   sigaltstack(&gPreviousStack, nullptr);
}

void Platform::setCrashHandler(CrashHandler handler)
{
   gCrashHandler.store(handler);
}

U64 Platform::getFaultAddress()
{
   return gFaultAddress.load();
}

void Platform::forceShutdown(S32 code)
{
   std::fflush(nullptr);
   _exit(code);
}

// Process control: the guard around the whole process and the immediate exit.
//
// The guard catches the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) on an alternate stack, so that a stack overflow is caught too. It
// calls the crash hook that the game may install (the engine knows no game
// code) and ends the process with exit code -1 (255). The hook runs inside a
// signal handler: it may use only async-signal-safe calls (write, open, _exit
// ...), no allocation, no locks, no stdio. A fault inside the hook ends the
// process at once with the same code.
#pragma once

#include "platform/types.h"

namespace Platform
{
// Called with the signal number when the guard catches a fatal signal.
typedef void (*CrashHandler)(S32 signal);

// Installs the guard's signal handlers and, for the calling thread, the
// alternate signal stack. Called once by the process entry, on the thread
// the game's main loop runs on.
bool installProcessGuard();
// Gives the calling thread back the alternate signal stack it had before
// installProcessGuard (the thread's runtime may free its own at the
// thread's end). Called by the process entry when the game has ended.
void releaseGuardStack();
// Sets the crash hook (null removes it). Any thread.
void setCrashHandler(CrashHandler handler);
// Inside the crash hook: the address whose access raised the signal (for a
// signal sent by raise or kill, 0).
U64 getFaultAddress();

// Ends the process at once with the exit code: no shutdown steps run and no
// destructors; buffered standard output is flushed first.
[[noreturn]] void forceShutdown(S32 code);
} // namespace Platform

// CrashReporter: what the game does when the process guard catches a fatal
// signal. It runs inside the signal handler, so it may only use
// async-signal-safe calls.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
namespace CrashReporter
{
// Hands the reporter to the process guard.
void install();
// Writes the crash note; called by the guard with the signal number.
void handleException(S32 signal);
} // namespace CrashReporter
} // namespace Thaumarchs

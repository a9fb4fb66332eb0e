// The process: its entry under the process guard, and quit requests from the
// operating system (SIGINT, SIGTERM) that reach the game as quit events.
#pragma once

#include "platform/types.h"

namespace Platform
{
// Runs the game object's main inside the process guard; returns the exit code.
// Argument 0 is the executable's path.
S32 runProcess(S32 argc, char** argv);

// Installs the handlers that turn SIGINT and SIGTERM into a quit request.
void installQuitSignals();
// Posts a quit event to the game object when a quit was requested since the
// last call (the signal handler only sets a flag; posting happens here, on the
// main thread).
void postPendingQuit();
// Asks for a quit as the signals do.
void requestQuit();
} // namespace Platform

// The platform's window and message pump: start-up, one pump per main-loop
// pass (window messages, text console, input devices, idle sleep) and shutdown.
#pragma once

#include "platform/types.h"

namespace Platform
{
void init();
void shutdown();
// One pass of the message pump; posts what happened as events.
void process();
void minimizeWindow();
} // namespace Platform

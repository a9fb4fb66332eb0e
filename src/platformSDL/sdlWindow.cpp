// The window layer before a window exists: each pass turns a pending quit
// request (Ctrl+C, SIGTERM) into a quit event and sleeps briefly, so that a
// client with nothing to pump does not spin the processor.
#include "platform/platformProcess.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"

void Platform::init() {}

void Platform::shutdown() {}

void Platform::process()
{
   postPendingQuit();
   Platform::sleep(1);
}

void Platform::minimizeWindow() {}

// The platform layer's script functions: the window, the text console, the
// desktop, process control and the platform probes. Each only reads its
// arguments and forwards to the Platform:: function that does the work.
// Counts include the function name; the usage texts are empty.
#include "console/consoleObject.h"
#include "platform/dxVersionChecker.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

// --- the window and the text console -------------------------------------------

ConsoleFunction(enableWinConsole, void, 2, 2, "")
{
   Platform::enableWinConsole(strToBool(argv[1]));
}

// "width height bitsPerPixel" of the desktop; all 0 when no display answered.
ConsoleFunction(getDesktopResolution, const char*, 1, 1, "")
{
   const Platform::DesktopResolution& desktop = Platform::getDesktopResolution();
   const U32 size = 48;
   char* result = Con::getReturnBuffer(size);
   strFormat(result, size, "%d %d %d", S32(desktop.width), S32(desktop.height),
             S32(desktop.bitsPerPixel));
   return result;
}

ConsoleFunction(isKoreanBuild, bool, 1, 1, "")
{
   return Platform::isKoreanBuild();
}

// Flashes the task-bar entry only while the window is minimised.
ConsoleFunction(flashWindow, void, 2, 2, "")
{
   Platform::flashWindow(strToInt(argv[1]));
}

ConsoleFunction(stopWindowFlash, void, 1, 1, "")
{
   Platform::stopWindowFlash();
}

// The next pass of the message pump posts a QuitEvent, which ends the main loop.
ConsoleFunction(quit, void, 1, 1, "")
{
   Platform::postQuitMessage(0);
}

// Quits as quit does; the process then starts the client again with the same
// arguments.
ConsoleFunction(restartInstance, void, 1, 1, "")
{
   if (Game) Game->setRestartRequested(true);
   Platform::postQuitMessage(0);
}

ConsoleFunction(getExecutableName, const char*, 1, 1, "")
{
   return Platform::getExecutableName();
}

// --- probes and diagnostics --------------------------------------------------------

// False here: the OpenGL device has no vertical-sync control to forward to.
ConsoleFunction(setVerticalSync, bool, 2, 2, "")
{
   return Platform::setVerticalSync(strToBool(argv[1]));
}

ConsoleFunction(FreeMemoryDump, void, 1, 1, "")
{
   freeMemoryDump();
}

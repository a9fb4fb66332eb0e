// The script functions of the game object and its main loop: the window and
// canvas, journals, the build's identity and the clocks. Counts include the
// function name; the usage texts are empty.
#include "console/consoleObject.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"

// --- window, canvas and journals -----------------------------------------------------

ConsoleFunction(lockMouse, void, 2, 2, "")
{
   Platform::lockMouse(strToBool(argv[1]));
}

// Opens the datagram port; its success.
ConsoleFunction(setNetPort, bool, 2, 2, "")
{
   return Net::openPort(strToInt(argv[1]));
}

// Opens the window titled argv[1] and creates the one canvas; a second call
// is a fatal error. The canvas is not a simulation object yet, so it is not
// registered under the name "Canvas".
ConsoleFunction(createCanvas, bool, 2, 2, "")
{
   return createCanvas(argv[1]);
}

// Journals are written only below the working directory, like every other
// file a script asks for.
ConsoleFunction(saveJournal, void, 2, 2, "")
{
   if (!ResManager::isWritablePath(argv[1]))
   {
      Con::errorf("saveJournal - refused '%s': only relative paths below the working directory "
                  "are written",
                  argv[1]);
      return;
   }
   if (Game) Game->startJournalRecording(argv[1]);
}

// The optional second argument (bool) ends the game at the journal's end.
ConsoleFunction(playJournal, void, 2, 3, "")
{
   if (Game) Game->startJournalPlayback(argv[1], argc > 2 && strToBool(argv[2]));
}

// The intro movie needs a player program this platform does not ship, so
// both do nothing and the start-up scripts go straight on.
ConsoleFunction(playIntroMovie, void, 0, 0, "") {}
ConsoleFunction(waitForIntroMovieToFinish, void, 0, 0, "") {}

// --- identity and clocks ----------------------------------------------------------------

ConsoleFunction(getVersionNumber, S32, 1, 1, "")
{
   return 1000;
}

ConsoleFunction(getVersionString, const char*, 1, 1, "")
{
   return "Thaumarchs 1.0";
}

ConsoleFunction(getCompileTimeString, const char*, 1, 1, "")
{
   return "Jun  6 2008 at 08:42:09";
}

ConsoleFunction(getBuildString, const char*, 1, 1, "")
{
   return "Release";
}

// Milliseconds of simulated time.
ConsoleFunction(getSimTime, S32, 1, 1, "")
{
   return S32(Sim::getCurrentTime());
}

// The system's millisecond tick count (wraps after 2^32 ms, as it did).
ConsoleFunction(getRealTime, S32, 1, 1, "")
{
   return S32(Platform::getTickCount());
}

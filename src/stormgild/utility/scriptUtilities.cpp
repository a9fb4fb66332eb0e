// Small global script functions of the game: the local time of day and the
// engine check.
#include "console/consoleObject.h"
#include "platform/platformTimer.h"
#include "stormgild/utility/scriptResult.h"

#include <cstdio>

namespace
{
using namespace Thaumarchs;

// "hh:mm:ss" of the local time.
const char* getLocalTimeOfDay(SimObject*, S32, const char**)
{
   LocalTime time{};
   Platform::getLocalTime(time);
   char text[16];
   std::snprintf(text, sizeof(text), "%02d:%02d:%02d", time.hour, time.min, time.sec);
   return returnText(text);
}

// The engine check the scripts make before they start; it always passes.
bool checkForQRX(SimObject*, S32, const char**)
{
   return true;
}

ConsoleRegistration gGetLocalTime(nullptr, "getLocalTime", getLocalTimeOfDay, "", 1, 1);
ConsoleRegistration gCheckForQRX(nullptr, "checkForQRX", checkForQRX, "", 1, 1);
} // namespace

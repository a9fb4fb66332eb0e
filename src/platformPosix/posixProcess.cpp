#include "platform/platformProcess.h"

#include "platform/gameInterface.h"
#include "platform/platformProcessGuard.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t gQuitRequested = 0;

extern "C" void onQuitSignal(int)
{
   gQuitRequested = 1;
}
} // namespace

void Platform::installQuitSignals()
{
   struct sigaction action = {};
   action.sa_handler = onQuitSignal;
   sigemptyset(&action.sa_mask);
   sigaction(SIGINT, &action, nullptr);
   sigaction(SIGTERM, &action, nullptr);
}

void Platform::requestQuit()
{
   gQuitRequested = 1;
}

void Platform::postPendingQuit()
{
   if (!gQuitRequested)
      return;
   gQuitRequested = 0;
   if (Game)
      Game->postEvent(QuitEvent());
}

S32 Platform::runProcess(S32 argc, char** argv)
{
   installProcessGuard();
   installQuitSignals();
   if (!Game)
      return 0;
   return Game->main(argc, const_cast<const char**>(argv));
}

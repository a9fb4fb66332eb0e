#include "platform/platformProcess.h"

#include "platform/gameInterface.h"
#include "platform/platformFont.h"
#include "platform/platformGL.h"
#include "platform/platformProcessGuard.h"
#include "platform/platformThread.h"
#include "platformPosix/posixMemory.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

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

const char* Platform::getExecutablePath()
{
   static const std::string path = [] {
      char buffer[PATH_MAX];
      ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
      return std::string(buffer, length > 0 ? size_t(length) : 0);
   }();
   return path.c_str();
}

const char* Platform::getExecutableName()
{
   const char* path = getExecutablePath();
   const char* slash = std::strrchr(path, '/');
   return slash ? slash + 1 : path;
}

bool Platform::restartProcess(S32 argc, const char** argv)
{
   const char* path = getExecutablePath();
   if (!*path)
      return false;
   std::vector<char*> args{const_cast<char*>(path)};
   for (S32 i = 1; i < argc; ++i)
      args.push_back(const_cast<char*>(argv[i]));
   args.push_back(nullptr);
   pid_t child;
   return posix_spawn(&child, path, nullptr, nullptr, args.data(), environ) == 0;
}

namespace
{
struct ProcessArgs
{
   S32 argc;
   char** argv;
};

// The game's life on the main loop's thread, under the process guard (whose
// alternate signal stack belongs to the thread that installs it). A restart
// asked for while the game ran starts the executable again once the game
// has shut down. The thread then ends the process itself, so that what the
// libraries keep for it (SDL's and fontconfig's per-thread data) lasts to
// the end, as it would on the process's first thread.
//
// The game's main begins with no helper thread running unless the window
// layer started early (Platform::startEarly, before this thread exists): the
// platform's start may fork (SDL's video start asks D-Bus, which forks to
// launch a session bus when none is named), and a child forked while another
// thread holds a lock, the allocator's for one, hangs. The font rasteriser's
// worker starts once the window layer is up (the early start, or
// initLibraries).
[[noreturn]] void runGame(const ProcessArgs& args)
{
   PosixMemory::reserveLargePageHeap(PosixMemory::GameHeapReserveBytes);
   Platform::installProcessGuard();
   S32 code = Game->main(args.argc, const_cast<const char**>(args.argv));
   // The first thread may still wait to load the GL driver, or load it.
   PlatformGL::finishPreload();
   Platform::shutdownFontRasteriser();
   Platform::releaseGuardStack();
   if (Game->isRestartRequested() &&
       !Platform::restartProcess(args.argc, const_cast<const char**>(args.argv)))
      std::fprintf(stderr, "Unable to restart %s\n", Platform::getExecutablePath());
   std::exit(code);
}

S32 runGameThread(void* args)
{
   runGame(*static_cast<ProcessArgs*>(args));
}
} // namespace

// The game runs on a thread of its own with a stack of MainLoopStackBytes;
// only when the system refuses that thread does it run here. Meanwhile this
// thread, idle otherwise, loads the GL driver when the game thread asks
// (the preload the early start planned).
S32 Platform::runProcess(S32 argc, char** argv)
{
   installQuitSignals();
   if (!Game)
      return 0;
   ProcessArgs args = {argc, argv};
   runOnLargeStack(MainLoopStackBytes, runGameThread, &args, PlatformGL::servePreload);
   runGame(args);
}

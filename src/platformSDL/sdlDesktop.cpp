// What the system asked of the Windows shell and registry: the Korean-build
// flag is a setting, the double-click interval is SDL's (its hint, which the
// user may set in the environment, else SDL's default), and the web browser is the desktop's own, started as
// "xdg-open <address>" without a shell (the address is one argument, so no
// character in it is interpreted). Started browsers run in their own process
// group, so that a Ctrl+C meant for the client does not reach them; the pump
// collects them when they end.
#include "platformSDL/sdlInternal.h"

#include "console/console.h"
#include "platform/platformFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
// Browser openers started and not yet collected.
std::vector<pid_t>& children()
{
   static std::vector<pid_t> list;
   return list;
}

S32 spawnOpener(const char* url, pid_t* pid)
{
   posix_spawnattr_t attr;
   posix_spawnattr_init(&attr);
   posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
   posix_spawnattr_setpgroup(&attr, 0);
   char program[] = "xdg-open";
   char* argv[] = {program, const_cast<char*>(url), nullptr};
   S32 error = posix_spawnp(pid, program, nullptr, &attr, argv, environ);
   posix_spawnattr_destroy(&attr);
   return error;
}
} // namespace

bool Platform::isKoreanBuild()
{
   return Con::getBoolVariable("$pref::Platform::isKoreanBuild", false);
}

U32 Platform::getDoubleClickTime()
{
   constexpr U32 DefaultDoubleClickTime = 500; // SDL's and the Windows desktop's default
   const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
   const long value = hint ? std::strtol(hint, nullptr, 10) : 0;
   return value > 0 && value <= 5000 ? U32(value) : DefaultDoubleClickTime;
}

bool Platform::isBrowsableAddress(const char* url)
{
   const bool web = !strncasecmp(url, "http://", 7) || !strncasecmp(url, "https://", 8);
   // A local document the engine names itself ("file://" and an absolute
   // path of a file that exists).
   const bool local = !strncasecmp(url, "file://", 7) && url[7] == '/' &&
                      (Platform::isFile(url + 7) || Platform::directoryExists(url + 7));
   if (!web && !local)
      return false;
   for (const char* c = url; *c; ++c)
      if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7f)
         return false;
   return true;
}

bool Platform::openWebBrowser(const char* url)
{
   if (!url || !*url)
   {
      Con::errorf("Platform::openWebBrowser - no address given");
      return false;
   }
   if (!isBrowsableAddress(url))
   {
      Con::errorf("Platform::openWebBrowser - refused '%s': only http and https addresses without blanks "
                  "or control characters are opened",
                  url);
      return false;
   }
   pid_t pid = 0;
   if (S32 error = spawnOpener(url, &pid))
   {
      Con::errorf("Platform::openWebBrowser - Failed to start xdg-open: %s", std::strerror(error));
      return false;
   }
   children().push_back(pid);
   return true;
}

void SDLPlatform::reapChildren()
{
   auto& list = children();
   for (size_t i = 0; i < list.size();)
   {
      pid_t done = waitpid(list[i], nullptr, WNOHANG);
      if (done == list[i] || (done < 0 && errno == ECHILD))
      {
         list[i] = list.back();
         list.pop_back();
      }
      else
         ++i;
   }
}

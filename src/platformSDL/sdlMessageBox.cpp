// Message boxes: SDL's message box where a display can show one, otherwise
// title and text on the standard error stream (a Retry/Cancel box then asks
// on the terminal, and answers Cancel when there is none to answer on).
// Any thread may show a box; the box blocks the calling thread.
#include "platform/platformMessageBox.h"

#include "platformSDL/sdlInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
enum BoxAnswer
{
   AnswerCancel = 0,
   AnswerRetry = 1,
   AnswerOK = 2,
};

bool isHeadlessDriver(const char* driver)
{
   return driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
}

// Whether someone could see a box: the running video driver shows windows,
// or, before video starts, a display server is named and no headless driver
// is asked for.
bool displayAvailable()
{
   if (gSDLPlatform.videoStarted)
      return !SDLPlatform::isHeadless();
   if (isHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
      return false;
   return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Shows an SDL box; false when none could be shown.
bool showBox(U32 flags, const char* title, const char* text, const SDL_MessageBoxButtonData* buttons,
             S32 count, S32* answer)
{
   if (!displayAvailable())
      return false;
   if (gSDLPlatform.cursorHidden)
      SDLPlatform::setCursorHidden(false); // the box needs the cursor this layer hid
   SDL_MessageBoxData box = {flags, gSDLPlatform.window, title, text, count, buttons, nullptr};
   return SDL_ShowMessageBox(&box, answer) == 0;
}

void printBox(const char* title, const char* text)
{
   std::fprintf(stderr, "%s\n%s\n", title, text);
   std::fflush(stderr);
}

bool askRetryOnTerminal()
{
   if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
      return false;
   std::fprintf(stderr, "Retry or Cancel? [r/C] ");
   std::fflush(stderr);
   char answer[16];
   if (!std::fgets(answer, sizeof(answer), stdin))
      return false;
   return answer[0] == 'r' || answer[0] == 'R';
}
} // namespace

void Platform::messageBoxOK(const char* title, const char* text)
{
   title = title ? title : "";
   text = text ? text : "";
   const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerOK, "OK"};
   S32 answer = AnswerOK;
   if (!showBox(SDL_MESSAGEBOX_INFORMATION, title, text, &ok, 1, &answer))
      printBox(title, text);
}

bool Platform::messageBoxRetryCancel(const char* title, const char* text)
{
   title = title ? title : "";
   text = text ? text : "";
   const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerRetry, "Retry"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerCancel, "Cancel"},
   };
   S32 answer = AnswerCancel;
   if (showBox(SDL_MESSAGEBOX_ERROR, title, text, buttons, 2, &answer))
      return answer == AnswerRetry;
   printBox(title, text);
   return askRetryOnTerminal();
}

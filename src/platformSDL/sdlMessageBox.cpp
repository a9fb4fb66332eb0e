// Message boxes: SDL's message box where a display can show one, otherwise
// title and text on the standard error stream (a Retry/Cancel box then asks
// on the terminal, and answers Cancel when there is none to answer on; a
// Yes/No box likewise, or takes the answer a script set for it).
// Any thread may show a box; the box blocks the calling thread.
#include "platform/platformMessageBox.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "platformSDL/sdlInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
enum BoxAnswer
{
   AnswerNo = 0, // Cancel of Retry/Cancel
   AnswerYes = 1, // Retry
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

// Asks the question on the terminal; true when the answer begins with the
// letter (either case), false without a terminal.
bool askOnTerminal(const char* question, char letter)
{
   if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
      return false;
   std::fprintf(stderr, "%s", question);
   std::fflush(stderr);
   char answer[16];
   if (!std::fgets(answer, sizeof(answer), stdin))
      return false;
   return (answer[0] | 0x20) == letter;
}
} // namespace

void Platform::messageBoxOK(const char* title, const char* text, MessageBoxIcon icon)
{
   title = title ? title : "";
   text = text ? text : "";
   const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerOK, "OK"};
   const U32 flags = icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
   S32 answer = AnswerOK;
   if (!showBox(flags, title, text, &ok, 1, &answer))
      printBox(title, text);
}

namespace
{
// A question with two buttons, the first the affirmative default: the
// box's answer, or the terminal's (the question and the affirmative letter)
// when no box can be shown.
struct Question
{
   U32 flags;
   const char* yes;
   const char* no;
   const char* terminalQuestion;
   char terminalLetter;
};

bool ask(const Question& question, const char* title, const char* text)
{
   const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerYes, question.yes},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerNo, question.no},
   };
   S32 answer = AnswerNo;
   if (showBox(question.flags, title, text, buttons, 2, &answer))
      return answer == AnswerYes;
   printBox(title, text);
   return askOnTerminal(question.terminalQuestion, question.terminalLetter);
}
} // namespace

bool Platform::messageBoxRetryCancel(const char* title, const char* text)
{
   return ask({SDL_MESSAGEBOX_ERROR, "Retry", "Cancel", "Retry or Cancel? [r/C] ", 'r'}, title ? title : "",
              text ? text : "");
}

bool Platform::messageBoxYesNo(const char* title, const char* text)
{
   title = title ? title : "";
   text = text ? text : "";
   // Script variables belong to the main thread.
   const bool scripted = Con::isActive() && Con::isMainThread();
   const char* given = scripted ? Con::getVariable("$Platform::messageBoxAnswer") : "";
   if (given && *given)
   {
      printBox(title, text);
      return strCompareNoCase(given, "yes") == 0;
   }
   return ask({SDL_MESSAGEBOX_WARNING, "Yes", "No", "Yes or No? [y/N] ", 'y'}, title, text);
}

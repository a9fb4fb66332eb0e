// Message boxes on the standard error stream. Retry/Cancel asks on the
// terminal when both standard input and standard error are one.
#include "platform/platformMessageBox.h"

#include <cstdio>
#include <unistd.h>

namespace
{
void printBox(const char* title, const char* text)
{
   std::fprintf(stderr, "%s\n%s\n", title ? title : "", text ? text : "");
   std::fflush(stderr);
}
} // namespace

void Platform::messageBoxOK(const char* title, const char* text)
{
   printBox(title, text);
}

bool Platform::messageBoxRetryCancel(const char* title, const char* text)
{
   printBox(title, text);
   if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
   std::fprintf(stderr, "Retry or Cancel? [r/C] ");
   std::fflush(stderr);
   char answer[16];
   if (!std::fgets(answer, sizeof(answer), stdin)) return false;
   return answer[0] == 'r' || answer[0] == 'R';
}

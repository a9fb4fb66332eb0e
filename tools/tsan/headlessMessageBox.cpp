// Message boxes of the ThreadSanitizer build, which carries no window layer:
// what a headless run of the client does (the title and text on the standard
// error stream; a Retry/Cancel box answers Cancel, a Yes/No box No). Only that build links it.
#include "platform/platformMessageBox.h"

#include <cstdio>

void Platform::messageBoxOK(const char* title, const char* text, MessageBoxIcon)
{
   std::fprintf(stderr, "%s\n%s\n", title ? title : "", text ? text : "");
}

bool Platform::messageBoxRetryCancel(const char* title, const char* text)
{
   messageBoxOK(title, text);
   return false;
}

bool Platform::messageBoxYesNo(const char* title, const char* text)
{
   messageBoxOK(title, text);
   return false;
}

/*
 * Routes a report from the static raise to the one installed handler, whose process logs it,
 * returns early for a warning and otherwise asks through a message box. The static functions share
 * gHandler, which is owned here: create fills it and destroy deletes it.
 */
#include "platform/platformAssert.h"

#include "console/console.h"
#include "platform/platformMessageBox.h"
#include "platform/platformProcessGuard.h"

#include <cstdio>

namespace
{
PlatformAssert* gHandler = nullptr;
// Indexed by Type, so the order must follow the enum's values 0 to 3.
const char* const kTypeNames[] = {"Unknown", "Fatal-ISV", "Fatal", "Warning"};
} // namespace

const char* PlatformAssert::typeName(Type type)
{
   // A value outside the enum, such as 7, yields "Unknown" instead of reading past the table.
   return (type >= Unknown && type <= Warning) ? kTypeNames[type] : kTypeNames[Unknown];
}

bool PlatformAssert::displayMessageBox(const char* title, const char* message, bool retry)
{
   if (retry) return Platform::messageBoxRetryCancel(title, message);
   Platform::messageBoxOK(title, message);
   return false;
}

bool PlatformAssert::isConsoleActive() const
{
   return Con::isActive();
}

bool PlatformAssert::process(Type type, const char* file, U32 line, const char* message)
{
   mProcessing = true;
   // Null texts become empty because both are later formatted with %s.
   file = file ? file : "";
   message = message ? message : "";
   if (isConsoleActive())
   {
      if (type == Warning)
         Con::warnf(Con::Assert, "%s: (%s @ %ld) %s", typeName(type), file, long(line), message);
      else
         Con::errorf(Con::Assert, "%s: (%s @ %ld) %s", typeName(type), file, long(line), message);
   }
   if (type == Warning)
   {
      mProcessing = false;
      return true;
   }
   if (Con::getBoolVariable("$FP::DisableAsserts")) Platform::forceShutdown(1);
   char title[2048];
   std::snprintf(title, sizeof(title), "%s: (%s @ %ld)", typeName(type), file, long(line));
   // Retry is offered for Fatal alone; for FatalISV the default box returns false, so the process
   // ends here.
   if (!displayMessageBox(title, message, type == Fatal)) Platform::forceShutdown(1);
   mProcessing = false;
   return true;
}

bool PlatformAssert::raise(Type type, const char* file, U32 line, const char* message)
{
   if (!gHandler)
   {
      std::printf("\n%s: (%s @ %ld) %s\n", typeName(type), file, long(line), message);
      return true;
   }
   return gHandler->process(type, file, line, message);
}

bool PlatformAssert::isProcessing()
{
   return gHandler && gHandler->mProcessing;
}

void PlatformAssert::create(PlatformAssert* handler)
{
   // With a handler already installed, the argument is ignored and stays the caller's to delete.
   if (!gHandler) gHandler = handler ? handler : new PlatformAssert;
}

void PlatformAssert::destroy()
{
   delete gHandler;
   gHandler = nullptr;
}

PlatformAssert* PlatformAssert::get()
{
   return gHandler;
}

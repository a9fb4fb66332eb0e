/*
 * Reads the tracer state afresh from the kernel on each call, and raises the breakpoint signal
 * only while traced.
 */
#include "platform/platformAssert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool Platform::isDebuggerAttached()
{
   // A tracer shows in /proc/self/status as a non-zero TracerPid.
   FILE* status = std::fopen("/proc/self/status", "r");
   if (!status)
      return false;
   char line[256];
   bool attached = false;
   while (std::fgets(line, sizeof(line), status))
   {
      if (std::strncmp(line, "TracerPid:", 10) == 0)
      {
         // atoi skips the tab after the colon, so a tab and 0 give false, a tab and 4321 true.
         attached = std::atoi(line + 10) != 0;
         break;
      }
   }
   std::fclose(status);
   return attached;
}

void Platform::debugBreak()
{
   // Untraced, SIGTRAP's default action would end the process.
   if (isDebuggerAttached())
      std::raise(SIGTRAP);
}

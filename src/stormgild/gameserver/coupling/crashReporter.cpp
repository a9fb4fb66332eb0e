#include "stormgild/gameserver/coupling/crashReporter.h"

#include "platform/platformProcessGuard.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <unistd.h>

namespace Thaumarchs
{
namespace
{
// Formats a small non-negative number into buffer without the C library.
U32 formatNumber(S32 value, char* buffer)
{
   char digits[12];
   U32 count = 0;
   U32 v = value < 0 ? 0 : U32(value);
   do
      digits[count++] = char('0' + v % 10);
   while ((v /= 10) != 0 && count < sizeof(digits));
   for (U32 i = 0; i < count; ++i)
      buffer[i] = digits[count - 1 - i];
   return count;
}
} // namespace

void CrashReporter::install()
{
   Platform::setCrashHandler(handleException);
}

void CrashReporter::handleException(S32 signal)
{
   // The player's password must not outlive the process in a crash report.
   GameServer::ServerCoupling::wipeCredentialsForCrash();
   Chat::ChatConnection::wipeCredentialsForCrash();
   // The crash dump and the report upload come with the crash report client;
   // the note on the standard error is what a player or tester sees now.
   static const char prefix[] = "Thaumarchs: fatal signal ";
   char line[64];
   U32 length = 0;
   for (char c : prefix)
      if (c)
         line[length++] = c;
   length += formatNumber(signal, line + length);
   line[length++] = '\n';
   ssize_t ignored = write(STDERR_FILENO, line, length);
   (void)ignored;
}
} // namespace Thaumarchs

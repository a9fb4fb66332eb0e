#include "stormgild/gameserver/coupling/crashReporter.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "platform/platformFile.h"
#include "platform/platformProcessGuard.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/crashDump.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace Thaumarchs
{
namespace
{
constexpr const char* kDumpFile = "Thaumarchs.dmp";
constexpr U32 kArgumentCount = 4;
constexpr size_t kTextCapacity = 1024;

// The report program and its argument vector, ready for execve.
struct ReportPlan
{
   bool wanted = false; // a player name is set
   char program[kTextCapacity] = {};
   char arguments[kArgumentCount][kTextCapacity] = {};
   char* argv[kArgumentCount + 2] = {};

   void point()
   {
      argv[0] = program;
      for (U32 i = 0; i < kArgumentCount; ++i)
         argv[i + 1] = arguments[i];
      argv[kArgumentCount + 1] = nullptr;
   }
   bool sameAs(const ReportPlan& other) const
   {
      return wanted == other.wanted && std::memcmp(program, other.program, sizeof(program)) == 0 &&
             std::memcmp(arguments, other.arguments, sizeof(arguments)) == 0;
   }
};

// Two plans: the main thread fills the one not published and then
// publishes it, so that a crash on another thread reads a whole plan.
ReportPlan gPlans[2];
std::atomic<int> gPublished{-1};
std::atomic<bool> gCrashing{false};
CrashDump::MemoryBlock gBlocks[2];

void copyText(char* to, const std::string& text)
{
   size_t length = std::min(text.size(), kTextCapacity - 1);
   std::memcpy(to, text.data(), length);
   to[length] = 0;
}

// Formats a small number into buffer without the C library.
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

// A note on the standard error, the one thing a player or tester sees.
void writeNote(S32 signal)
{
   static const char prefix[] = "Thaumarchs: fatal signal ";
   char line[64];
   U32 length = 0;
   for (char c : prefix)
      if (c)
         line[length++] = c;
   length += formatNumber(signal, line + length);
   line[length++] = '\n';
   ssize_t ignored = ::write(STDERR_FILENO, line, length);
   (void)ignored;
}

bool writeDumpFile(S32 signal)
{
   int fd = open(kDumpFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   if (fd < 0)
      return false;
   CrashDump::Exception exception;
   exception.threadId = U32(syscall(SYS_gettid));
   exception.signal = U32(signal);
   exception.address = Platform::getFaultAddress();
   bool written = CrashDump::write(fd, exception, gBlocks, 2);
   return close(fd) == 0 && written;
}

// Starts the report program of the published plan; the crashing process
// does not wait for it. _Fork runs no fork handlers, so no lock another
// thread holds can stop the child before it replaces itself.
void startReport()
{
   int published = gPublished.load();
   if (published < 0 || !gPlans[published].wanted)
      return;
   ReportPlan& plan = gPlans[published];
   pid_t child = _Fork();
   if (child == 0)
   {
      execve(plan.program, plan.argv, environ);
      _exit(127);
   }
}
} // namespace

void CrashReporter::install(const void* gameObject, U32 gameObjectSize, const void* netInterface,
                            U32 netInterfaceSize)
{
   gBlocks[0] = {gameObject, gameObjectSize};
   gBlocks[1] = {netInterface, netInterfaceSize};
   Platform::setCrashHandler(handleException);
}

void CrashReporter::prepareReport()
{
   if (gCrashing.load())
      return;
   ReportPlan plan;
   const std::string name = Con::getVariable("$Pref::Player::Name");
   plan.wanted = !name.empty();
   copyText(plan.program,
            "vexa/system/debug/crashreport_" + LanguageParser::getInstance()->getLanguage());
   copyText(plan.arguments[0], std::string("--dumpfile=") + kDumpFile);
   copyText(plan.arguments[1], "--username=" + name);
   copyText(plan.arguments[2],
            std::string("--hostname=") + Con::getVariable("$Pref::CrashReport::IP"));
   copyText(plan.arguments[3],
            "--port=" + std::to_string(Con::getIntVariable("$Pref::CrashReport::Port", 0)));
   int published = gPublished.load();
   if (published >= 0 && gPlans[published].sameAs(plan))
      return;
   int spare = published == 0 ? 1 : 0;
   gPlans[spare] = plan;
   gPlans[spare].point();
   gPublished.store(spare);
}

void CrashReporter::handleException(S32 signal)
{
   gCrashing.store(true);
   // The player's password must not outlive the process in a crash report.
   GameServer::ServerCoupling::wipeCredentialsForCrash();
   Chat::ChatConnection::wipeCredentialsForCrash();
   writeNote(signal);
   writeCrashDump(signal);
}

S32 CrashReporter::writeCrashDump(S32 signal)
{
   if (!writeDumpFile(signal))
      return 0;
   startReport();
   return 1;
}

U32 CrashReporter::fileChecksum(const char* directory, const char* name)
{
   FileStream file;
   if (!file.open((std::string(directory) + "/" + name).c_str(), Stream::Read))
      return 0;
   return calculateCRCStream(file, InitialCRCValue);
}

// --- script functions ---------------------------------------------------------------------

namespace
{
// A store to address 0, kept from the sanitizers' own checks so that the
// fault reaches the process guard as the access violation it is.
__attribute__((no_sanitize("address", "undefined"), noinline)) void storeToAddressZero()
{
   volatile int* volatile target = nullptr;
   *target = 0;
}
} // namespace

ConsoleFunction(crashMe, void, 1, 1, "")
{
   // The settings a script changed during this pass reach the report.
   CrashReporter::prepareReport();
   storeToAddressZero();
}

ConsoleFunction(Test, void, 1, 1, "")
{
   Vector<Platform::FileInfo> files;
   Platform::listFiles(Platform::getWorkingDirectory(), files, -1);
   for (const Platform::FileInfo& file : files)
      Con::printf("%s/%s: %d", file.pFullPath, file.pFileName,
                  S32(CrashReporter::fileChecksum(file.pFullPath, file.pFileName)));
}
} // namespace Thaumarchs

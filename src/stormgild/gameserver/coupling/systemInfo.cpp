/*
 * Collects the operating system, memory, graphics card and processor details of a Linux machine
 * into one record and writes that record to a stream. gather() runs the current source,
 * describeMachine() unless setSource() chose another, and then marks the record present. pack()
 * writes that mark first and the details only when it is set. The source is one pointer shared by
 * the whole process, so changing it affects later gathers of every record.
 */
#include "stormgild/gameserver/coupling/systemInfo.h"

#include "gfx/gfxCardProfiler.h"
#include "gfx/gfxDevice.h"
#include "platform/platformProcessor.h"
#include "stormgild/gameserver/wire/bufferStream.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace Thaumarchs
{
namespace
{
SystemInfo::Source gSource = SystemInfo::describeMachine;

std::string trimBlanks(const std::string& text)
{
   size_t first = text.find_first_not_of(" \t");
   size_t last = text.find_last_not_of(" \t");
   return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The value of the first line "key <separator> value" of a text file, without
// surrounding blanks and quotes; empty when there is none.
std::string readKeyedLine(const char* path, const std::string& key, char separator)
{
   std::ifstream file(path);
   std::string line;
   while (std::getline(file, line))
   {
      // This is only a prefix match; the separator test below rejects longer keys. "cpu MHz :
      // 2400.000" leaves ": 2400.000" and yields "2400.000".
      if (line.compare(0, key.size(), key) != 0)
         continue;
      std::string rest = trimBlanks(line.substr(key.size()));
      if (rest.empty() || rest[0] != separator)
         continue;
      std::string value = trimBlanks(rest.substr(1));
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
         value = value.substr(1, value.size() - 2);
      return value;
   }
   return "";
}

// "6.1.0-18-amd64" -> 6, 1, 0.
void describeSystem(SystemInfo& info)
{
   utsname names{};
   if (uname(&names) != 0)
      return;
   std::string pretty = readKeyedLine("/etc/os-release", "PRETTY_NAME", '=');
   info.osName = pretty.empty() ? std::string(names.sysname) : pretty;
   unsigned major = 0, minor = 0, build = 0;
   // Scanning stops at the first mismatch and the rest stay 0: "6.1-rc2" gives 6, 1, 0.
   std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
   info.osMajor = major;
   info.osMinor = minor;
   info.osBuild = build;
}

void describeMemory(SystemInfo& info)
{
   long pages = sysconf(_SC_PHYS_PAGES);
   long pageSize = sysconf(_SC_PAGESIZE);
   // sysconf answers -1 on failure, which leaves the field untouched. Multiplying as F64 avoids
   // integer overflow: 4194304 pages of 4096 bytes give 16384 MB.
   if (pages > 0 && pageSize > 0)
      info.physicalMemoryMB = F32(F64(pages) * F64(pageSize) / F64(1 << 20));
}

// The active graphics device's card as its driver names it; "unknown"
// without a device. No driver query answers the date or the memory.
void describeDisplay(SystemInfo& info)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXCardProfiler* card = device ? device->getCardProfiler() : nullptr;
   info.displayName = card ? card->getCardString() : "unknown";
   info.displayDriverVersion = card ? card->getVersionString() : "unknown";
   info.displayDriverDate = "unknown";
   info.displayMemoryMB = 0;
}

// The processor record says 200 MHz when it could not time the processor.
void describeProcessor(SystemInfo& info)
{
   const ProcessorInfo& processor = Platform::getProcessorInfo();
   info.processorType = U32(processor.type);
   info.processorFlags = processor.properties;
   info.processorMhz = processor.mhz;
   if (processor.mhz != 200)
      return;
   std::string mhz = readKeyedLine("/proc/cpuinfo", "cpu MHz", ':');
   F64 value = std::atof(mhz.c_str());
   // A missing line reads as 0 and fails this test, so 200 stays. The upper bound keeps the
   // conversion to U32 in range; "2399.998" becomes 2400.
   if (value >= 1.0 && value < 1.0e6)
      info.processorMhz = U32(std::lround(value));
}
} // namespace

void SystemInfo::describeMachine(SystemInfo& info)
{
   describeSystem(info);
   describeMemory(info);
   describeDisplay(info);
   describeProcessor(info);
}

void SystemInfo::setSource(Source source)
{
   // Null restores the default, so gather() can call the pointer unchecked.
   gSource = source ? source : describeMachine;
}

void SystemInfo::gather()
{
   gSource(*this);
   // Set after the source has run, so it overrides whatever the source left there.
   present = true;
}

void SystemInfo::pack(GameServer::BufferStream& stream) const
{
   // The fields carry no tags, so a reader must take them in exactly this order.
   stream.writeBool(present);
   if (!present)
      return;
   stream.writeString(osName);
   stream.writeU32(osMajor);
   stream.writeU32(osMinor);
   stream.writeU32(osBuild);
   stream.writeF32(physicalMemoryMB);
   stream.writeU32(displayMemoryMB);
   stream.writeString(displayName);
   stream.writeString(displayDriverVersion);
   stream.writeString(displayDriverDate);
   stream.writeU32(processorMhz);
   stream.writeU32(processorType);
   stream.writeU32(processorFlags);
}
} // namespace Thaumarchs

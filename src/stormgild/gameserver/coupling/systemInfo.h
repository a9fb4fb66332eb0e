// SystemInfo: the description of the player's machine that every login
// carries: operating system, memory, the first display device and the
// processor.
//
// Record (field encodings of bufferStream.h):
//   bool present; nothing more when false
//   string operating system name
//   u32 major version, u32 minor version, u32 build number
//   f32 physical memory in megabytes
//   u32 display memory in megabytes
//   string display device name, string driver version, string driver date
//   u32 processor clock in MHz, u32 processor type, u32 processor feature flags
//
// Sources on this platform: uname and /etc/os-release for the system, the
// physical page count for the memory, the active graphics device's card
// profiler for the display (card and driver version as the driver names them;
// "unknown" without a device, and no driver query answers the date or the
// memory), and the engine's processor record for the processor, with
// /proc/cpuinfo's clock when the record holds no measurement.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs
{
namespace GameServer
{
class BufferStream;
}

class SystemInfo
{
public:
   // Fills every field but the present flag; tests install their own.
   using Source = void (*)(SystemInfo& info);

   virtual ~SystemInfo() = default;
   virtual void pack(GameServer::BufferStream& stream) const;

   // Fills every field from the source and sets the present flag; a source
   // that cannot answer leaves its fields as they are.
   void gather();

   // Null restores the default.
   static void setSource(Source source);
   // The machine's own description (the default source).
   static void describeMachine(SystemInfo& info);

   bool present = false;
   std::string osName;
   U32 osMajor = 0;
   U32 osMinor = 0;
   U32 osBuild = 0;
   F32 physicalMemoryMB = 0.0f;
   U32 displayMemoryMB = 0;
   std::string displayName;
   std::string displayDriverVersion;
   std::string displayDriverDate;
   U32 processorMhz = 0;
   U32 processorType = 0;
   U32 processorFlags = 0;
};
} // namespace Thaumarchs

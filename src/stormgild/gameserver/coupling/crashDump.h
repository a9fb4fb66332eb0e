// CrashDump: a minidump of the crashed process, written from the crash hook
// with async-signal-safe calls only (write, clock_gettime): no allocation,
// no locks, no stdio. Every field is little-endian, offsets (RVAs) count from
// the file's start:
//
//   header (32)      | "MDMP" | version 0xA793 U32 | stream count U32 |
//                    | directory RVA U32 | checksum 0 U32 | time stamp U32 |
//                    | flags U64 (0x51: data segments, memory scan,
//                    |   indirectly referenced memory) |
//   directory        per stream: | type U32 | size U32 | RVA U32 |
//   user stream      type 0x10000: "1.3.0 (8661)" and its zero, 13 bytes
//   exception (168)  type 6: | thread id U32 | 0 U32 | code U32 (the signal) |
//                    | flags U32 | record U64 | address U64 | parameter
//                    | count U32 | 0 U32 | 15 x U64 parameters | context
//                    | size U32 | context RVA U32 | (no context: 0, 0)
//   memory list      type 5: | count U32 | per block: | start U64 | size U32 |
//                    | RVA U32 | |, then the blocks' bytes in order
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
namespace CrashDump
{
constexpr U32 UserStreamType = 0x10000;
constexpr U32 ExceptionStreamType = 6;
constexpr U32 MemoryListStreamType = 5;
// The user stream's text; the stream holds it with its terminating zero.
constexpr char VersionText[] = "1.3.0 (8661)";

struct Exception
{
   U32 threadId = 0;
   U32 signal = 0;
   U64 address = 0;
};

// A block of the process's memory copied into the dump (skipped when null).
struct MemoryBlock
{
   const void* address = nullptr;
   U32 size = 0;
};

// Writes the dump to the open file descriptor; false when a write failed.
bool write(int fd, const Exception& exception, const MemoryBlock* blocks, U32 blockCount);
} // namespace CrashDump
} // namespace Thaumarchs

// Processor identification and speed, probed once at start-up on the main
// thread: the processor record, the console report ("Processor Init:") and
// the choice of processor-specific bitmap routines.
//
// The identification tables, the speed rounding and the report are pure
// functions so that they can be checked on any machine; Processor::init runs
// them on what this machine's probes answer.
#pragma once

#include "platform/types.h"

// Property bits of the processor record.
enum ProcessorProperties : U32
{
   CPU_PROP_C = 1, // always set
   CPU_PROP_FPU = 2,
   CPU_PROP_MMX = 4,
   CPU_PROP_3DNOW = 8,
   CPU_PROP_SSE = 16,
   CPU_PROP_RDTSC = 32,
};

struct ProcessorInfo
{
   // Processor code: 0 unidentified, 1-9 Intel, 10-14 AMD, 15-19 Cyrix.
   S32 type = 0;
   // Interned in the string table by Processor::init; a literal before.
   StringTableEntry name = "Unknown x86 Compatible";
   // Speed in MHz; 200 when it could not be measured.
   U32 mhz = 200;
   U32 properties = CPU_PROP_C;
};

namespace Processor
{
// What the identification instruction answers: the 12-character vendor text
// (leaf 0), the signature (leaf 1 eax) and the feature bits (leaf 1 edx, with
// bit 31 from extended leaf 0x80000001 edx). All zero without the instruction.
struct Identification
{
   char vendor[13] = {};
   U32 signature = 0;
   U32 features = 0;
};

// Type, name and properties from an identification (speed left at 200).
ProcessorInfo identify(const Identification& id);
// Snaps a measured speed to the usual 50 / 66.6 MHz clock grid (666 -> 667).
U32 roundSpeed(U32 measuredMhz);
// Prints the report to the console; measuredMhz 0 means not measured.
void report(const ProcessorInfo& info, U32 measuredMhz);

// The probes of this machine.
Identification probeIdentification();
// Time-stamp counter ticks per microsecond, rounded; 0 when not measurable.
U32 measureSpeed();

// Identification, speed, report, then bitmap routine selection. Start-up only.
void init();
} // namespace Processor

namespace Platform
{
// The processor record filled by Processor::init.
const ProcessorInfo& getProcessorInfo();
} // namespace Platform

// Processor probes: the identification instruction and the time-stamp counter
// on x86; other architectures identify as nothing and are not timed.
#include "platform/platformProcessor.h"

#include "platform/platformTimer.h"

#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define THAUM_HAVE_CPUID 1
#else
#define THAUM_HAVE_CPUID 0
#endif

namespace
{
// The timer's counter: the monotonic clock in nanoseconds.
S64 timerNanoseconds()
{
   S64 now = 0;
   Platform::systemTimerSource().readCounter(&now);
   return now;
}

// The calibration interval. The counter runs at a fixed rate, so a short
// interval measured on the monotonic clock gives its rate to well under 1 MHz.
constexpr S64 kCalibrationNs = 5000000;
} // namespace

#if THAUM_HAVE_CPUID

Processor::Identification Processor::probeIdentification()
{
   Identification id;
   unsigned eax, ebx, ecx, edx;
   // __get_cpuid answers false when the instruction or the leaf is missing.
   if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return id;
   std::memcpy(id.vendor + 0, &ebx, 4);
   std::memcpy(id.vendor + 4, &edx, 4);
   std::memcpy(id.vendor + 8, &ecx, 4);
   if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
   {
      id.signature = eax;
      id.features = edx;
   }
   if (static_cast<U32>(__get_cpuid_max(0x80000000, nullptr)) > 0x80000000u &&
       __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
      id.features |= edx & 0x80000000u;
   return id;
}

U32 Processor::measureSpeed()
{
   const S64 startNs = timerNanoseconds();
   const U64 startTicks = __rdtsc();
   timespec pause = {0, long(kCalibrationNs)};
   nanosleep(&pause, nullptr);
   const S64 elapsedNs = timerNanoseconds() - startNs;
   const U64 ticks = __rdtsc() - startTicks;
   if (elapsedNs <= 0) return 0;
   // Ticks per microsecond, rounded, kept within 16 bits.
   const F64 mhz = F64(ticks) * 1000.0 / F64(elapsedNs) + 0.5;
   return mhz >= 65535.0 ? 65535 : U32(mhz);
}

#else

Processor::Identification Processor::probeIdentification()
{
   return Identification();
}

U32 Processor::measureSpeed()
{
   return 0;
}

#endif

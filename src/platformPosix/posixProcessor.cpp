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
// The timer's counter: the monotonic clock in nanoseconds (its source is
// constant-initialised, so it can be read while the process is loaded).
S64 timerNanoseconds()
{
   S64 now = 0;
   Platform::systemTimerSource().readCounter(&now);
   return now;
}

// The shortest calibration interval. The counter runs at a fixed rate, so an
// interval of this length measured on the monotonic clock gives its rate to
// well under 1 MHz; a longer one only does better.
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

namespace
{
// The counter and the clock read together as the process is loaded: the
// start-up before the measurement is the calibration interval, so nobody
// waits for it. Only where that interval is shorter than kCalibrationNs is
// the rest waited for.
struct CounterStart
{
   S64 ns = timerNanoseconds();
   U64 ticks = __rdtsc();
};
const CounterStart gCounterStart;
} // namespace

U32 Processor::measureSpeed()
{
   const S64 waited = timerNanoseconds() - gCounterStart.ns;
   if (waited < kCalibrationNs)
   {
      timespec pause = {0, long(kCalibrationNs - waited)};
      nanosleep(&pause, nullptr);
   }
   const S64 elapsedNs = timerNanoseconds() - gCounterStart.ns;
   const U64 ticks = __rdtsc() - gCounterStart.ticks;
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

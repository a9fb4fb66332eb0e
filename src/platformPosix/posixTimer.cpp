// The clocks of this platform: the monotonic clock serves both as the
// high-resolution counter (nanoseconds, frequency 1e9) and, in milliseconds,
// as the system tick count; the calendar clock gives local and epoch time.
#include "platform/platformTimer.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace
{
S64 monotonicNanoseconds()
{
   timespec now;
   clock_gettime(CLOCK_MONOTONIC, &now);
   return S64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool queryMonotonicFrequency(S64* ticksPerSecond)
{
   timespec resolution;
   if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
   *ticksPerSecond = 1000000000;
   return true;
}

bool readMonotonicCounter(S64* counter)
{
   *counter = monotonicNanoseconds();
   return true;
}

U32 systemTickCount()
{
   return U32(U64(monotonicNanoseconds() / 1000000));
}

constexpr TimerSource kSystemSource = {queryMonotonicFrequency, readMonotonicCounter,
                                       systemTickCount};
U32 (*gTickCountSource)() = nullptr;
} // namespace

const TimerSource& Platform::systemTimerSource()
{
   return kSystemSource;
}

U32 Platform::getTickCount()
{
   return gTickCountSource ? gTickCountSource() : systemTickCount();
}

void Platform::setTickCountSource(U32 (*tickCount)())
{
   gTickCountSource = tickCount;
}

void Platform::getLocalTime(LocalTime& out)
{
   const time_t now = time(nullptr);
   tm local;
   localtime_r(&now, &local);
   out.sec = U8(local.tm_sec);
   out.min = U8(local.tm_min);
   out.hour = U8(local.tm_hour);
   out.month = U8(local.tm_mon);
   out.monthDay = U8(local.tm_mday);
   out.weekDay = U8(local.tm_wday);
   out.year = U16(local.tm_year);
   out.yearDay = U16(local.tm_yday);
   out.isDaylightSaving = local.tm_isdst > 0;
}

U32 Platform::getEpochSeconds()
{
   return U32(U64(time(nullptr)));
}

void Platform::sleep(U32 ms)
{
   if (ms == 0)
   {
      sched_yield();
      return;
   }
   timespec left = {time_t(ms / 1000), long(ms % 1000) * 1000000};
   // A signal handler may cut the sleep short; sleep out the rest.
   while (nanosleep(&left, &left) != 0 && errno == EINTR)
      ;
}

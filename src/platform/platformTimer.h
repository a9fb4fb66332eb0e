// The engine's two clocks and a few small clock and chance functions.
//
// Real time comes from a high-resolution counter (on this platform the
// monotonic clock in nanoseconds), with the system millisecond tick count as
// the fallback when no counter answers. The time manager turns it into whole
// millisecond steps: once per main-loop pass it measures, and when 3 ms or
// more have passed it commits the step and posts a TimeEvent to the game
// object. The fraction of a millisecond left over is carried into the next
// step, so the sum of all posted steps follows the counter to within 1 ms.
//
// Virtual time is a plain millisecond counter that only the time-event
// handler advances; whatever should stop while the game does not run reads it.
//
// Main thread only, except getTickCount, getEpochSeconds, getLocalTime and
// sleep, which any thread may call. Nothing here is locked.
#pragma once

#include "platform/types.h"

class MRandomLCG;

// Where the timer reads real time. queryFrequency and readCounter answer
// false when there is no high-resolution counter; tickCount is the system
// millisecond tick count (wrapping at 2^32).
struct TimerSource
{
   bool (*queryFrequency)(S64* ticksPerSecond);
   bool (*readCounter)(S64* counter);
   U32 (*tickCount)();
};

// The timer record: the last committed step and the last measurement.
class PlatformTimer
{
public:
   // Starts the clock: the counter is used only when both its frequency and a
   // first reading are available; otherwise the tick count is.
   explicit PlatformTimer(const TimerSource& source);

   // Milliseconds since the last committed step, rounded down, including the
   // carried fraction. A measurement only: nothing is committed.
   U32 measure();
   // Makes the last measurement the start of the next step, carrying its fraction.
   void commit();

   bool usesCounter() const { return mUseCounter; }
   F64 getRemainder() const { return mRemainder; }

private:
   TimerSource mSource;
   U32 mLastTickCount = 0;
   U32 mCurrentTickCount = 0;
   S64 mLastCounter = 0;
   S64 mCurrentCounter = 0;
   S64 mFrequency = 0;
   F64 mRemainder = 0.0;
   F64 mPendingRemainder = 0.0;
   bool mUseCounter = false;
};

// The calendar clock's local time.
struct LocalTime
{
   U8 sec;
   U8 min;
   U8 hour;
   U8 month;    // 0-11
   U8 monthDay; // 1-31
   U8 weekDay;  // 0-6, 0 is Sunday
   U16 year;    // years since 1900
   U16 yearDay; // 0-365
   bool isDaylightSaving;
};

namespace TimeManager
{
// One main-loop step: when 3 ms or more have passed since the last committed
// step, commits it and posts a TimeEvent with the elapsed milliseconds to the
// game object. 2 ms or less: nothing happens and the time accumulates.
void process();
} // namespace TimeManager

namespace Platform
{
// The system's real-time source: the monotonic clock in nanoseconds.
const TimerSource& systemTimerSource();
// Restarts the process's timer on a source (tests use fixed clocks).
void setTimerSource(const TimerSource& source);

// Milliseconds since the time manager's last committed step (a measurement).
U32 getRealMilliseconds();
// The system millisecond tick count: milliseconds of the monotonic clock,
// wrapping at 2^32.
U32 getTickCount();
// Makes getTickCount answer from another clock (null: the system's again).
// Tests of tick-driven animations use fixed clocks; set it only while no
// other thread runs.
void setTickCountSource(U32 (*tickCount)());

U32 getVirtualTime();
// Advances virtual time; only the time-event handler calls it.
void advanceTime(U32 ms);

void getLocalTime(LocalTime& out);
// Seconds since 1970-01-01 UTC: the low 32 bits of the calendar time.
U32 getEpochSeconds();
// Suspends the calling thread for at least ms milliseconds (0 yields).
void sleep(U32 ms);

// The next value of the process's own MRandomLCG times 2^-31, in (0, 1).
F32 randomUnit();
// That generator itself (the engine's effects draw their raw values from it).
MRandomLCG& randomGenerator();
} // namespace Platform

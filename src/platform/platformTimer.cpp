// The timer record, the time manager step, virtual time and randomUnit. The
// clocks themselves come from the platform's TimerSource.
#include "platform/platformTimer.h"

#include "math/mRandom.h"
#include "platform/event.h"
#include "platform/gameInterface.h"

#include <cmath>

PlatformTimer::PlatformTimer(const TimerSource& source) : mSource(source)
{
   mUseCounter =
       mSource.queryFrequency(&mFrequency) && mFrequency > 0 && mSource.readCounter(&mLastCounter);
   if (!mUseCounter) mLastTickCount = mSource.tickCount();
}

U32 PlatformTimer::measure()
{
   if (!mUseCounter)
   {
      mCurrentTickCount = mSource.tickCount();
      return mCurrentTickCount - mLastTickCount;
   }
   // A failed reading counts as no time passed; a counter that runs
   // backwards (it must not) likewise gives 0 rather than a huge step.
   if (!mSource.readCounter(&mCurrentCounter)) mCurrentCounter = mLastCounter;
   const F64 ms = F64(mCurrentCounter - mLastCounter) * 1000.0 / F64(mFrequency) + mRemainder;
   if (ms <= 0.0)
   {
      mPendingRemainder = mRemainder;
      return 0;
   }
   if (ms >= F64(U32_MAX))
   {
      mPendingRemainder = 0.0;
      return U32_MAX;
   }
   const F64 whole = std::floor(ms);
   mPendingRemainder = ms - whole;
   return U32(whole);
}

void PlatformTimer::commit()
{
   mLastTickCount = mCurrentTickCount;
   mLastCounter = mCurrentCounter;
   mRemainder = mPendingRemainder;
}

namespace
{
PlatformTimer gTimer(Platform::systemTimerSource());
U32 gVirtualTime = 0;

// The minimum step: the time event is posted at most once per pass and only
// after 3 ms, which bounds the simulation to about 333 steps per second.
constexpr U32 MinTimeStep = 3;

// The platform's own generator, seeded from the global seed sequence at
// static initialisation like every default-constructed generator.
MRandomLCG gPlatformRandom;
} // namespace

void TimeManager::process()
{
   const U32 elapsed = gTimer.measure();
   if (elapsed < MinTimeStep) return;
   gTimer.commit();
   TimeEvent event;
   event.elapsedTime = elapsed;
   if (Game) Game->postEvent(event);
}

void Platform::setTimerSource(const TimerSource& source)
{
   gTimer = PlatformTimer(source);
}

U32 Platform::getRealMilliseconds()
{
   return gTimer.measure();
}

U32 Platform::getVirtualTime()
{
   return gVirtualTime;
}

void Platform::advanceTime(U32 ms)
{
   gVirtualTime += ms;
}

F32 Platform::randomUnit()
{
   return gPlatformRandom.nextUnit();
}

MRandomLCG& Platform::randomGenerator()
{
   return gPlatformRandom;
}

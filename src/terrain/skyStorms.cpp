// Sky: fog storms and real fog. The server's setters store the storm and
// mark it for sending; each client advances the storm in its render loop
// (simulation time, 32 ms ticks) and hands the changed fog volumes to its
// scene graph. A storm rises from the lowest volume upwards and falls from
// the highest downwards; an overshoot of one volume's end carries on into
// the next in the same frame.
#include "console/console.h"
#include "console/sim.h"
#include "terrain/sky.h"

#include <cmath>
#include <utility>

namespace
{
// The percentage a volume moves each tick to cover delta in the given
// ticks. A storm too short for that to be a number (a duration of almost
// nothing) covers it in one tick.
F32 stormSpeed(F32 delta, F32 ticks)
{
   const F32 speed = delta / ticks;
   if (std::isfinite(speed))
      return speed;
   return std::isfinite(delta) ? delta : 0.0f;
}
} // namespace

void Sky::setStormFog(F32 percentage, F32 duration)
{
   mFogStorm.time = duration;
   if (mFogStorm.endPercentage >= 0.0f)
   {
      mFogStorm.state = percentage < mFogStorm.endPercentage ? 2 : 1;
      mFogStorm.startPercentage = mFogStorm.endPercentage;
   }
   else
      mFogStorm.state = percentage < mFogStorm.startPercentage ? 2 : 1;
   mFogStorm.endPercentage = percentage;
   markDirty(StormFogMask);
}

void Sky::setRealFog(bool show, F32 max, F32 min, F32 speed)
{
   mRealFog = {show ? 1u : 0u, max, min, speed};
   markDirty(StormRealFogMask);
}

void Sky::setStormFogShow(bool show)
{
   mStormFogOn = show;
   markDirty(StormFogOnMask);
}

void Sky::setUpRealFog(const RealFog& fog)
{
   mRealFog = fog;
   if (!fog.show)
      return;
   const U32 n = mNumFogVolumes;
   for (U32 i = 0; i < n; ++i)
   {
      FogVolumeStorm& storm = mFogVolumeStorms[i];
      storm.endPercentage = fog.min;
      storm.upperBound = fog.max;
      storm.speed = -(fog.speed * F32((n - i) * (n - i)));
   }
   std::swap(mFogVolumeStorms[1].speed, mFogVolumeStorms[2].speed);
}

void Sky::takeOverFogStorm(F32 startPercentage, F32 duration, U32 state, U32 elapsed, F32 target)
{
   const U32 now = Sim::getCurrentTime();
   Con::printf("Server Storm Time: %u", elapsed);
   Con::printf("Get Current Time: %u", now);
   Con::printf("READ OFFSET: %f", F32(elapsed) / 32.0f);
   mStormFogOn = true;
   mFogStorm.startTime = now - elapsed;
   // The storm goes on from where the host's is: the first update catches
   // up the time it has run.
   mFogStorm.lastTime = mFogStorm.startTime;
   mFogStorm.timed = true;
   mFogStorm.startPercentage = startPercentage;
   mFogStorm.time = duration;
   mFogStorm.state = state;
   mFogStorm.endPercentage = target;
   const U32 n = mNumFogVolumes;
   if (!n)
      return;
   for (U32 i = 0; i < n; ++i)
   {
      FogVolumeStorm& storm = mFogVolumeStorms[i];
      if (storm.active)
      {
         mFogVolumes[i].percentage = startPercentage;
         storm.endPercentage = target;
      }
      else
         storm.endPercentage = mFogVolumes[i].percentage;
      storm.speed = stormSpeed(target - mFogVolumes[i].percentage, duration * 32.0f / F32(n));
      storm.state = state;
   }
   mFogStorm.current = state == 1 ? 0 : S32(n) - 1;
}

void Sky::startStormFog()
{
   const U32 n = mNumFogVolumes;
   if (mStormFogOn)
      for (U32 i = 0; i < n; ++i)
         mFogVolumes[i].percentage = mFogVolumeStorms[i].endPercentage;
   mStormFogOn = true;
   if (!n)
      return;
   const F32 target = mFogStorm.endPercentage;
   const F32 ticksPerVolume = mFogStorm.time * 32.0f / F32(n);
   const S32 only = mFogStorm.fogVolume;
   if (only >= 0 && only < S32(n))
   {
      FogVolumeStorm& storm = mFogVolumeStorms[only];
      const F32 percentage = mFogVolumes[only].percentage;
      storm.speed = stormSpeed(target - percentage, ticksPerVolume);
      storm.state = target < percentage ? 2 : 1;
      storm.endPercentage = target;
      mFogStorm.current = only;
      return;
   }
   U32 state = 1;
   for (U32 i = 0; i < n; ++i)
   {
      FogVolumeStorm& storm = mFogVolumeStorms[i];
      storm.speed = stormSpeed(target - mFogVolumes[i].percentage, ticksPerVolume);
      storm.state = target < storm.endPercentage ? 2 : 1;
      storm.endPercentage = storm.active ? target : mFogVolumes[i].percentage;
      state = storm.state;
   }
   mFogStorm.current = state == 1 ? 0 : S32(n) - 1;
}

void Sky::updateFog()
{
   const U32 n = mNumFogVolumes;
   if (!n || mFogStorm.current < 0 || mFogStorm.current >= S32(n))
      return;
   const U32 now = Sim::getCurrentTime();
   // Ticks since the last step; one when no step was timed yet. A storm may
   // begin at simulation time 0, so its time is told by a flag, not by 0.
   const F32 offset = mFogStorm.timed ? F32(now - mFogStorm.lastTime) / 32.0f : 1.0f;
   mFogStorm.lastTime = now;
   mFogStorm.timed = true;
   Con::printf("OFFSET: %f", offset);
   S32& current = mFogStorm.current;
   mFogVolumes[current].percentage += mFogVolumeStorms[current].speed * offset;
   for (;;)
   {
      FogVolume& volume = mFogVolumes[current];
      FogVolumeStorm& storm = mFogVolumeStorms[current];
      Con::printf("CURRENT: %d PERCENTAGE: %f TIME: %u", current, volume.percentage, now);
      F32 overshoot = 0.0f;
      if (storm.state == 1 && volume.percentage >= storm.endPercentage)
      {
         overshoot = volume.percentage - storm.endPercentage;
         volume.percentage = storm.endPercentage;
         storm.state = 0;
         if (current + 1 < S32(n))
            mFogVolumes[++current].percentage += overshoot;
         else
            finishFogStorm();
      }
      else if (storm.state == 2 && volume.percentage <= storm.endPercentage)
      {
         overshoot = storm.endPercentage - volume.percentage;
         volume.percentage = storm.endPercentage;
         storm.state = 0;
         if (current > 0)
            mFogVolumes[--current].percentage -= overshoot;
         else
            finishFogStorm();
      }
      if (overshoot == 0.0f || !mStormFogOn)
         break;
   }
   copyFogVolumesToScene();
}

void Sky::finishFogStorm()
{
   mFogStorm.lastTime = 0;
   mFogStorm.timed = false;
   mStormFogOn = false;
   Con::printf("FOG IS DONE");
}

void Sky::updateRealFog()
{
   for (U32 i = 0; i < mNumFogVolumes; ++i)
   {
      FogVolume& volume = mFogVolumes[i];
      FogVolumeStorm& storm = mFogVolumeStorms[i];
      volume.percentage += storm.speed;
      if ((storm.speed < 0.0f && volume.percentage <= storm.endPercentage) ||
          (storm.speed > 0.0f && volume.percentage >= storm.endPercentage))
      {
         volume.percentage = storm.endPercentage;
         std::swap(storm.endPercentage, storm.upperBound);
         storm.speed = -storm.speed;
      }
   }
   copyFogVolumesToScene();
}

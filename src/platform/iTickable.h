// ITickable: the fixed-rate step of objects that want one independent of the
// frame rate (action points, auras, unit rings, the sound manager, music).
//
// The dispatcher keeps every ITickable in construction order. Once per frame
// the client process list advances it by the frame's elapsed milliseconds:
// each ticking object then gets one tick() per 32 ms boundary crossed, an
// interpolate() with how far the current time lies before the next boundary
// (0 to just under 1), and every object gets advanceFrame() with the elapsed
// seconds. Objects join by being constructed and leave when destroyed.
// Main thread only.
#pragma once

#include "platform/types.h"

class ITickable
{
public:
   static constexpr U32 TickMs = 32;
   static constexpr F32 TickSec = 0.032f;

   ITickable();
   virtual ~ITickable();
   ITickable(const ITickable&) = delete;
   ITickable& operator=(const ITickable&) = delete;

   // Fraction of a tick by which the current time lies before the next tick.
   virtual void interpolate(F32 delta) = 0;
   // One 32 ms step.
   virtual void tick() = 0;
   // The frame's elapsed time in seconds.
   virtual void advanceFrame(F32 seconds) = 0;

   bool isTicking() const { return mTicking; }
   void setTicking(bool ticking) { mTicking = ticking; }

   // The per-frame entry: true when at least one tick was delivered.
   static bool advanceTime(U32 elapsedMs);
   // The sum of all advances, in milliseconds.
   static U32 getCurrentTime();

private:
   bool mTicking = false;
};

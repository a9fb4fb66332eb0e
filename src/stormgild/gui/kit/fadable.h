// Fadable: a tickable mix-in that turns a tick count into a fade value:
// 1 up to mFadeStart ticks, falling linearly to 0 at mFadeEnd, and 0 after
// (values under 0.01 count as 0). Each user decides what the value means:
// the tooltip draws with opacity 1 - mFade (it fades in), the fade manager
// with mFade (it fades out). A user restarts a fade with restartFade and
// switches ticking on while it runs.
#pragma once

#include "platform/iTickable.h"

namespace Thaumarchs
{
class Fadable : public ITickable
{
public:
   // mFade 1, the two ends, the count back to 0.
   void restartFade(S32 fadeStart, S32 fadeEnd);

   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   S32 mFadeStart = 0;
   S32 mFadeEnd = 0;
   S32 mTickCount = 0;
   F32 mFade = 1.0f;
};
} // namespace Thaumarchs

/*
 * Derives the fade value afresh from the tick count on each tick.
 */
#include "stormgild/gui/kit/fadable.h"

namespace Thaumarchs
{
void Fadable::restartFade(S32 fadeStart, S32 fadeEnd)
{
   mFade = 1.0f;
   mFadeStart = fadeStart;
   mFadeEnd = fadeEnd;
   mTickCount = 0;
}

void Fadable::tick()
{
   ++mTickCount;
   // With ends 10 and 20, tick 15 gives 1 - 5/10 = 0.5. Equal ends never reach the division.
   if (mTickCount >= mFadeEnd)
      mFade = 0.0f;
   else if (mTickCount <= mFadeStart)
      mFade = 1.0f;
   else
      mFade = 1.0f - F32(mTickCount - mFadeStart) / F32(mFadeEnd - mFadeStart);
   if (mFade < 0.01f)
      mFade = 0.0f;
}
} // namespace Thaumarchs

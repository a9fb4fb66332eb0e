/*
 * Steps the frame and counts finished passes until the animation stops.
 */
#include "stormgild/gui/kit/guiBitmapAnimationOnce.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiBitmapAnimationOnce);

void GuiBitmapAnimationOnce::stepFrame(S32 frameCount)
{
   if (mFinished)
      return;
   // With 4 pieces, frames 0, 1 and 2 show; the step to 3 wraps to 0.
   if (++mCurrentFrame < frameCount - 1)
      return;
   mCurrentFrame = 0;
   if (mLoops != -1 && --mLoops <= 0)
      mFinished = true;
}
} // namespace Thaumarchs

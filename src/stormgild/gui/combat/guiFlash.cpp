/*
 * Advances the animation from within drawing, at most one piece a draw, so a late frame skips no
 * piece and an undrawn flash stands still.
 */
#include "stormgild/gui/combat/guiFlash.h"

#include "platform/platformTimer.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFlash);

void GuiFlash::onRender(Point2I offset, const RectI& updateRect)
{
   if (mFinished)
      return;
   const U32 now = Platform::getTickCount();
   if (mLastFrameTime + U32(mFrameDelay) < now)
   {
      if (++mCurrentFrame >= frameCount())
      {
         mFinished = true;
         return;
      }
      mLastFrameTime = now;
   }
   drawFrame(offset);
   drawChildren(offset, updateRect);
}
} // namespace Thaumarchs

/*
 * Splits the profile's bitmap array on waking and shows one of its pieces at a time. Each draw
 * checks the clock, steps by at most one piece, then draws that piece with the children over it.
 * With no pieces only the children appear.
 */
#include "gui/controls/guiBitmapAnimation.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "platform/platformTimer.h"

IMPLEMENT_CONOBJECT(GuiBitmapAnimation);

void GuiBitmapAnimation::registerFields()
{
   Parent::registerFields();
   addField("animationFrameDelay", TypeS32, Offset(mFrameDelay, GuiBitmapAnimation));
   addField("boundsCorrect", TypeBool, Offset(mBoundsCorrect, GuiBitmapAnimation));
}

bool GuiBitmapAnimation::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   if (mProfile)
      mProfile->splitBitmapArray();
   return true;
}

S32 GuiBitmapAnimation::frameCount() const
{
   return mProfile ? S32(mProfile->mBitmapArrayRects.size()) : 0;
}

void GuiBitmapAnimation::stepFrame(S32 count)
{
   // With a count of 0 the frame stays 0.
   if (++mCurrentFrame >= count)
      mCurrentFrame = 0;
}

void GuiBitmapAnimation::onRender(Point2I offset, const RectI& updateRect)
{
   const U32 now = Platform::getTickCount();
   // Strict: with a delay of 300, a frame stepped at tick 1000 gives way at 1301, and a late draw
   // does not catch up.
   if (now > mLastFrameTime + U32(mFrameDelay))
   {
      stepFrame(frameCount());
      mLastFrameTime = Platform::getTickCount();
   }
   drawFrame(offset);
   drawChildren(offset, updateRect);
}

void GuiBitmapAnimation::drawFrame(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || mCurrentFrame < 0 || mCurrentFrame >= frameCount())
      return;
   const RectI destination(mBoundsCorrect ? offset : mBounds.point, mBounds.extent);
   device->drawBitmapSubRect(mProfile->mTextureHandle, destination,
                             mProfile->mBitmapArrayRects[U32(mCurrentFrame)]);
}

// GuiBitmapAnimation: cycles through the pieces of its profile's bitmap
// array, one every `animationFrameDelay` milliseconds of the platform's tick
// count. The frame moves on only while the control is drawn. With
// `boundsCorrect` it draws at its screen offset; without, at its position
// taken as a screen position (right only under a parent at the origin).
#pragma once

#include "gui/core/guiControl.h"

class GuiBitmapAnimation : public GuiControl
{
public:
   typedef GuiControl Parent;

   DECLARE_CONOBJECT(GuiBitmapAnimation);
   static void registerFields();

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   S32 currentFrame() const { return mCurrentFrame; }

protected:
   // One frame on, wrapping at the piece count (at or past it, so a profile
   // that lost pieces never leaves the frame beyond them).
   virtual void stepFrame(S32 frameCount);
   // The current piece stretched over the control.
   void drawFrame(const Point2I& offset);
   S32 frameCount() const;

   U32 mLastFrameTime = 0;
   S32 mFrameDelay = 300;
   S32 mCurrentFrame = 0;
   bool mBoundsCorrect = false;
};

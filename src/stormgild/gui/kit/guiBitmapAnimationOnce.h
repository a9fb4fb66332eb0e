// GuiBitmapAnimationOnce: a frame animation that plays its pieces `mLoops`
// times (-1: without end) and then stands on frame 0 with mFinished set, so
// that its owner (a pressable or cooldown button) can delete it. It wraps
// one frame earlier than the endless animation: the last piece is never
// shown.
#pragma once

#include "gui/controls/guiBitmapAnimation.h"

namespace Thaumarchs
{
class GuiBitmapAnimationOnce : public GuiBitmapAnimation
{
public:
   typedef GuiBitmapAnimation Parent;
   DECLARE_CONOBJECT(GuiBitmapAnimationOnce);

   bool mFinished = false;
   S32 mLoops = 1;

protected:
   void stepFrame(S32 frameCount) override;
};
} // namespace Thaumarchs

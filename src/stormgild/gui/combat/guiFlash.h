// GuiFlash: a bitmap animation that plays the pieces of its profile's
// bitmap array once, one every "animationFrameDelay" milliseconds of the
// platform's tick count, and then stays finished: it draws nothing more
// (not even its children) and its owner deletes it. The first draw already
// moves on to the second piece. Main thread only.
#pragma once

#include "gui/controls/guiBitmapAnimation.h"

namespace Thaumarchs
{
class GuiFlash : public GuiBitmapAnimation
{
public:
   typedef GuiBitmapAnimation Parent;
   DECLARE_CONOBJECT(GuiFlash);

   void onRender(Point2I offset, const RectI& updateRect) override;
   bool isFinished() const { return mFinished; }

private:
   bool mFinished = false;
};
} // namespace Thaumarchs

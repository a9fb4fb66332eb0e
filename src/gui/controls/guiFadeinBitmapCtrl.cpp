/*
 * Draws the picture through the parent and then covers it with a black rectangle whose alpha
 * follows the time since waking. onPreRender requests a redraw every frame; each onRender computes
 * the next alpha and at the end sets the done flag.
 */
#include "gui/controls/guiFadeinBitmapCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiChunkedBitmapCtrl.h"
#include "platform/platformTimer.h"

IMPLEMENT_CONOBJECT(GuiFadeinBitmapCtrl);

void GuiFadeinBitmapCtrl::registerFields()
{
   Parent::registerFields();
   addField("fadeinTime", TypeS32, Offset(mFadeinTime, GuiFadeinBitmapCtrl));
   addField("waitTime", TypeS32, Offset(mWaitTime, GuiFadeinBitmapCtrl));
   addField("fadeoutTime", TypeS32, Offset(mFadeoutTime, GuiFadeinBitmapCtrl));
   addField("done", TypeBool, Offset(mDone, GuiFadeinBitmapCtrl));
}

bool GuiFadeinBitmapCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   mWakeTime = Platform::getTickCount();
   return true;
}

void GuiFadeinBitmapCtrl::onPreRender()
{
   invalidate(); // redrawn every frame
}

void GuiFadeinBitmapCtrl::onMouseDown(const GuiEventInfo&)
{
   callScript("click");
}

bool GuiFadeinBitmapCtrl::onKeyDown(const GuiEventInfo&)
{
   callScript("click");
   return true;
}

// Times are taken as 64-bit so that negative or huge field values only
// shorten or lengthen a phase.
U8 GuiFadeinBitmapCtrl::overlayAlpha(U32 elapsed)
{
   const F64 e = F64(elapsed), fadeIn = F64(mFadeinTime), wait = F64(mWaitTime),
             fadeOut = F64(mFadeoutTime);
   // With 1000, 2000 and 1000 ms, 250 ms gives 191, 1000 to 2999 gives 0, 3500 gives 127. The
   // strict comparisons keep a zero time from ever being a divisor.
   if (e < fadeIn)
      return U8(S32(255.0 - e / fadeIn * 255.0));
   if (e < fadeIn + wait)
      return 0;
   if (e < fadeIn + wait + fadeOut)
      return U8(S32((e - fadeIn - wait) * 255.0 / fadeOut));
   mDone = true;
   // Without a fade-out the picture stays visible instead of turning black.
   return mFadeoutTime != 0 ? 255 : 0;
}

void GuiFadeinBitmapCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   setLinearBitmapFiltering();
   SimObjectPtr<GuiFadeinBitmapCtrl> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   // Unsigned subtraction stays right when the tick counter wraps.
   const U8 alpha = overlayAlpha(Platform::getTickCount() - mWakeTime);
   if (GFXDevice* device = GFXDevice::getActive())
      device->drawRectFill(offset, offset + mBounds.extent, ColorI(0, 0, 0, alpha));
}

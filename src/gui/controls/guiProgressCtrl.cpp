/*
 * Keeps a fraction between 0 and 1 and paints that share of the control's width. The fraction
 * arrives as text, from a script's set call or from the bound variable polled before each frame,
 * and both paths use the same clamp, so drawing needs no range checks.
 */
#include "gui/controls/guiProgressCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_CONOBJECT(GuiProgressCtrl);
IMPLEMENT_CONOBJECT(GuiAviBitmapCtrl);

namespace
{
F32 clampProgress(F32 value)
{
   // NaN is tested first, because it fails both comparisons and would come out unchanged.
   return std::isnan(value) ? 0.0f : value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

U8 scaleChannel(U8 channel)
{
   return U8(std::lround(F32(channel) * 0.75f));
}
} // namespace

const char* GuiProgressCtrl::getScriptValue()
{
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%g", mProgress);
   return text;
}

void GuiProgressCtrl::setScriptValue(const char* value)
{
   mProgress = clampProgress(value ? strToFloat(value) : 0.0f);
   invalidate();
}

void GuiProgressCtrl::onPreRender()
{
   const char* value = readVariable();
   if (!value)
      return;
   // Clamping before the comparison means a variable stuck at 1.5 matches the stored 1 and causes
   // no redraw every frame.
   const F32 progress = clampProgress(strToFloat(value));
   if (progress == mProgress)
      return;
   mProgress = progress;
   invalidate();
}

void GuiProgressCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile)
   {
      // Truncates: 200 pixels at 0.333 fill 66, and less than one whole pixel draws nothing.
      const S32 width = S32(F32(mBounds.extent.x) * mProgress);
      if (width > 0)
         device->fillRectI(RectI(offset, Point2I(width, mBounds.extent.y)), mProfile->mFillColor);
      if (mProfile->mBorder)
      {
         const Point2I lowerRight = offset + mBounds.extent - Point2I(1, 1);
         device->drawRectOutline(offset, lowerRight, mProfile->mBorderColor);
         const ColorI& border = mProfile->mBorderColor;
         const ColorI inner(scaleChannel(border.red), scaleChannel(border.green),
                            scaleChannel(border.blue), 255);
         device->drawRectOutline(offset + Point2I(1, 1), lowerRight - Point2I(1, 1), inner);
      }
   }
   drawChildren(offset, updateRect);
}

void GuiAviBitmapCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("done", TypeBool, Offset(mDone, GuiAviBitmapCtrl));
   endGroup("Misc");
}

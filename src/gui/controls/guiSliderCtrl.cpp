// GuiSliderCtrl: the value and its thumb, the mouse and the drawing.
#include "gui/controls/guiSliderCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "math/mathTypes.h"
#include "platform/event.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>

// Converts between a mouse position, a number in mRange and a thumb rectangle. A press or drag
// goes through valueAt, a drag with Shift also through snapToTick, and both end in setValue, which
// stores the number, places mThumb and tells the scripts. Drawing takes mThumb and mValue as the
// last setValue left them. The thumb's height in a horizontal slider depends on mDisplayValue, so
// onWake settles that flag before it calls setValue.
IMPLEMENT_CONOBJECT(GuiSliderCtrl);

namespace
{
const ColorI kSliderLineColor(0, 0, 0, 255);
} // namespace

GuiSliderCtrl::GuiSliderCtrl()
{
   mActive = true;
}

void GuiSliderCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Slider");
   // These fields are bound to the members themselves, not to setValue. Clamping to the range and
   // placing the thumb wait for the next setValue, which waking brings about.
   addField("range", TypePoint2F, Offset(mRange, GuiSliderCtrl));
   addField("ticks", TypeS32, Offset(mTicks, GuiSliderCtrl));
   addField("value", TypeF32, Offset(mValue, GuiSliderCtrl));
   endGroup("Slider");
}

// --- the value ---------------------------------------------------------------------------------

void GuiSliderCtrl::setValue(F32 value, bool quiet)
{
   mValue = clampToRange(value, mRange);
   const S32 width = mBounds.extent.x, height = mBounds.extent.y;
   // The travel of the thumb's centre, measured from mShiftPoint. With the default sizes and a
   // width of 100 it is 100 - (10 + 6) / 2 = 92; at the top of the range the thumb starts at 92 -
   // 3 + 5 = 94 and its 6 pixels end at the control's right edge.
   const S32 length = width - (mShiftExtent + mThumbSize.x) / 2;
   // Equal ends leave nothing to divide: the thumb sits at the start.
   const F32 span = mRange.y - mRange.x;
   const F32 t = span != 0.0f ? (mValue - mRange.x) / span : 0.0f;
   if (isVertical())
      mThumb.set(length / 2 - mThumbSize.y / 2, S32(t * F32(height)) - mThumbSize.x / 2,
                 mThumbSize.y, mThumbSize.x);
   else
      mThumb.set(S32(t * F32(length)) - mThumbSize.x / 2,
                 (mDisplayValue ? mThumbSize.y / 2 : height / 2) - mThumbSize.y / 2,
                 mThumbSize.x, mThumbSize.y);
   writeFloatVariable(mValue);
   invalidate();
   // The script runs last, after the variable is written, so it reads the new value there and no
   // member is touched once it may have deleted the slider.
   if (!quiet && isSet(mAltConsoleCommand))
      Con::evaluate(mAltConsoleCommand, false);
}

void GuiSliderCtrl::setScriptValue(const char* value)
{
   setValue(value ? strToFloat(value) : 0.0f, false);
}

bool GuiSliderCtrl::onWake()
{
   SimObjectPtr<GuiSliderCtrl> self = this; // the onWake script may delete it
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   const GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   const S32 fontHeight = font ? S32(font->getHeight()) : 0;
   // A font 14 high and the 14 pixel thumb need a height of 24. The 4 pixels taken off let the
   // text sit tight under the thumb.
   mDisplayValue = mBounds.extent.y >= fontHeight + mThumbSize.y - 4;
   // Quiet, so that waking places the thumb without running AltCommand.
   setValue(clampToRange(readFloatVariable(), mRange), true);
   return true;
}

// --- the mouse -----------------------------------------------------------------------------------

F32 GuiSliderCtrl::valueAt(const Point2I& screenPoint) const
{
   const Point2I local = globalToLocalCoord(screenPoint);
   const F32 f = isVertical()
                    ? F32(local.y) / F32(mBounds.extent.y)
                    : F32(local.x - mShiftPoint) / F32(mBounds.extent.x - mShiftExtent);
   return mRange.x + f * (mRange.y - mRange.x);
}

F32 GuiSliderCtrl::snapToTick(F32 value) const
{
   const F32 step = (mRange.y - mRange.x) / F32(mTicks + 1);
   if (step == 0.0f)
      return mRange.x;
   // Adding 0.5 before the cut to an integer rounds to the nearest tick; this relies on the value
   // being clamped already, so that the quotient is not negative. In a range of 0 to 1 with 4
   // ticks the step is 0.2, and 0.47 gives 2.35 + 0.5, cut to 2, hence 0.4.
   return mRange.x + step * F32(S32((value - mRange.x) / step + 0.5f));
}

void GuiSliderCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (!takesMouse())
      return;
   captureMouse();
   setFirstResponder();
   setValue(valueAt(event.mousePoint), false);
}

void GuiSliderCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (!takesMouse())
      return;
   // Clamped before snapping, since a pointer outside the track gives a value outside the range.
   F32 value = clampToRange(valueAt(event.mousePoint), mRange);
   if ((event.modifier & SI_SHIFT) && mTicks > 2)
      value = snapToTick(value);
   setValue(value, false);
}

void GuiSliderCtrl::onMouseUp(const GuiEventInfo&)
{
   if (!takesMouse())
      return;
   // The capture ends before Command runs, and also when there is no Command.
   releaseMouse();
   if (!isSet(mConsoleCommand))
      return;
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(mConsoleCommand, false);
}

// --- drawing -------------------------------------------------------------------------------------

// The track line and its ticks: the ends and mTicks between them.
void GuiSliderCtrl::renderTrack(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   const F32 trackX = F32(offset.x + mShiftPoint);
   const F32 oy = F32(offset.y);
   const S32 length = mBounds.extent.x - mShiftExtent;
   const S32 gaps = mTicks + 1; // a negative count draws no ticks
   const F32 reach = F32(mShiftPoint);
   if (isVertical())
   {
      const F32 x = trackX + F32(length / 2);
      device->drawLine(x, oy, x, oy + F32(mBounds.extent.y), kSliderLineColor);
      for (S32 i = 0; gaps > 0 && i <= gaps; ++i)
      {
         const F32 y = oy + F32(S32(F32(mBounds.extent.y - 1) / F32(gaps) * F32(i)));
         device->drawLine(x - reach, y, x + reach, y, kSliderLineColor);
      }
      return;
   }
   const F32 y = oy + F32(mDisplayValue ? mThumbSize.y / 2 : mBounds.extent.y / 2);
   device->drawLine(trackX, y, trackX + F32(length), y, kSliderLineColor);
   // Ten ticks make 11 gaps and 12 lines, both ends included.
   for (S32 i = 0; gaps > 0 && i <= gaps; ++i)
   {
      const F32 x = trackX + F32(S32(F32(length - 1) / F32(gaps) * F32(i)));
      device->drawLine(x, y - reach, x, y + reach, kSliderLineColor);
   }
}

// The value under the thumb, kept within the control's width.
void GuiSliderCtrl::renderValueText(const Point2I& offset)
{
   GFont* font = mProfile->mFont.getObject();
   if (!font)
      return;
   char text[32];
   std::snprintf(text, sizeof(text), "%0.3f", double(mValue));
   const S32 textWidth = S32(font->getStrWidth(text));
   const S32 thumbCentre = offset.x + mShiftPoint + mThumb.point.x + mThumb.extent.x / 2;
   // The outer max wins when the text is wider than the control, so such a text starts at the left
   // edge and runs over on the right.
   const S32 x = std::max(offset.x, std::min(thumbCentre - textWidth / 2,
                                             offset.x + mBounds.extent.x - textWidth));
   const S32 y = offset.y + mThumb.point.y + mThumb.extent.y - 2;
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = mProfile->mFontColor;
   device->drawText(font, Point2I(x, y), text, mProfile->mFontColors);
}

void GuiSliderCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice::getActive() && mProfile)
   {
      if (isVertical())
         mDisplayValue = false; // a vertical slider never prints its value
      renderTrack(offset);
      drawRaisedBox(RectI(offset.x + mShiftPoint + mThumb.point.x, offset.y + mThumb.point.y,
                          mThumb.extent.x, mThumb.extent.y),
                    mProfile);
      if (mDisplayValue)
         renderValueText(offset);
   }
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiSliderCtrl, getValue, F32, 2, 2, "()")
{
   return object->getValue();
}

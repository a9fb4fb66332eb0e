// GuiTextEditSliderCtrl: the value and its text, the arrows and the drag,
// the repeat counted once a frame, and the drawing.
#include "gui/controls/guiTextEditSliderCtrl.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiTextEditSliderCtrl);

namespace
{
// A held arrow repeats from this much simulation time on, and goes faster
// after every further period.
constexpr U32 RepeatPeriodMs = 750;
constexpr F32 ArrowRepeatRate = 0.15f;
// How far from the control a drag reaches full speed.
constexpr S32 FullSpeedDistance = 100;

// Skips one conversion's flags, width and precision (no '*', no '$').
const char* skipConversionOptions(const char* at)
{
   while (*at && std::strchr("-+ #0'", *at))
      ++at;
   while (std::isdigit(U8(*at)))
      ++at;
   if (*at == '.')
      for (++at; std::isdigit(U8(*at));)
         ++at;
   if (*at == 'l')
      ++at; // "%lf" is "%f"
   return at;
}

// The arrows as one list of two black triangles.
void drawSpinTriangles(GFXDevice& device, const Point2F (&corners)[6])
{
   device.setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(&device, 6, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   auto* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (!verts)
      return;
   for (U32 i = 0; i < 6; ++i)
   {
      verts[i].point.set(corners[i].x, corners[i].y, 0.0f);
      verts[i].color = GFXVertexColor(ColorI(0, 0, 0, 255));
   }
   buffer.unlock();
   device.setupGenericShaders(0);
   device.setCurrentVertexBuffer(buffer.get());
   device.drawPrimitive(GFXTriangleList, 0, 2);
}
} // namespace

GuiTextEditSliderCtrl::GuiTextEditSliderCtrl() : mFormat(StringTable::insert("%3.2f")) {}

void GuiTextEditSliderCtrl::registerFields()
{
   Parent::registerFields();
   addField("format", TypeString, Offset(mFormat, GuiTextEditSliderCtrl));
   addField("range", TypePoint2F, Offset(mRange, GuiTextEditSliderCtrl));
   addField("increment", TypeF32, Offset(mIncrement, GuiTextEditSliderCtrl));
}

// --- the value and its text ----------------------------------------------------------------------

bool GuiTextEditSliderCtrl::isSingleFloatFormat(const char* format)
{
   if (!format)
      return false;
   S32 conversions = 0;
   for (const char* at = std::strchr(format, '%'); at; at = std::strchr(at, '%'))
   {
      if (at[1] == '%')
      {
         at += 2;
         continue;
      }
      at = skipConversionOptions(at + 1);
      if (!*at || !std::strchr("fFeEgGaA", *at))
         return false;
      ++conversions;
      ++at;
   }
   return conversions == 1;
}

// The text is printed whole into a line of the edit's size, whatever width
// the format asks for; a format that would read another argument than the
// one number prints as "%g".
void GuiTextEditSliderCtrl::showValue()
{
   const char* format = isSingleFloatFormat(mFormat) ? mFormat : "%g";
   char text[LineSize];
   std::snprintf(text, sizeof(text), format, double(mValue));
   Parent::setText(text);
}

void GuiTextEditSliderCtrl::setText(const char* text)
{
   mValue = GuiSliderCtrl::clampToRange(text ? strToFloat(text) : 0.0f, mRange);
   showValue();
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiTextEditSliderCtrl::setRepeatRate(F32 rate)
{
   mRepeatRate = std::clamp(rate, -1.0f, 1.0f);
}

void GuiTextEditSliderCtrl::onMouseDown(const GuiEventInfo& event)
{
   char text[LineSize];
   getText(text);
   mValue = strToFloat(text);
   mPressTime = Sim::getCurrentTime();
   if (!getParent())
      return;
   const Point2I screen = localToGlobalCoord(Point2I(0, 0));
   const Point2I& extent = mBounds.extent;
   if (event.mousePoint.x <= screen.x + extent.x - ArrowWidth)
   {
      Parent::onMouseDown(event);
      return;
   }
   const bool down = event.mousePoint.y > screen.y + extent.y / 2;
   mSpinMode = down ? SpinDown : SpinUp;
   mValue += down ? -mIncrement : mIncrement;
   mRepeatRate = down ? -ArrowRepeatRate : ArrowRepeatRate;
   mValue = GuiSliderCtrl::clampToRange(mValue, mRange);
   showValue();
   captureMouse();
}

// Above the control the rate grows from 0 at its top edge to 1 a hundred
// pixels up (or at the screen's top when that is nearer); below it falls
// the same way to -1. Over the control the drag selects text.
void GuiTextEditSliderCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (mSpinMode == SpinUp || mSpinMode == SpinDown)
      return;
   mSpinMode = SpinDrag;
   if (!getParent())
      return;
   const S32 top = localToGlobalCoord(Point2I(0, 0)).y;
   const S32 height = mBounds.extent.y;
   const S32 y = event.mousePoint.y;
   if (y < top)
   {
      const S32 reach = std::min(top, FullSpeedDistance);
      setRepeatRate(top <= 0 ? 1.0f : 1.0f - F32(y - (top - reach)) / F32(reach));
   }
   else if (y <= top + height)
   {
      mSpinMode = SpinIdle;
      Parent::onMouseDragged(event);
   }
   else
   {
      const GuiCanvas* canvas = findCanvas();
      const S32 below = (canvas ? canvas->getExtent().y : 0) - height - top;
      const S32 reach = std::min(below, FullSpeedDistance);
      setRepeatRate(below > 0 ? -F32(y - height - top) / F32(reach) : -1.0f);
   }
}

void GuiTextEditSliderCtrl::onMouseUp(const GuiEventInfo& event)
{
   mRepeatRate = 0.0f;
   releaseMouse();
   Parent::onMouseUp(event);
   if (!cursorInControl() && isSet(mConsoleCommand))
   {
      SimObjectPtr<GuiTextEditSliderCtrl> self = this; // the command may delete it
      Con::evaluate(mConsoleCommand, false);
      if (!self)
         return;
   }
   mSpinMode = SpinIdle;
}

// --- the repeat and the drawing ------------------------------------------------------------------

void GuiTextEditSliderCtrl::repeatStep()
{
   const U32 elapsed = Sim::getCurrentTime() - mPressTime;
   if (mSpinMode == SpinIdle || (elapsed <= RepeatPeriodMs && mSpinMode != SpinDrag))
      return;
   if (mSpinMode != SpinDrag)
   {
      const U32 periods = elapsed / RepeatPeriodMs;
      if (periods > 0)
         setRepeatRate((mSpinMode == SpinUp ? ArrowRepeatRate : -ArrowRepeatRate) * F32(periods));
   }
   mRepeatAccum += mRepeatRate;
   if (mRepeatAccum < 1.0f && mRepeatAccum > -1.0f)
      return;
   const bool up = mRepeatRate > 0.0f;
   mValue += up ? mIncrement : -mIncrement;
   mRepeatAccum += up ? -1.0f : 1.0f;
   mValue = GuiSliderCtrl::clampToRange(mValue, mRange);
   showValue();
}

// A box behind the arrows split across the middle, and the two arrows; the
// held one a pixel larger.
void GuiTextEditSliderCtrl::renderArrows(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   const S32 y = offset.y, h = mBounds.extent.y;
   const S32 right = offset.x + mBounds.extent.x, left = right - ArrowWidth;
   const S32 middle = y + h / 2;
   device->drawRectFill(Point2I(left + 1, y + 1), Point2I(left + 13, y + h - 1),
                        mProfile->mFillColor);
   device->drawLine(F32(left), F32(y), F32(left), F32(y + h), mProfile->mFontColor);
   device->drawLine(F32(left), F32(middle), F32(right), F32(middle), mProfile->mFontColor);

   const S32 up = mSpinMode == SpinUp ? 1 : 0;
   const S32 down = mSpinMode == SpinDown ? 1 : 0;
   const F32 tip = F32(left + 7);
   const Point2F corners[6] = {
      {tip, F32(y + 2 - up)},
      {F32(right - 3), F32(middle - 1 - up)},
      {F32(right - 11), F32(middle - 1 - up)},
      {tip, F32(y + h - 2 + down)},
      {F32(right - 3), F32(middle + 2 + down)},
      {F32(right - 11), F32(middle + 2 + down)},
   };
   drawSpinTriangles(*device, corners);
}

void GuiTextEditSliderCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   repeatStep();
   Parent::onRender(offset, updateRect);
   if (GFXDevice::getActive() && mProfile)
      renderArrows(offset);
}

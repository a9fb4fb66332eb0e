/*
 * Edits a response curve given by evenly spaced control points, each normally between 0 and 1, and
 * draws it as a smooth line with a draggable square per point. Filter holds the values and
 * interpolates between them; the control shares that one array between mouse input, drawing and
 * the script methods. The wanted point count is a separate field, so it is compared with the array
 * on waking and before each render, and a mismatch resets the curve to a straight ramp. A press
 * picks the nearest point, drags move it vertically, and the release runs the console command.
 */
#include "gui/editor/guiFilterCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

IMPLEMENT_CONOBJECT(GuiFilterCtrl);

// --- the curve ---------------------------------------------------------------------------------

void Filter::set(S32 argc, const char** argv)
{
   // Replaces the old points. Values are stored as given, even outside 0..1; getValue clamps what
   // it returns.
   clear();
   if (argc == 1)
   {
      // One list: the pieces between blanks (runs of blanks separate once).
      const std::string list = argv[0] ? argv[0] : "";
      size_t start = 0;
      while ((start = list.find_first_not_of(' ', start)) != std::string::npos)
      {
         // find gives npos for the last piece, so min cuts it at the end of the list. With "0
         // 0.5" the pieces are 0..1 and 3..6.
         const size_t end = std::min(list.find(' ', start), list.size());
         push_back(strToFloat(list.substr(start, end - start).c_str()));
         start = end;
      }
      return;
   }
   for (S32 i = 0; i < argc; ++i)
      push_back(strToFloat(argv[i] ? argv[i] : ""));
}

namespace
{
F32 clampUnit(F32 value)
{
   // std::clamp would hand a NaN straight back, so it is turned into 0 first.
   return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

F32 Filter::getValue(F32 t) const
{
   const U32 count = size();
   if (count < 2)
      return 0.0f;
   t = clampUnit(t);
   // At the far end there is no segment after the last point; the curve's
   // limit there is the last value.
   if (t >= 1.0f)
      return clampUnit(last());
   // Splits t into a segment i and a fraction f within it: with 5 points, t = 0.6 gives s = 2.4,
   // so i = 2 and f = 0.4.
   const F32 s = t * F32(count - 1);
   const U32 i = U32(std::floor(s));
   const F32 f = s - F32(i);
   const F32 p1 = (*this)[i], p2 = (*this)[i + 1];
   // The end segments lack an outer neighbour, so one is made by extending the segment in a
   // straight line. Two points 0 and 1 get neighbours -1 and 2, which makes the curve exactly
   // linear.
   const F32 p0 = i == 0 ? 2.0f * p1 - p2 : (*this)[i - 1];
   const F32 p3 = i + 1 == count - 1 ? 2.0f * p2 - p1 : (*this)[i + 2];
   // Catmull-Rom cubic: it yields p1 at f = 0 and p2 at f = 1, so the curve passes through the
   // control points. It can overshoot between them, hence the clamp below.
   const F32 value = 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f * f +
                             (3.0f * p1 - 3.0f * p2 + p3 - p0) * f * f * f);
   return clampUnit(value);
}

void Filter::setIdentity()
{
   const U32 count = size();
   // Five points become 0, 0.25, 0.5, 0.75, 1. A lone point becomes 0, avoiding a division by
   // zero.
   for (U32 k = 0; k < count; ++k)
      (*this)[k] = count < 2 ? 0.0f : F32(k) / F32(count - 1);
}

// --- the control -------------------------------------------------------------------------------

GuiFilterCtrl::GuiFilterCtrl()
{
   mFilter.setSize(U32(mControlPoints));
   mFilter.setIdentity();
}

void GuiFilterCtrl::registerFields()
{
   Parent::registerFields();
   addField("controlPoints", TypeS32, Offset(mControlPoints, GuiFilterCtrl));
   addField("filter", TypeF32Vector, Offset(mFilter, GuiFilterCtrl));
}

void GuiFilterCtrl::setFilterValues(S32 argc, const char** argv)
{
   mFilter.set(argc, argv);
   // Keeps the count equal to the array; otherwise matchControlPoints would replace these values
   // with the ramp before the next render.
   mControlPoints = S32(mFilter.size());
   mCurKnot = std::min(mCurKnot, std::max(mControlPoints - 1, 0));
   invalidate();
}

void GuiFilterCtrl::identity()
{
   mFilter.setIdentity();
   invalidate();
}

// Returns true when the curve was reset, which discards its earlier values.
bool GuiFilterCtrl::matchControlPoints()
{
   if (mControlPoints == S32(mFilter.size()))
      return false;
   // The ramp and the spacing of the points need two of them at least.
   mControlPoints = std::clamp(mControlPoints, 2, 1024);
   mFilter.setSize(U32(mControlPoints));
   mFilter.setIdentity();
   mCurKnot = std::min(mCurKnot, mControlPoints - 1);
   return true;
}

bool GuiFilterCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   matchControlPoints();
   return true;
}

void GuiFilterCtrl::onPreRender()
{
   Parent::onPreRender();
   if (matchControlPoints())
      invalidate();
}

F32 GuiFilterCtrl::step() const
{
   const U32 n = mFilter.size();
   return n < 2 ? 0.0f : F32(mBounds.extent.x - 4) / F32(n - 1);
}

// --- input -------------------------------------------------------------------------------------

void GuiFilterCtrl::dragTo(const Point2I& local)
{
   if (mFilter.empty() || mBounds.extent.y <= 0)
      return;
   const F32 h = F32(mBounds.extent.y);
   // The top edge is 1 and the bottom 0: at height 100, y = 25 gives 0.75. Drags beyond the
   // control stop at these limits.
   mFilter[U32(mCurKnot)] = 1.0f - std::min(h, std::max(F32(local.y), 0.0f)) / h;
   invalidate();
}

void GuiFilterCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiFilterCtrl> self = this;
   captureMouse();
   setFirstResponder(); // tells the old focus, whose script may delete this control
   if (!self)
      return;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   const F32 spacing = step();
   const S32 last = S32(mFilter.size()) - 1;
   // Adding half a spacing before truncating rounds to the nearest point: with spacing 25, x = 40
   // gives 52.5 / 25 = 2.1, so point 2.
   const S32 nearest = spacing > 0.0f ? S32(std::trunc((spacing / 2.0f + F32(local.x)) / spacing)) : 0;
   mCurKnot = std::clamp(nearest, 0, std::max(last, 0));
   dragTo(local);
}

void GuiFilterCtrl::onMouseDragged(const GuiEventInfo& event)
{
   SimObjectPtr<GuiFilterCtrl> self = this;
   captureMouse();
   setFirstResponder();
   if (self)
      dragTo(globalToLocalCoord(event.mousePoint));
}

void GuiFilterCtrl::onMouseUp(const GuiEventInfo&)
{
   releaseMouse();
   if (!isSet(mConsoleCommand))
      return;
   // Set before the command runs, so that its script can find this control.
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(mConsoleCommand, false);
}

// --- drawing -----------------------------------------------------------------------------------

void GuiFilterCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   const S32 w = mBounds.extent.x, h = mBounds.extent.y;
   if (device && w > 4 && h > 4)
   {
      device->fillRectI(RectI(offset, mBounds.extent), ColorI(255, 255, 255, 255));
      device->drawRectOutlineI(RectI(offset, mBounds.extent), ColorI(0, 0, 0, 255));
      device->setTexture(0, nullptr);
      const F32 x0 = F32(offset.x + 2), y0 = F32(offset.y + 2);
      GFX::primBegin(GFXLineList, 2);
      GFX::primColorF(ColorF(0.9f, 0.9f, 0.9f, 1.0f));
      GFX::primVertex2f(x0, y0 + F32(h - 4));
      GFX::primVertex2f(x0 + F32(w - 4), y0);
      GFX::primEnd();
      // The curve, one vertex per column.
      GFX::primBegin(GFXLineStrip, U32(w - 4));
      GFX::primColorF(ColorF(0.4f, 0.4f, 0.4f, 1.0f));
      for (S32 i = 0; i < w - 4; ++i)
      {
         const F32 value = mFilter.getValue(F32(i) / F32(w - 4));
         // Screen y grows downwards, so a value of 1 lands on y0 and 0 on y0 + h - 4.
         GFX::primVertex2f(x0 + F32(i), y0 + std::trunc((1.0f - value) * F32(h - 4)));
      }
      GFX::primEnd();
      // Each control point as a 5 x 5 square centred on the curve.
      const F32 spacing = step();
      for (U32 k = 0; k < mFilter.size(); ++k)
      {
         // The two-pixel inset is left out here, which puts the middle of the five-pixel square on
         // the curve's own x.
         const S32 x = offset.x + S32(std::trunc(spacing * F32(k)));
         const S32 y = offset.y + S32(std::trunc(F32(h - 4) - F32(h - 4) * mFilter[k]));
         device->fillRectI(RectI(x, y, 5, 5), ColorI(255, 0, 0, 255));
      }
   }
   drawChildren(offset, updateRect);
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(GuiFilterCtrl, getValue, const char*, 2, 2, "")
{
   // As long as the values need: eight characters for each value in 0..1.
   std::string text;
   char piece[64];
   for (const F32 value : object->getFilter())
   {
      std::snprintf(piece, sizeof(piece), "%1.5f ", double(value));
      text += piece;
   }
   // One extra byte holds the terminator. The blank after the last value is harmless when the text
   // goes back through setValue, since set skips blanks.
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}

ConsoleMethod(GuiFilterCtrl, setValue, void, 3, 20, "")
{
   // Skips the method name and the object, leaving either one list or up to 18 separate values.
   object->setFilterValues(argc - 2, argv + 2);
}

ConsoleMethod(GuiFilterCtrl, identity, void, 2, 2, "")
{
   object->identity();
}

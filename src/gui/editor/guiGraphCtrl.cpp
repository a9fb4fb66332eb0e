/*
 * Keeps the sample rows, scales and styles of the plots and draws them. Scripts push values
 * through addDatum, or name a variable that onRender reads just before it draws the plot; both
 * ways end in addDatum, which trims the row and raises the plot's maximum. renderPlot then turns
 * samples into pixel columns, newest at the left, scaled by that maximum. Because sampling happens
 * in onRender, a chart that isn't drawn takes no automatic samples.
 */
#include "gui/editor/guiGraphCtrl.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiGraphCtrl);

namespace
{
constexpr ColorF DefaultPlotColors[GuiGraphCtrl::MaxPlots] = {
   {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}};
} // namespace

GuiGraphCtrl::GuiGraphCtrl()
{
   for (S32 i = 0; i < MaxPlots; ++i)
   {
      mPlots[i].color = DefaultPlotColors[i];
      // Rows start full of zeros, so getDatum accepts samples 0 to 199 from the beginning.
      mPlots[i].data.setSize(MaxSamples);
      std::fill(mPlots[i].data.begin(), mPlots[i].data.end(), 0.0f);
   }
}

bool GuiGraphCtrl::validPlot(S32 plot)
{
   if (plot >= 0 && plot < MaxPlots)
      return true;
   Con::errorf("Invalid plotID.");
   return false;
}

// --- samples -----------------------------------------------------------------------------------

void GuiGraphCtrl::addDatum(S32 plot, F32 value)
{
   if (!validPlot(plot))
      return;
   PlotInfo& info = mPlots[plot];
   // The newest sample sits at index 0 and the others move up by one; with 200 held, the push
   // makes 201 and the loop drops the oldest.
   info.data.push_front(value);
   while (info.data.size() > MaxSamples)
      info.data.pop_back();
   if (value > info.max)
      info.max = value;
}

F32 GuiGraphCtrl::getDatum(S32 plot, S32 sample) const
{
   if (!validPlot(plot))
      return -1.0f;
   if (sample < 0 || sample >= S32(mPlots[plot].data.size()))
   {
      Con::errorf("Invalid sample.");
      return -1.0f;
   }
   return mPlots[plot].data[U32(sample)];
}

void GuiGraphCtrl::addAutoPlot(S32 plot, const char* variable, S32 interval)
{
   if (!validPlot(plot))
      return;
   mPlots[plot].autoPlot = StringTable::insert(variable);
   // A negative interval counts as 0, which allows a sample whenever the simulation clock has
   // moved on.
   mPlots[plot].autoPlotDelta = U32(std::max(interval, 0));
   // The variable starts from zero, so the first sample doesn't pick up an older value.
   Con::setVariable(variable, "0");
}

void GuiGraphCtrl::removeAutoPlot(S32 plot)
{
   // The link to the variable goes, but the samples taken so far stay and are still drawn.
   if (validPlot(plot))
      mPlots[plot].autoPlot = nullptr;
}

void GuiGraphCtrl::setGraphType(S32 plot, const char* typeName)
{
   if (!validPlot(plot))
      return;
   static const struct
   {
      const char* name;
      GraphType type;
   } names[] = {{"Bar", Bar}, {"Filled", Filled}, {"Point", Point}, {"Polyline", Polyline}};
   // Case is ignored, and a name that isn't in the table leaves the plot's type as it was.
   for (const auto& entry : names)
      if (strcasecmp(typeName, entry.name) == 0)
         mPlots[plot].type = entry.type;
}

void GuiGraphCtrl::matchScale(S32 count, const S32* plots)
{
   F32 largest = 0.0f;
   // The checks and the search come first, so a bad plot number returns before a maximum has
   // changed. Maxima of 2, 5 and 3 all become 5.
   for (S32 i = 0; i < count; ++i)
   {
      if (!validPlot(plots[i]))
         return;
      largest = std::max(largest, mPlots[plots[i]].max);
   }
   for (S32 i = 0; i < count; ++i)
      mPlots[plots[i]].max = largest;
}

void GuiGraphCtrl::sampleAutoPlot(PlotInfo& plot)
{
   if (!plot.autoPlot)
      return;
   const U32 now = U32(Sim::getCurrentTime());
   // The elapsed time must exceed the interval: with an interval of 100 and the last sample at
   // 1000, a draw at 1100 takes none and one at 1101 does. Unsigned subtraction keeps this right
   // when the clock wraps.
   if (now - plot.autoPlotLastDisplay <= plot.autoPlotDelta)
      return;
   plot.autoPlotLastDisplay = now;
   const char* value = Con::getVariable(plot.autoPlot);
   // The pointer difference yields the plot's number, so the argument must be an element of mPlots
   // itself and not a copy.
   addDatum(S32(&plot - mPlots), value ? strToFloat(value) : 0.0f);
   // Resetting after each reading means that a script which adds to the variable gets its total
   // per interval plotted.
   Con::setVariable(plot.autoPlot, "0");
}

// --- drawing -----------------------------------------------------------------------------------

bool GuiGraphCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   setActive(true);
   return true;
}

namespace
{
// A filled quad between two columns, from the top corners down to the bottom row.
void drawQuad(F32 left, F32 topLeft, F32 right, F32 topRight, F32 bottom)
{
   // The two triangles share the middle two vertices, so the order has to alternate between left
   // and right.
   GFX::primBegin(GFXTriangleStrip, 4);
   GFX::primVertex2f(left, topLeft);
   GFX::primVertex2f(right, topRight);
   GFX::primVertex2f(left, bottom);
   GFX::primVertex2f(right, bottom);
   GFX::primEnd();
}
} // namespace

void GuiGraphCtrl::renderPlot(const PlotInfo& plot, const Point2I& offset)
{
   const S32 W = mBounds.extent.x, H = mBounds.extent.y;
   const U32 n = plot.data.size();
   if (n == 0 || W <= 0 || plot.max <= 0.0f)
      return;
   // The factor leaves headroom: a maximum of 1 and a height of 105 give a scale of 100, so a
   // sample of 1 ends 5 pixels below the top.
   const F32 scale = F32(H) / (plot.max * 1.05f);
   const U32 m = std::min(n, U32(W));
   Vector<Point2F> points;
   points.reserve(m);
   for (U32 j = 0; j < m; ++j)
   {
      // With at least as many samples as pixels, each takes one column and the oldest beyond the
      // width are left out. In a wider control they spread out: 200 samples over 300 pixels put
      // sample 3 at trunc(4.5) = 4.
      const S32 x = n >= U32(W) ? S32(j) : S32(std::trunc(F32(W) / F32(n) * F32(j)));
      const S32 y = offset.y + H - S32(std::trunc(plot.data[j] * scale));
      points.push_back(Point2F(F32(offset.x + x), F32(y)));
   }
   const F32 bottom = F32(offset.y + H);
   GFX::primColor4f(plot.color.red, plot.color.green, plot.color.blue, 1.0f);
   switch (plot.type)
   {
   case Point:
   case Polyline:
      GFX::primBegin(plot.type == Point ? GFXPointList : GFXLineStrip, m);
      for (const Point2F& p : points)
         GFX::primVertex2f(p.x, p.y);
      GFX::primEnd();
      break;
   case Filled:
   case Bar:
      // The column before the first sample is the control's left edge.
      for (U32 j = 0; j + (plot.type == Filled ? 1 : 0) < m; ++j)
      {
         const F32 left = j == 0 ? F32(offset.x) : points[j - 1].x;
         const F32 right = points[j].x;
         const F32 topRight = plot.type == Filled ? points[j + 1].y : points[j].y;
         drawQuad(left, points[j].y, right, topRight, bottom);
      }
      break;
   }
}

void GuiGraphCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   if (mProfile && mProfile->mBorder)
      device->drawRectOutlineI(RectI(offset, mBounds.extent), mProfile->mBorderColor);
   device->setTexture(0, nullptr);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcColor);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcColor);
   GFX::primBegin(GFXTriangleStrip, 4);
   GFX::primColorF(ColorF(1.0f, 1.0f, 1.0f, 0.5f));
   const F32 l = F32(updateRect.point.x), t = F32(updateRect.point.y);
   const F32 r = l + F32(updateRect.extent.x), b = t + F32(updateRect.extent.y);
   GFX::primVertex2f(l, t);
   GFX::primVertex2f(r, t);
   GFX::primVertex2f(l, b);
   GFX::primVertex2f(r, b);
   GFX::primEnd();
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   // Sampling first lets a new value show in the same draw. Higher plot numbers are drawn later
   // and cover lower ones where they cross.
   for (PlotInfo& plot : mPlots)
   {
      sampleAutoPlot(plot);
      renderPlot(plot, offset);
   }
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(GuiGraphCtrl, addDatum, void, 4, 4, "")
{
   object->addDatum(strToInt(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(GuiGraphCtrl, getDatum, F32, 4, 4, "")
{
   return object->getDatum(strToInt(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(GuiGraphCtrl, addAutoPlot, void, 5, 5, "")
{
   object->addAutoPlot(strToInt(argv[2]), argv[3], strToInt(argv[4]));
}

ConsoleMethod(GuiGraphCtrl, removeAutoPlot, void, 3, 3, "")
{
   object->removeAutoPlot(strToInt(argv[2]));
}

ConsoleMethod(GuiGraphCtrl, setGraphType, void, 4, 4, "")
{
   object->setGraphType(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiGraphCtrl, matchScale, void, 3, 8, "")
{
   // The method accepts 3 to 8 arguments, so count lies in 1..6 and fits the array.
   S32 plots[GuiGraphCtrl::MaxPlots];
   const S32 count = argc - 2;
   for (S32 i = 0; i < count; ++i)
      plots[i] = strToInt(argv[i + 2]);
   object->matchScale(count, plots);
}

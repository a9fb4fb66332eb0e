// The game's plain progress bars: a horizontal bar filled from the left and
// a vertical one filled from the bottom, in proportion to mValue (0 to 1,
// drawn as given, not clamped). The fill is green, red below a quarter.
// The screens that own a bar write mValue directly.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiProgressBar : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiProgressBar);

   void onRender(Point2I offset, const RectI& updateRect) override;

   F32 mValue = 1.0f;
   ColorI mFillColor{75, 189, 45, 255};
   ColorI mLowColor{234, 63, 63, 255};

protected:
   // The fill colour for the current value.
   ColorF fillColor() const;
   // The base drawing (profile fill, border, children), then the fill quad.
   void drawFill(Point2I offset, const RectI& updateRect, F32 x0, F32 y0, F32 x1, F32 y1);
};

class GuiVerticalProgressbar : public GuiProgressBar
{
public:
   typedef GuiProgressBar Parent;
   DECLARE_CONOBJECT(GuiVerticalProgressbar);

   void onRender(Point2I offset, const RectI& updateRect) override;
};
} // namespace Thaumarchs

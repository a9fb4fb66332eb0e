/*
 * Turns mValue into one coloured quad over the base drawing: each onRender works out the filled
 * rectangle, and the shared drawFill paints it.
 */
#include "stormgild/gui/kit/guiProgressBar.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/kit/kitDraw.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiProgressBar);
IMPLEMENT_CONOBJECT(GuiVerticalProgressbar);

ColorF GuiProgressBar::fillColor() const
{
   // Exactly 0.25 already gets mFillColor; the alpha is then forced opaque, whatever either colour
   // holds.
   ColorI color = mValue < 0.25f ? mLowColor : mFillColor;
   color.alpha = 255;
   return color.toColorF();
}

void GuiProgressBar::drawFill(Point2I offset, const RectI& updateRect, F32 x0, F32 y0, F32 x1,
                              F32 y1)
{
   GuiControl::onRender(offset, updateRect);
   GFXDevice::getActive()->setupFixedFunction2D();
   drawBlendedQuad(x0, y0, x1, y1, fillColor());
}

void GuiProgressBar::onRender(Point2I offset, const RectI& updateRect)
{
   const F32 x = F32(offset.x), y = F32(offset.y);
   const F32 w = F32(getExtent().x), h = F32(getExtent().y);
   drawFill(offset, updateRect, x, y, x + w * mValue, y + h);
}

void GuiVerticalProgressbar::onRender(Point2I offset, const RectI& updateRect)
{
   const F32 x = F32(offset.x), y = F32(offset.y);
   const F32 w = F32(getExtent().x), h = F32(getExtent().y);
   // Screen y grows downwards, so the quad stands on the bottom edge: with h 100 and mValue 0.3 it
   // spans y + 70 to y + 100.
   drawFill(offset, updateRect, x, y + h - h * mValue, x + w, y + h);
}
} // namespace Thaumarchs

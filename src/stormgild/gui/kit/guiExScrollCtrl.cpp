/*
 * Paints a scroll container in a fixed order: background if opaque, vertical bar if it is needed
 * and its pictures are loaded, then the children clipped to the content area.
 */
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include "gfx/gfxDevice.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiExScrollCtrl);

void GuiExScrollCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
   if (mProfile && mProfile->mOpaque)
      device->fillRectI(RectI(offset, getExtent()), mProfile->mFillColor);
   if (showsVertBar() && !mBitmapBounds.empty() && mTextureObject)
   {
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      drawVerticalBar(offset);
   }
   // intersect shrinks the rectangle to the part due for redrawing; with no overlap the children
   // are skipped.
   RectI content(offset + getContentPos(), getContentExt());
   if (content.intersect(updateRect))
   {
      device->setClipRect(content);
      drawChildren(offset, content);
   }
}
} // namespace Thaumarchs

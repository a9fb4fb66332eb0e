/*
 * Draws the children into a texture of the control's own: onAdd prepares the render target, and
 * onRender points the device at it, then restores the target pushed before.
 */
#include "stormgild/gui/guiRTTControl.h"

#include "gfx/gfxDevice.h"
#include "gfx/gfxTextureProfile.h"

namespace Thaumarchs
{
bool GuiRTTControl::onAdd()
{
   SimObjectPtr<GuiControl> self = this; // the onAdd script may delete it
   if (!Parent::onAdd() || !self)
      return false;
   mTexture.setBlank(TextureWidth, TextureHeight, GFXFormatR8G8B8A8,
                     &GFXDefaultRenderTargetProfile);
   return true;
}

void GuiRTTControl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mTexture)
      return;
   device->pushActiveRenderTarget();
   device->setRenderTarget(mTexture, 0, 0);
   // Alpha 0 leaves the parts of the texture no child covers transparent.
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 ColorI(0, 0, 0, 0), 1.0f, 0);
   drawChildren(offset, updateRect);
   device->popActiveRenderTarget();
}
} // namespace Thaumarchs

#include "stormgild/gui/lobby/island/guiRTTControl.h"

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"

namespace Thaumarchs
{
bool GuiRTTControl::onAdd()
{
   // An object its onAdd script deleted still counts as added (its creator
   // tells by a safe pointer); nothing more may touch it.
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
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
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 ColorI(0, 0, 0, 0), 1.0f, 0);
   drawChildren(offset, updateRect);
   device->popActiveRenderTarget();
}
} // namespace Thaumarchs

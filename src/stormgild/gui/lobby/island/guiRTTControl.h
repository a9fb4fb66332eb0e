// GuiRTTControl: draws its children into a 192 x 64 render-target texture
// instead of the screen (name banners over the lobby's 3D units). The lobby
// adds it to the canvas, has the canvas repaint once, takes the texture and
// deletes the control; a texture reference taken with getTexture outlives
// the control. Not a script class.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiRTTControl : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr U32 TextureWidth = 192;
   static constexpr U32 TextureHeight = 64;

   bool onAdd() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   GFXTexHandle getTexture() const { return mTexture; }

private:
   GFXTexHandle mTexture;
};
} // namespace Thaumarchs

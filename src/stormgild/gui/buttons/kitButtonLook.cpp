/*
 * Gives the kit's buttons one rule for the draw state and shared helpers for loading textures,
 * painting three-piece images and playing the click sound. Nothing here keeps state between calls
 * except the textures inside each ThreePieces.
 */
#include "stormgild/gui/buttons/kitButtonLook.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/ambience/soundManager.h"

namespace Thaumarchs
{
// The first matching test wins: latched and hovered without a held button gives KitStatePressed,
// so a latched button has no hover look.
KitDrawState chooseKitDrawState(bool active, bool pressed, bool mouseDown, bool mouseOver)
{
   if (!active)
      return KitStateInactive;
   if (pressed)
      return mouseDown ? KitStateDown : KitStatePressed;
   if (mouseDown)
      return KitStateDown;
   return mouseOver ? KitStateHover : KitStateNormal;
}

bool loadKitTexture(GFXTexHandle& texture, const std::string& file)
{
   return texture.setFromFile(file.c_str(), &GFXDefaultGUIProfile);
}

Point2I ThreePieces::size(S32 which) const
{
   return getBitmapExtent(piece[which]);
}

void ThreePieces::release()
{
   for (GFXTexHandle& texture : piece)
      texture = nullptr;
}

void ThreePieces::draw(const Point2I& offset, S32 space) const
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const Point2I left = size(Left), middle = size(Middle), right = size(Right);
   // At x = 100 with widths 8, 4 and 8 and a space of 40, the pieces start at 100, 108 and 152. An
   // unloaded piece counts as 0 wide.
   const RectI places[Count] = {
       RectI(offset, left),
       RectI(offset + Point2I(left.x, 0), Point2I(middle.x + space, middle.y)),
       RectI(offset + Point2I(left.x + middle.x + space, 0), right),
   };
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   for (S32 i = 0; i < Count; ++i)
      if (piece[i])
         device->drawBitmapSubRect(piece[i], places[i], RectI(Point2I(0, 0), size(i)));
}

void playKitClickSound()
{
   SoundManager::getInstance()->play("button_click");
}
} // namespace Thaumarchs

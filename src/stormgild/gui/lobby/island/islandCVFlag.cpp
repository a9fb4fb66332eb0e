// A convergence's flag on the world map (see islandCVFlag.h).
#include "stormgild/gui/lobby/island/islandCVFlag.h"

#include "gfx/gfxDevice.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"

namespace Thaumarchs
{
// Draws a small map flag out of a colour and a name. onAdd adds a picture child first, takes the
// flag's size from it, then adds a text child with the label cut from the name. onRender paints
// the patch before the parent renders, so the children lie over it.
IMPLEMENT_CONOBJECT(IslandCVFlag);

IslandCVFlag::IslandCVFlag(const ColorF& colour, std::string convergenceName)
    : mConvergenceName(std::move(convergenceName)), mFlagColor(colour)
{
   setStaticField("Profile", "gui_profile_default");
}

std::string IslandCVFlag::labelFor(const std::string& convergenceName)
{
   // Characters, not bytes: a UTF-8 character's continuation bytes go
   // with it, so that the label never ends inside a character.
   std::string label;
   U32 characters = 0;
   bool inCharacter = false;
   for (char c : convergenceName)
   {
      // A continuation byte follows its lead byte into the label without being counted; after a
      // bracket it is dropped. "[Été]x" gives "Été", three characters in five bytes: the loop ends
      // only at the "x", when the last "é" is already whole.
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
      {
         if (inCharacter)
            label += c;
         continue;
      }
      inCharacter = false;
      if (c == '[' || c == ']')
         continue;
      if (characters >= MaxLabelLength)
         break;
      label += c;
      ++characters;
      inCharacter = true;
   }
   return label;
}

bool IslandCVFlag::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Adding or changing a child may delete the flag or the child, so these pointers are tested
   // again before each further use.
   SimObjectPtr<IslandCVFlag> self(this);
   auto* tag = new GuiBitmapCtrl;
   tag->setStaticField("Profile", "gui_profile_default");
   SimObjectPtr<GuiBitmapCtrl> image = adoptChild<GuiBitmapCtrl>(this, tag);
   if (!self)
      return true;
   Point2I size = getExtent();
   if (image)
   {
      image->setBitmap(TagBitmap, true);
      if (!image)
         return true;
      size = image->getExtent();
      // The picture fixes the flag's size: the map centres the flag by it.
      if (size.x > 0 && size.y > 0)
         setExtent(size);
   }
   auto* label = new GuiDropshadowText;
   label->setStaticField("Profile", "gui_profile_default");
   label->setStaticField("textprofile", "gui_profile_large_text_cvtag");
   label->setStaticField("shadowprofile", "gui_profile_large_text_shadow_cvtag");
   // The label is as large as the picture, or as the flag itself when there is no picture, and
   // sits 4 pixels lower.
   label->resize(Point2I(0, 4), size);
   SimObjectPtr<GuiDropshadowText> text = registerOrDelete(label);
   if (!text || !self)
      return true;
   text->setText("<just:center>" + labelFor(mConvergenceName));
   if (text && self)
      addObject(text);
   return true;
}

void IslandCVFlag::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      device->setupFixedFunction2D();
      const F32 x = F32(offset.x), y = F32(offset.y);
      // The patch is 35 by 18 pixels (40 - 5 and 22 - 4) and opaque whatever alpha the flag's
      // colour has.
      drawBlendedQuad(x + PatchLeft, y + PatchTop, x + PatchRight, y + PatchBottom,
                      ColorF(mFlagColor.red, mFlagColor.green, mFlagColor.blue, 1.0f));
   }
   Parent::onRender(offset, updateRect);
}
} // namespace Thaumarchs

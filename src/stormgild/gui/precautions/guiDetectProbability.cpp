/*
 * Draws a picture with a child text control on top of it and lets the percentage in that text be
 * replaced later. onAdd loads the texture and creates the child, setPercent rewrites the child's
 * markup, and onRemove gives both up before the parent's own removal.
 */
#include "stormgild/gui/precautions/guiDetectProbability.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/precautions/precautionsText.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiDetectProbability);

bool GuiDetectProbability::onAdd()
{
   SimObjectPtr<GuiDetectProbability> self = this;
   if (!Parent::onAdd())
      return false;
   // Registration can run code that deletes this control, so the safe pointer is checked before a
   // member is touched.
   if (!self)
      return true;
   mTexture.setFromFile("vexa/client/gui/precautions/detection_probability", &GFXDefaultGUIProfile);
   auto* text = new GuiMLTextCtrl;
   text->setStaticField("profile", "gui_profile_small_ml_text");
   text->setPosition(Point2I(34, 8));
   text->setExtent(Point2I(100, 20));
   mText = adoptChild(this, text);
   return true;
}

void GuiDetectProbability::onRemove()
{
   deleteParts(mText);
   mTexture = nullptr;
   Parent::onRemove();
}

void GuiDetectProbability::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXTextureObject* texture = mTexture)
   {
      GFXDevice* device = GFXDevice::getActive();
      device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
      const Point2I size = getBitmapExtent(texture);
      device->drawBitmapSubRect(texture, RectI(offset, size), RectI(Point2I(0, 0), size));
   }
   // Comes after the picture, so the child text is drawn over it.
   Parent::onRender(offset, updateRect);
}

void GuiDetectProbability::setPercent(S32 percent)
{
   PrecautionsText::setMarkup(mText, std::to_string(percent) + " %");
}
} // namespace Thaumarchs

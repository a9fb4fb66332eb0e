/*
 * Draws flat quads and whole bitmaps through the active graphics device, and answers questions
 * about fonts and screen size. The drawing calls need a device; only currentScreenSize copes
 * without one.
 */
#include "stormgild/gui/kit/kitDraw.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControl.h"
#include "gfx/primBuilder.h"
#include "gui/core/guiDefaultControlRender.h"

namespace Thaumarchs
{
void drawColorQuad(F32 x0, F32 y0, F32 x1, F32 y1, const ColorF& color)
{
   GFX::primBegin(GFXTriangleStrip, 4);
   GFX::primColor4f(color.red, color.green, color.blue, color.alpha);
   // A strip's third and fourth vertices share the edge between the second and third, so the
   // corners go in a Z: top left, top right, bottom left, bottom right.
   GFX::primVertex2f(x0, y0);
   GFX::primVertex2f(x1, y0);
   GFX::primVertex2f(x0, y1);
   GFX::primVertex2f(x1, y1);
   GFX::primEnd();
}

void setAlphaBlend(bool enabled)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSAlphaBlendEnable, enabled ? 1 : 0);
   // The blend factors are left as they were; they are set again whenever blending is switched on.
   if (!enabled)
      return;
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
}

// Through the device's quad, which waits with the text drawn before it (a
// bar's fill after its caption costs no draw of its own). The colour's
// bytes as the immediate-mode colour makes them (truncated).
void drawBlendedQuad(F32 x0, F32 y0, F32 x1, F32 y1, const ColorF& color)
{
   GFXDevice::getActive()->drawColorQuad(Point2F(x0, y0), Point2F(x1, y1), GFX::unitToBytes(color));
}

void drawWholeBitmap(GFXTextureObject* texture, const RectI& destination)
{
   if (!texture || destination.extent.x <= 0 || destination.extent.y <= 0)
      return;
   GFXDevice* device = GFXDevice::getActive();
   // The device tints bitmaps with this colour, so a tint left by earlier drawing would show. It
   // stays white afterwards.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapSubRect(texture, destination, RectI(Point2I(0, 0), getBitmapExtent(texture)));
}

GFont* controlFont(const GuiControl* control)
{
   // Both the control and its profile may be missing; textWidthInFont relies on the null this
   // gives.
   GuiControlProfile* profile = control ? control->getControlProfile() : nullptr;
   return profile ? profile->mFont.getObject() : nullptr;
}

S32 textWidthInFont(const GuiControl* control, const std::string& text)
{
   GFont* font = controlFont(control);
   return font ? S32(font->getStrWidth(reinterpret_cast<const UTF8*>(text.c_str()))) : 0;
}

Point2I currentScreenSize()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return Point2I(800, 600);
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   return Point2I(mode.width, mode.height);
}
} // namespace Thaumarchs

#include "stormgild/gui/combat/cooldownSweep.h"

#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "math/mMathFn.h"

#include <cmath>

namespace Thaumarchs
{
void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction)
{
   GFXDevice* device = GFXDevice::getActive();
   if (std::isnan(fraction))
      fraction = 0.0f;
   fraction = std::min(fraction, 1.0f);
   if (!device || !std::isfinite(fraction) || fraction <= 0.0f)
      return;
   const U32 steps = U32(std::ceil(8.0f * fraction));
   const Point2F centre(F32(rect.point.x) + F32(rect.extent.x) / 2.0f,
                        F32(rect.point.y) + F32(rect.extent.y) / 2.0f);
   // Far enough out that every chord of the fan passes the rectangle's
   // corners; the clip rectangle cuts the sector to the rectangle.
   const F32 reach = F32(rect.extent.x + rect.extent.y);
   const RectI oldClip = device->getClipRect();
   device->setClipRect(rect);
   device->setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(device, steps + 2, GFXVertexPC::FormatCode, sizeof(GFXVertexPC),
              GFXBufferTypeVolatile);
   auto* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (verts)
   {
      verts[0].point.set(centre.x, centre.y, 0.0f);
      for (U32 i = 0; i <= steps; ++i)
      {
         const F32 angle = M_2PI_F * fraction * F32(i) / F32(steps);
         verts[i + 1].point.set(centre.x + reach * std::sin(angle),
                                centre.y - reach * std::cos(angle), 0.0f);
      }
      for (U32 i = 0; i < steps + 2; ++i)
         verts[i].color = GFXVertexColor(color);
      buffer.unlock();
      device->setRenderState(GFXRSCullMode, GFXCullNone);
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
      device->setupGenericShaders(0);
      device->setCurrentVertexBuffer(buffer.get());
      device->drawPrimitive(GFXTriangleFan, 0, steps);
      device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   }
   device->setClipRect(oldClip);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}
} // namespace Thaumarchs

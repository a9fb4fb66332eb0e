#include "stormgild/gui/combat/cooldownSweep.h"

#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "math/mMathFn.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
namespace
{
// The rectangle's outline, as fractions of its extent, from 12 o'clock
// counter-clockwise on screen: every eighth of a turn is half an edge.
const Point2F kOutline[8] = {{0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}, {0.0f, 1.0f},
                             {0.5f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {1.0f, 0.0f}};
// The end point runs along one edge per quarter, starting at its corner.
const Point2F kCorners[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
const Point2F kDirections[4] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};

// Where the sector of fraction (0 < f <= 1) ends on the outline.
Point2F sweepEnd(F32 fraction)
{
   F32 u = fraction - 0.125f;
   if (u < 0.0f)
      u += 1.0f;
   const S32 k = std::clamp(S32(std::floor(4.0f * u)), 0, 3);
   const F32 t = 4.0f * u - F32(k);
   return Point2F(kCorners[k].x + t * kDirections[k].x, kCorners[k].y + t * kDirections[k].y);
}

void setFanPoint(GFXVertexPC& vertex, const RectI& rect, const Point2F& at, const ColorI& color)
{
   vertex.point.set(F32(rect.point.x) + at.x * F32(rect.extent.x),
                    F32(rect.point.y) + at.y * F32(rect.extent.y), 0.0f);
   vertex.color = GFXVertexColor(color);
}
} // namespace

void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction)
{
   GFXDevice* device = GFXDevice::getActive();
   if (std::isnan(fraction))
      fraction = 0.0f;
   fraction = std::min(fraction, 1.0f);
   if (!device || !std::isfinite(fraction) || fraction <= 0.0f)
      return;
   const U32 steps = U32(std::ceil(8.0f * fraction));
   const RectI oldClip = device->getClipRect();
   device->setClipRect(rect);
   device->setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(device, steps + 2, GFXVertexPC::FormatCode, sizeof(GFXVertexPC),
              GFXBufferTypeVolatile);
   auto* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (verts)
   {
      setFanPoint(verts[0], rect, Point2F(0.5f, 0.5f), color);
      for (U32 i = 0; i < steps; ++i)
         setFanPoint(verts[i + 1], rect, kOutline[i], color);
      setFanPoint(verts[steps + 1], rect, sweepEnd(fraction), color);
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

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
// A NaN counts as 0 and anything above 1 as 1; false when nothing is to be
// drawn (not finite or not above 0).
bool limitFraction(F32& fraction)
{
   if (std::isnan(fraction))
      fraction = 0.0f;
   fraction = std::min(fraction, 1.0f);
   return std::isfinite(fraction) && fraction > 0.0f;
}

// One alpha-blended triangle fan in the colour through the points, the
// first the fan's centre; blending is switched off afterwards.
void drawFan(GFXDevice* device, const std::vector<Point2F>& points, const ColorI& color)
{
   if (points.size() < 3)
      return;
   device->setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(device, U32(points.size()), GFXVertexPC::FormatCode, sizeof(GFXVertexPC),
              GFXBufferTypeVolatile);
   auto* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (verts)
   {
      for (size_t i = 0; i < points.size(); ++i)
      {
         verts[i].point.set(points[i].x, points[i].y, 0.0f);
         verts[i].color = GFXVertexColor(color);
      }
      buffer.unlock();
      device->setRenderState(GFXRSCullMode, GFXCullNone);
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
      device->setupGenericShaders(0);
      device->setCurrentVertexBuffer(buffer.get());
      device->drawPrimitive(GFXTriangleFan, 0, U32(points.size()) - 2);
      device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}

Point2F centreOf(const RectI& rect)
{
   return Point2F(F32(rect.point.x) + F32(rect.extent.x) / 2.0f,
                  F32(rect.point.y) + F32(rect.extent.y) / 2.0f);
}

// The rectangle's outline, as fractions of its extent, from 12 o'clock
// counter-clockwise on screen: every eighth of a turn is half an edge.
const Point2F kSweepOutline[8] = {{0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}, {0.0f, 1.0f},
                                  {0.5f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {1.0f, 0.0f}};
// The sector's end runs along one edge per quarter, from its corner.
const Point2F kSweepCorners[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
const Point2F kSweepDirections[4] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};

// Where the sector of a fraction (0 < f <= 1) ends, as a fraction of the extent.
Point2F sweepEnd(F32 fraction)
{
   F32 u = fraction - 0.125f;
   if (u < 0.0f)
      u += 1.0f;
   const S32 k = std::clamp(S32(std::floor(4.0f * u)), 0, 3);
   const F32 t = 4.0f * u - F32(k);
   return Point2F(kSweepCorners[k].x + t * kSweepDirections[k].x,
                  kSweepCorners[k].y + t * kSweepDirections[k].y);
}

Point2F pointIn(const RectI& rect, const Point2F& share)
{
   return Point2F(F32(rect.point.x) + share.x * F32(rect.extent.x),
                  F32(rect.point.y) + share.y * F32(rect.extent.y));
}
} // namespace

void drawCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !limitFraction(fraction))
      return;
   const U32 steps = U32(std::ceil(8.0f * fraction));
   std::vector<Point2F> points{centreOf(rect)};
   for (U32 i = 0; i < steps; ++i)
      points.push_back(pointIn(rect, kSweepOutline[i]));
   points.push_back(pointIn(rect, sweepEnd(fraction)));
   const RectI oldClip = device->getClipRect();
   device->setClipRect(rect);
   drawFan(device, points, color);
   device->setClipRect(oldClip);
}

std::vector<Point2F> roundSweepOutline(const RectI& rect, F32 fraction)
{
   std::vector<Point2F> outline;
   if (!limitFraction(fraction))
      return outline;
   const S32 count = 32 + S32(33.0f * (fraction - 1.0f));
   const F32 halfWidth = F32(rect.extent.x) / 2.0f;
   const F32 halfHeight = F32(rect.extent.y) / 2.0f;
   for (S32 i = 0; i < count; ++i)
   {
      const F32 angle = 3.0f * M_PI_F / 2.0f - F32(i) * M_2PI_F / 31.0f;
      outline.emplace_back(F32(rect.point.x) + halfWidth * (1.0f + std::cos(angle)),
                           F32(rect.point.y) + halfHeight * (1.0f + std::sin(angle)));
   }
   return outline;
}

void drawRoundCooldownSweep(const ColorI& color, const RectI& rect, F32 fraction)
{
   GFXDevice* device = GFXDevice::getActive();
   std::vector<Point2F> outline = roundSweepOutline(rect, fraction);
   if (!device || outline.size() < 2)
      return;
   outline.insert(outline.begin(), centreOf(rect));
   drawFan(device, outline, color);
}
} // namespace Thaumarchs

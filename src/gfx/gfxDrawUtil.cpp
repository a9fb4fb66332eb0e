// GFXDevice's screen drawing: bitmap quads, filled and outlined rectangles,
// and the untextured strip that lines share. Every function starts from
// setupFixedFunction2D, builds its vertices in a volatile buffer and draws
// at once; the states it needs are set through the cached setters, and it
// leaves alpha blending off and stage 0 modulating.
//
// Alpha states: culling none, lighting off, blending on with source alpha
// over inverse source alpha.
#include "gfx/gfxDevice.h"

#include "gfx/gfxVertexTypes.h"

#include <utility>

namespace
{
void setAlphaStates(GFXDevice& device)
{
   device.setRenderState(GFXRSCullMode, GFXCullNone);
   device.setRenderState(GFXRSLighting, 0);
   device.setRenderState(GFXRSAlphaBlendEnable, 1);
   device.setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device.setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
}
} // namespace

void GFXDevice::drawColorStrip(const Point2F* corners, U32 count, const ColorI& color)
{
   setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(this, count, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   GFXVertexPC* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (!verts)
      return;
   for (U32 i = 0; i < count; ++i)
   {
      verts[i].point.set(corners[i].x, corners[i].y, 0.0f);
      verts[i].color = GFXVertexColor(color);
   }
   buffer.unlock();

   setAlphaStates(*this);
   setupGenericShaders(0);
   setCurrentVertexBuffer(buffer.get());
   drawPrimitive(GFXTriangleStrip, 0, count - 2);
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   setRenderState(GFXRSAlphaBlendEnable, 0);
}

// --- bitmaps ------------------------------------------------------------------------------

void GFXDevice::drawBitmapSubRect(GFXTextureObject* texture, const RectI& destination,
                                  const RectI& source, U32 flip)
{
   if (!texture || !texture->getTextureWidth() || !texture->getTextureHeight())
      return;
   const F32 width = F32(texture->getTextureWidth()), height = F32(texture->getTextureHeight());
   F32 uLeft = F32(source.point.x) / width;
   F32 uRight = F32(source.point.x + source.extent.x) / width;
   F32 vTop = F32(source.point.y) / height;
   F32 vBottom = F32(source.point.y + source.extent.y) / height;
   if (flip & FlipX)
      std::swap(uLeft, uRight);
   if (flip & FlipY)
      std::swap(vTop, vBottom);

   const F32 offset = getFillConventionOffset();
   const F32 left = F32(destination.point.x) - offset;
   const F32 top = F32(destination.point.y) - offset;
   const F32 right = F32(destination.point.x + destination.extent.x) - offset;
   const F32 bottom = F32(destination.point.y + destination.extent.y) - offset;

   setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(this, 4, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeVolatile);
   GFXVertexPCT* verts = static_cast<GFXVertexPCT*>(buffer.lock());
   if (!verts)
      return;
   const F32 corners[4][4] = {{left, top, uLeft, vTop},
                              {right, top, uRight, vTop},
                              {left, bottom, uLeft, vBottom},
                              {right, bottom, uRight, vBottom}};
   for (U32 i = 0; i < 4; ++i)
   {
      verts[i].point.set(corners[i][0], corners[i][1], 0.0f);
      verts[i].color = mBitmapModulation;
      verts[i].texCoord.set(corners[i][2], corners[i][3]);
   }
   buffer.unlock();

   setAlphaStates(*this);
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   // The modulation's alpha fades the picture (tooltips, the screen fade).
   setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
   setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   setTexture(0, texture);
   setupGenericShaders(1);
   setCurrentVertexBuffer(buffer.get());
   drawPrimitive(GFXTriangleStrip, 0, 2);
   setRenderState(GFXRSAlphaBlendEnable, 0);
}

void GFXDevice::drawBitmapInRect(GFXTextureObject* texture, const RectI& destination, U32 flip)
{
   if (!texture)
      return;
   drawBitmapSubRect(texture, destination, RectI(Point2I(0, 0), texture->getPictureSize()), flip);
}

// Source and destination have the bitmap's own size, so every texel lands on
// one pixel.
void GFXDevice::drawBitmapAt(GFXTextureObject* texture, const Point2I& point, U32 flip)
{
   if (!texture)
      return;
   const Point2I size = texture->getPictureSize();
   drawBitmapSubRect(texture, RectI(point, size), RectI(Point2I(0, 0), size), flip);
}

void GFXDevice::drawBitmapSR(GFXTextureObject* texture, const Point2I& point, const RectI& source,
                             U32 flip)
{
   drawBitmapSubRect(texture, RectI(point, source.extent), source, flip);
}

// --- rectangles ---------------------------------------------------------------------------

void GFXDevice::drawRectFill(const Point2I& upperLeft, const Point2I& lowerRight,
                             const ColorI& color)
{
   const F32 x0 = F32(upperLeft.x) - 0.5f, y0 = F32(upperLeft.y) - 0.5f;
   const F32 x1 = F32(lowerRight.x) + 0.5f, y1 = F32(lowerRight.y) + 0.5f;
   const Point2F corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
   drawColorStrip(corners, 4, color);
}

void GFXDevice::fillRectI(const RectI& rect, const ColorI& color)
{
   drawRectFill(rect.point, rect.point + rect.extent - Point2I(1, 1), color);
}

void GFXDevice::drawRectOutline(const Point2I& upperLeft, const Point2I& lowerRight,
                                const ColorI& color)
{
   // Ten vertices walking the frame: inner and outer corner in turn.
   const F32 x0 = F32(upperLeft.x), y0 = F32(upperLeft.y);
   const F32 x1 = F32(lowerRight.x), y1 = F32(lowerRight.y);
   const Point2F corners[10] = {{x0 + 0.5f, y0 + 0.5f}, {x0 - 0.5f, y0 - 0.5f},
                                {x1 + 0.5f, y0 - 0.5f}, {x1 - 0.5f, y0 + 0.5f},
                                {x1 + 0.5f, y1 + 0.5f}, {x1 - 0.5f, y1 - 0.5f},
                                {x0 - 0.5f, y1 + 0.5f}, {x0 + 0.5f, y1 - 0.5f},
                                {x0 - 0.5f, y0 - 0.5f}, {x0 + 0.5f, y0 + 0.5f}};
   drawColorStrip(corners, 10, color);
}

void GFXDevice::drawRectOutlineI(const RectI& rect, const ColorI& color)
{
   drawRectOutline(rect.point, rect.point + rect.extent - Point2I(1, 1), color);
}

// --- shapes -------------------------------------------------------------------------------

void GFXDevice::drawRotatedSquare(const Point2F& center, F32 size, F32 angle)
{
   const MatrixF turn(EulerF(0.0f, 0.0f, angle));
   const F32 h = size * 0.5f;
   const Point3F offsets[4] = {{-h, -h, 0.0f}, {h, -h, 0.0f}, {-h, h, 0.0f}, {h, h, 0.0f}};
   Point2F corners[4];
   for (U32 i = 0; i < 4; ++i)
   {
      Point3F p;
      turn.mulPoint(offsets[i], p);
      corners[i].set(center.x + p.x, center.y + p.y);
   }
   drawColorStrip(corners, 4, mBitmapModulation.getColor());
}

void GFXDevice::drawWireCube(const Point3F& halfSize, const Point3F& center, const ColorI& color)
{
   // Corner k has x from bit 4, y from bit 2 and z from bit 1 (set: +1).
   static const U8 faces[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4},
                                  {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};
   setupFixedFunction2D();
   GFXVertexBufferHandle buffer;
   buffer.set(this, 30, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   auto* verts = static_cast<GFXVertexPC*>(buffer.lock());
   if (!verts)
      return;
   for (U32 face = 0; face < 6; ++face)
      for (U32 i = 0; i < 5; ++i)
      {
         const U8 k = faces[face][i % 4];
         GFXVertexPC& v = verts[face * 5 + i];
         v.point.set(center.x + ((k & 4) ? halfSize.x : -halfSize.x),
                     center.y + ((k & 2) ? halfSize.y : -halfSize.y),
                     center.z + ((k & 1) ? halfSize.z : -halfSize.z));
         v.color = GFXVertexColor(color);
      }
   buffer.unlock();
   setupGenericShaders(0);
   setCurrentVertexBuffer(buffer.get());
   for (U32 face = 0; face < 6; ++face)
      drawPrimitive(GFXLineStrip, face * 5, 4);
}

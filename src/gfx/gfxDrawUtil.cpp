// GFXDevice's screen drawing: bitmap quads, filled and outlined rectangles,
// and the plain-coloured strip that lines share. Every function starts from
// setupFixedFunction2D, builds its vertices in a volatile buffer and draws
// at once; the states it needs are set through the cached setters, and it
// leaves alpha blending off and stage 0 modulating.
//
// Alpha states: culling none, lighting off, blending on with source alpha
// over inverse source alpha. Where that blend cannot change a pixel's result
// it is left out: a quad of alpha 0 leaves the target as it is and is not
// drawn, and a quad that is opaque everywhere (a fill at alpha 255, an
// opaque texture at full modulation) is drawn without blending, which
// gives the same pixels for less work in a software renderer.
#include "gfx/gfxDevice.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
void setAlphaStates(GFXDevice& device, bool blend = true)
{
   device.setRenderState(GFXRSCullMode, GFXCullNone);
   device.setRenderState(GFXRSLighting, 0);
   device.setRenderState(GFXRSAlphaBlendEnable, blend ? 1 : 0);
   device.setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device.setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
}

// Stage states of a fill through the white texel: stage 0 modulates the
// texel by the vertex colour in both colour and alpha (exactly the vertex
// colour), stage 1 ends the chain. These are the values bitmap quads draw
// with, so both share one program.
enum : U32
{
   ArgCurrent = 1,
   ArgTexture = 2,
};
struct StageValue
{
   U32 stage, state, value;
};
constexpr StageValue kFillStages[] = {
    {0, GFXTSSColorOp, GFXTOPModulate}, {0, GFXTSSColorArg1, ArgTexture},
    {0, GFXTSSColorArg2, ArgCurrent},   {0, GFXTSSAlphaOp, GFXTOPModulate},
    {0, GFXTSSAlphaArg1, ArgTexture},   {0, GFXTSSAlphaArg2, ArgCurrent},
    {1, GFXTSSColorOp, GFXTOPDisable},
};
constexpr U32 kFillStageCount = sizeof(kFillStages) / sizeof(kFillStages[0]);
// A renderer that compiles a pipeline per texture kind tells sizes that are
// powers of two from those that are not; most interface pictures are as
// wide as they need, so the white texel row is 3 wide.
constexpr U32 kWhiteTexelWidth = 3;

GFXTextureProfile GFXWhiteTexelProfile("GFXWhiteTexelProfile", 0,
                                       GFXTextureProfile::KeepSize | GFXTextureProfile::NoMipmap |
                                           GFXTextureProfile::Static,
                                       0);

// The strip's corners in the colour; a texture coordinate, where the vertex
// has one, on the middle of the white texel row, which every filter and
// address mode reads alone.
template <typename Vertex>
GFXVertexBufferHandle stripVertices(GFXDevice* device, const Point2F* corners, U32 count,
                                    const ColorI& color)
{
   GFXVertexBufferHandle buffer;
   buffer.set(device, count, Vertex::FormatCode, sizeof(Vertex), GFXBufferTypeVolatile);
   Vertex* verts = static_cast<Vertex*>(buffer.lock());
   if (!verts)
      return nullptr;
   for (U32 i = 0; i < count; ++i)
   {
      verts[i].point.set(corners[i].x, corners[i].y, 0.0f);
      verts[i].color = GFXVertexColor(color);
      if constexpr (requires { verts[i].texCoord; })
         verts[i].texCoord.set(0.5f, 0.5f);
   }
   buffer.unlock();
   return buffer;
}
} // namespace

GFXTextureObject* GFXDevice::getWhiteTexel()
{
   if (!mWhiteTexelTried)
   {
      mWhiteTexelTried = true;
      auto* bitmap = new GBitmap(kWhiteTexelWidth, 1, false, GFXFormatR8G8B8A8);
      std::memset(bitmap->getWritableBits(), 0xFF, kWhiteTexelWidth * 4);
      mWhiteTexel.setFromBitmap(bitmap, &GFXWhiteTexelProfile, true);
   }
   return mWhiteTexel;
}

void GFXDevice::drawColorStrip(const Point2F* corners, U32 count, const ColorI& color)
{
   setupFixedFunction2D();
   GFXTextureObject* white = fillsThroughWhiteTexel() ? getWhiteTexel() : nullptr;
   GFXVertexBufferHandle buffer = white
                                      ? stripVertices<GFXVertexPCT>(this, corners, count, color)
                                      : stripVertices<GFXVertexPC>(this, corners, count, color);
   if (!buffer)
      return;
   setAlphaStates(*this, color.alpha != 255);
   setCurrentVertexBuffer(buffer.get());
   if (color.alpha != 0 && white)
      drawWithWhiteTexel(white, count);
   else if (color.alpha != 0)
   {
      setupGenericShaders(0);
      drawPrimitive(GFXTriangleStrip, 0, count - 2);
   }
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   setRenderState(GFXRSAlphaBlendEnable, 0);
}

void GFXDevice::drawWithWhiteTexel(GFXTextureObject* white, U32 count)
{
   // The stage 0 binding wanted before: the pending one, or none when a
   // reset dropped it.
   const bool bound = mTextureDirty[0] || mCurrentTexture[0];
   GFXTextureObject* keptTexture = bound ? mPendingTexture[0] : nullptr;
   GFXCubemap* keptCubemap = bound ? mPendingCubemap[0] : nullptr;
   U32 kept[kFillStageCount];
   for (U32 i = 0; i < kFillStageCount; ++i)
   {
      kept[i] = getTextureStageState(kFillStages[i].stage, kFillStages[i].state);
      setTextureStageState(kFillStages[i].stage, kFillStages[i].state, kFillStages[i].value);
   }
   setTexture(0, white);
   setupGenericShaders(1);
   drawPrimitive(GFXTriangleStrip, 0, count - 2);

   for (U32 i = 0; i < kFillStageCount; ++i)
      setTextureStageState(kFillStages[i].stage, kFillStages[i].state, kept[i]);
   if (keptCubemap)
      setCubeTexture(0, keptCubemap);
   else
      setTexture(0, keptTexture);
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

   const U8 alpha = mBitmapModulation.getColor().alpha;
   setAlphaStates(*this, !(texture->mOpaque && alpha == 255));
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   // The modulation's alpha fades the picture (tooltips, the screen fade).
   setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
   setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   setTexture(0, texture);
   setupGenericShaders(1);
   setCurrentVertexBuffer(buffer.get());
   if (alpha != 0)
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

// The smallest rectangle holding the waiting text's area and the clip
// rectangle.
void GFXDevice::widenTextQueueArea()
{
   const RectI& a = mTextQueueArea;
   const RectI& b = mClipRect;
   const S32 left = std::min(a.point.x, b.point.x), top = std::min(a.point.y, b.point.y);
   const S32 right = std::max(a.point.x + a.extent.x, b.point.x + b.extent.x);
   const S32 bottom = std::max(a.point.y + a.extent.y, b.point.y + b.extent.y);
   mTextQueueArea = RectI(left, top, right - left, bottom - top);
}

// A fill between texts of one glyph sheet waits with them and is drawn in
// their draw, through the sheet's solid last texel: the text's states give
// the fill's pixels (its colour, blended by its alpha, which at 255 leaves
// the colour itself), so a squad's amount and the bars over it make one
// draw, whether fills are drawn untextured or through the white texel
// (both leave the same states). It joins only waiting glyphs (never starts
// a batch), and in screen space it is cut to its clip rectangle as the
// glyphs are. The device is left as the fill's own draw leaves it.
bool GFXDevice::queueFill(const Point2F& upperLeft, const Point2F& lowerRight,
                          const ColorI& color)
{
   GFXTextureObject* sheet = mTextQueueSheet.get();
   if (!mTextQueueVertices || !sheet || !sheet->mSolidLastTexel ||
       mTextQueueVertices + 6 > MaxTextBatch * 6 || (mTextQueueInScreenSpace && !mScreenSpace) ||
       !(upperLeft.x <= lowerRight.x) || !(upperLeft.y <= lowerRight.y) ||
       !sheet->getTextureWidth() || !sheet->getTextureHeight())
      return false;
   F32 x0 = upperLeft.x, y0 = upperLeft.y, x1 = lowerRight.x, y1 = lowerRight.y;
   if (mTextQueueInScreenSpace)
   {
      // The clip rectangle's pixels, from edge to edge (a pixel's centre is
      // at its whole coordinates).
      const RectI& clip = mClipRect;
      x0 = std::max(x0, F32(clip.point.x) - 0.5f);
      y0 = std::max(y0, F32(clip.point.y) - 0.5f);
      x1 = std::min(x1, F32(clip.point.x + clip.extent.x) - 0.5f);
      y1 = std::min(y1, F32(clip.point.y + clip.extent.y) - 0.5f);
   }
   if (color.alpha != 0 && x0 < x1 && y0 < y1)
   {
      const Point2I picture = sheet->getPictureSize();
      const Point2F texel((F32(picture.x) - 0.5f) / F32(sheet->getTextureWidth()),
                          (F32(picture.y) - 0.5f) / F32(sheet->getTextureHeight()));
      // The strip's two triangles: (0, 1, 2) and (2, 1, 3).
      const Point2F corners[6] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
      GFXVertexPCT* out = mTextQueue.get() + mTextQueueVertices;
      for (const Point2F& corner : corners)
      {
         out->point.set(corner.x, corner.y, 0.0f);
         out->color = GFXVertexColor(color);
         out->texCoord = texel;
         ++out;
      }
      mTextQueueVertices += 6;
      if (mTextQueueInScreenSpace)
         widenTextQueueArea();
   }
   // The states the fill's own draw leaves; the waiting glyphs stand aside
   // meanwhile, or these setters would draw them.
   const U32 waiting = std::exchange(mTextQueueVertices, 0);
   setupFixedFunction2D();
   setAlphaStates(*this, color.alpha != 255);
   if (color.alpha != 0)
      setupGenericShaders(fillsThroughWhiteTexel() ? 1 : 0);
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   setRenderState(GFXRSAlphaBlendEnable, 0);
   mTextQueueVertices = waiting;
   return true;
}

void GFXDevice::drawRectFill(const Point2I& upperLeft, const Point2I& lowerRight,
                             const ColorI& color)
{
   const F32 x0 = F32(upperLeft.x) - 0.5f, y0 = F32(upperLeft.y) - 0.5f;
   const F32 x1 = F32(lowerRight.x) + 0.5f, y1 = F32(lowerRight.y) + 0.5f;
   if (mTextQueueVertices && queueFill(Point2F(x0, y0), Point2F(x1, y1), color))
      return;
   const Point2F corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
   drawColorStrip(corners, 4, color);
}

void GFXDevice::drawColorQuad(const Point2F& upperLeft, const Point2F& lowerRight,
                              const ColorI& color)
{
   if (mTextQueueVertices && queueFill(upperLeft, lowerRight, color))
      return;
   const Point2F corners[4] = {upperLeft, {lowerRight.x, upperLeft.y},
                               {upperLeft.x, lowerRight.y}, lowerRight};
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

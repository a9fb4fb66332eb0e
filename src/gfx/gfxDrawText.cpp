// GFXDevice's text drawing. The glyphs of one call are queued per font
// sheet, written into one volatile vertex buffer (six vertices a glyph, the
// glyphs of each sheet together) and drawn with one call per sheet, so that
// text costs a draw per sheet whatever its length. The bookkeeping lives in
// the frame-temporary allocator: drawing text allocates nothing on the heap.
#include "gfx/gfxDevice.h"

#include "core/frameTemp.h"
#include "core/unicode.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxVertexTypes.h"
#include "math/mMathFn.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// One queued glyph: its code, pen position and colour.
struct QueuedChar
{
   S32 code;
   F32 x;
   GFXVertexColor color;
};

// The glyphs of one sheet; room for the whole text follows the header.
struct SheetQueue
{
   S32 numChars;
   S32 startVertex;
   QueuedChar* chars;
};

// Frame-temporary memory aligned for the records (the allocator aligns to 4).
void* allocAligned(U32 size)
{
   auto address = reinterpret_cast<uintptr_t>(FrameTemp::alloc(size + 4));
   return address ? reinterpret_cast<void*>((address + 7) & ~uintptr_t(7)) : nullptr;
}

// The sheet table, indexed by sheet number; cleared for every call.
Vector<SheetQueue*>& sheetTable()
{
   static Vector<SheetQueue*> table = [] {
      Vector<SheetQueue*> t;
      t.reserve(64);
      return t;
   }();
   return table;
}

// The colour index of a colour code, or -1: 1-7 are 0-6, 11, 12 and 14 are
// 7, 8 and 9.
S32 colorIndexOf(UTF16 code)
{
   if (code >= 1 && code <= 7)
      return S32(code) - 1;
   switch (code)
   {
   case 11: return 7;
   case 12: return 8;
   case 14: return 9;
   default: return -1;
   }
}

enum : UTF16
{
   CodeTab = 9,
   CodeRestore = 15,
   CodeSave = 16,
   CodeRestoreToo = 17,
};

// Writes six vertices for each queued glyph, the sheets in ascending order,
// and draws every sheet's glyphs with one call.
void renderTextBatch(GFXDevice& device, GFont* font, const Point2I& point,
                     Vector<SheetQueue*>& table, U32 queued, F32 rotation)
{
   device.setRenderState(GFXRSLighting, 0);
   device.setRenderState(GFXRSCullMode, GFXCullNone);
   device.setRenderState(GFXRSAlphaBlendEnable, 1);
   device.setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device.setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device.setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
   device.setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterPoint);
   device.setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device.setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);
   device.setTextureStageState(0, GFXTSSColorOp, GFXTOPAdd);
   device.setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);

   // A rotation turns the text about its anchor point.
   const bool rotated = rotation != 0.0f;
   MatrixF turn;
   if (rotated)
      turn.set(EulerF(0.0f, 0.0f, mDegToRad(rotation)),
               Point3F(F32(point.x), F32(point.y), 0.0f));
   const Point3F anchor(F32(point.x), F32(point.y), 0.0f);

   GFXVertexBufferHandle buffer;
   buffer.set(&device, queued * 6, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
              GFXBufferTypeVolatile);
   auto* out = static_cast<GFXVertexPCT*>(buffer.lock());
   if (!out)
      return;
   const F32 offset = device.getFillConventionOffset();
   const F32 top0 = F32(point.y) + F32(font->getBaseline());
   S32 written = 0;
   for (U32 sheet = 0; sheet < table.size(); ++sheet)
   {
      SheetQueue* record = table[sheet];
      if (!record)
         continue;
      record->startVertex = written;
      const GBitmap* bitmap = font->getSheetBitmap(sheet);
      const F32 texW = bitmap ? F32(bitmap->getWidth()) : 1.0f;
      const F32 texH = bitmap ? F32(bitmap->getHeight()) : 1.0f;
      for (S32 i = 0; i < record->numChars; ++i)
      {
         const QueuedChar& queuedChar = record->chars[i];
         const GFont::CharInfo& info = font->getCharInfo(UTF16(queuedChar.code));
         const F32 left = queuedChar.x + info.xOrigin - offset;
         const F32 top = top0 - info.yOrigin - offset;
         const F32 right = left + info.width, bottom = top + info.height;
         const F32 u0 = info.xOffset / texW, u1 = (info.xOffset + info.width) / texW;
         const F32 v0 = info.yOffset / texH, v1 = (info.yOffset + info.height) / texH;
         const F32 corners[6][4] = {{left, top, u0, v0},     {left, bottom, u0, v1},
                                    {right, bottom, u1, v1}, {right, bottom, u1, v1},
                                    {right, top, u1, v0},    {left, top, u0, v0}};
         for (const auto& corner : corners)
         {
            GFXVertexPCT& vertex = out[written++];
            vertex.point.set(corner[0], corner[1], 0.0f);
            if (rotated)
            {
               vertex.point -= anchor;
               turn.mulPointInPlace(vertex.point);
            }
            vertex.color = queuedChar.color;
            vertex.texCoord.set(corner[2], corner[3]);
         }
      }
   }
   buffer.unlock();

   device.setCurrentVertexBuffer(buffer.get());
   for (U32 sheet = 0; sheet < table.size(); ++sheet)
   {
      if (!table[sheet] || !table[sheet]->numChars)
         continue;
      device.setupGenericShaders(2);
      device.setTexture(0, font->getTextureSheet(sheet));
      device.drawPrimitive(GFXTriangleList, U32(table[sheet]->startVertex),
                           U32(table[sheet]->numChars) * 2);
   }
   device.setCurrentVertexBuffer(nullptr);
   device.setTexture(0, nullptr);
   device.setRenderState(GFXRSAlphaBlendEnable, 0);
   device.setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device.setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
}
} // namespace

U32 GFXDevice::drawText(GFont* font, const Point2I& point, const UTF8* text,
                        const ColorI* colorTable, U32 maxColorIndex, F32 rotation)
{
   if (!text)
      return 0;
   return drawTextUtf8(font, point, text, U32(std::strlen(text)), colorTable, maxColorIndex,
                       rotation);
}

U32 GFXDevice::drawTextUtf8(GFont* font, const Point2I& point, const UTF8* text, U32 bytes,
                            const ColorI* colorTable, U32 maxColorIndex, F32 rotation)
{
   if (!font || !text || bytes == 0)
      return 0;
   FrameTemp::Mark mark;
   U32 units = 0;
   const UTF16* wide = convertUTF8NtoUTF16Temp(text, bytes, units);
   return drawTextN(font, point, wide, units, colorTable, maxColorIndex, rotation);
}

U32 GFXDevice::drawTextN(GFont* font, const Point2I& point, const UTF16* text, U32 count,
                         const ColorI* colorTable, U32 maxColorIndex, F32 rotation)
{
   if (!font || !text || count == 0)
      return 0;
   // Long texts go in pieces, each starting where the previous one ended.
   U32 advance = 0;
   Point2I pen = point;
   while (count > 0)
   {
      const U32 piece = std::min(count, MaxTextBatch);
      const U32 moved =
          drawTextPiece(font, pen, text, piece, colorTable, maxColorIndex, rotation);
      advance += moved;
      pen.x += S32(moved);
      if (std::find(text, text + piece, UTF16(0)) != text + piece)
         break;
      text += piece;
      count -= piece;
   }
   return advance;
}

U32 GFXDevice::drawTextPiece(GFont* font, const Point2I& point, const UTF16* text, U32 count,
                             const ColorI* colorTable, U32 maxColorIndex, F32 rotation)
{
   FrameTemp::Mark mark;
   Vector<SheetQueue*>& table = sheetTable();
   table.clear();

   // Queue the glyphs of each sheet and follow the colour codes.
   GFXVertexColor color = mBitmapModulation;
   F32 x = F32(point.x);
   U32 queued = 0;
   for (U32 i = 0; i < count && text[i]; ++i)
   {
      const UTF16 code = text[i];
      const S32 colorIndex = colorIndexOf(code);
      if (colorIndex >= 0)
      {
         if (colorTable && U32(colorIndex) <= maxColorIndex)
            mBitmapModulation = color = GFXVertexColor(colorTable[colorIndex]);
         continue;
      }
      if (code == CodeTab)
      {
         x += F32(3 * font->getSpaceAdvance());
         continue;
      }
      if (code == CodeRestore || code == CodeRestoreToo)
      {
         mBitmapModulation = color = mTextAnchorColor;
         continue;
      }
      if (code == CodeSave)
      {
         mTextAnchorColor = mBitmapModulation;
         continue;
      }
      if (!font->isValidChar(code))
         continue;
      const GFont::CharInfo& info = font->getCharInfo(code);
      if (info.width && info.height && info.bitmapIndex >= 0)
      {
         const U32 sheet = U32(info.bitmapIndex);
         while (table.size() <= sheet)
            table.push_back(nullptr);
         if (!table[sheet])
         {
            auto* record = static_cast<SheetQueue*>(allocAligned(sizeof(SheetQueue)));
            auto* chars = static_cast<QueuedChar*>(allocAligned(count * sizeof(QueuedChar)));
            if (!record || !chars)
               break;
            *record = {0, 0, chars};
            table[sheet] = record;
         }
         table[sheet]->chars[table[sheet]->numChars++] = {S32(code), x, color};
         ++queued;
      }
      x += F32(info.xIncrement);
   }
   if (queued)
      renderTextBatch(*this, font, point, table, queued, rotation);
   return U32(S32(x) - point.x);
}

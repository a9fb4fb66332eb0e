// GFXDevice's text drawing. The glyphs of one call are queued per font
// sheet, written into one volatile vertex buffer (six vertices a glyph, the
// glyphs of each sheet together) and drawn with one call per sheet, so that
// text costs a draw per sheet whatever its length. While the device batches
// text, the vertices wait in the device's own array instead, and the texts
// that follow on the same sheet join them until something else happens on
// the device. The bookkeeping lives in the frame-temporary allocator:
// drawing text allocates nothing on the heap (the waiting array is made once).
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
#include <utility>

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

// Cuts a glyph's span [low, high] on one axis to [clipLow, clipHigh], moving
// its texture coordinates t0 and t1 along (texels of `size` to a sheet).
void cutToClip(F32& low, F32& high, F32& t0, F32& t1, F32 clipLow, F32 clipHigh, F32 size)
{
   if (low < clipLow)
   {
      t0 += (clipLow - low) / size;
      low = clipLow;
   }
   if (high > clipHigh)
   {
      t1 -= (high - clipHigh) / size;
      high = clipHigh;
   }
}

// Where the glyphs of one text go: the pen's line, the fill convention and
// a rotation about the anchor point.
struct GlyphPlacement
{
   GFont* font;
   F32 top0;
   F32 offset;
   bool rotated;
   MatrixF turn;
   Point3F anchor;

   GlyphPlacement(GFXDevice& device, GFont* textFont, const Point2I& point, F32 rotation)
       : font(textFont), top0(F32(point.y) + F32(textFont->getBaseline())),
         offset(device.getFillConventionOffset()), rotated(rotation != 0.0f),
         anchor(F32(point.x), F32(point.y), 0.0f)
   {
      if (rotated)
         turn.set(EulerF(0.0f, 0.0f, mDegToRad(rotation)), anchor);
   }

   // Six vertices for each glyph of the sheet's record; returns the end.
   // With a clip rectangle (unrotated text only) each glyph is cut to the
   // pixels inside it, its texture coordinates with it, and a glyph with
   // none there is left out: the pixels a draw clipped to the rectangle
   // would give, on sheets whose sides are powers of two exactly.
   GFXVertexPCT* write(GFXVertexPCT* out, U32 sheet, const SheetQueue& record,
                       const RectI* clip = nullptr) const
   {
      F32 clipL = 0.0f, clipT = 0.0f, clipR = 0.0f, clipB = 0.0f;
      if (clip)
      {
         clipL = F32(clip->point.x) - offset;
         clipT = F32(clip->point.y) - offset;
         clipR = clipL + F32(clip->extent.x);
         clipB = clipT + F32(clip->extent.y);
      }
      const GBitmap* bitmap = font->getSheetBitmap(sheet);
      const F32 texW = bitmap ? F32(bitmap->getWidth()) : 1.0f;
      const F32 texH = bitmap ? F32(bitmap->getHeight()) : 1.0f;
      for (S32 i = 0; i < record.numChars; ++i)
      {
         const QueuedChar& queuedChar = record.chars[i];
         const GFont::CharInfo& info = font->getCharInfo(UTF16(queuedChar.code));
         F32 left = queuedChar.x + info.xOrigin - offset;
         F32 top = top0 - info.yOrigin - offset;
         F32 right = left + info.width, bottom = top + info.height;
         F32 u0 = info.xOffset / texW, u1 = (info.xOffset + info.width) / texW;
         F32 v0 = info.yOffset / texH, v1 = (info.yOffset + info.height) / texH;
         if (clip)
         {
            if (right <= clipL || left >= clipR || bottom <= clipT || top >= clipB)
               continue;
            // Whole pixels are cut off: the texture coordinates move by whole texels.
            cutToClip(left, right, u0, u1, clipL, clipR, texW);
            cutToClip(top, bottom, v0, v1, clipT, clipB, texH);
         }
         const F32 corners[6][4] = {{left, top, u0, v0},     {left, bottom, u0, v1},
                                    {right, bottom, u1, v1}, {right, bottom, u1, v1},
                                    {right, top, u1, v0},    {left, top, u0, v0}};
         for (const auto& corner : corners)
         {
            GFXVertexPCT& vertex = *out++;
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
      return out;
   }
};

// Writes six vertices for each queued glyph, the sheets in ascending order,
// and draws every sheet's glyphs with one call.
void renderTextBatch(GFXDevice& device, const GlyphPlacement& placement,
                     Vector<SheetQueue*>& table, U32 queued)
{
   device.setTextStates();
   GFXVertexBufferHandle buffer;
   buffer.set(&device, queued * 6, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
              GFXBufferTypeVolatile);
   auto* out = static_cast<GFXVertexPCT*>(buffer.lock());
   if (!out)
   {
      device.leaveTextStates();
      return;
   }
   S32 written = 0;
   for (U32 sheet = 0; sheet < table.size(); ++sheet)
   {
      SheetQueue* record = table[sheet];
      if (!record)
         continue;
      record->startVertex = written;
      written += record->numChars * 6;
      out = placement.write(out, sheet, *record);
   }
   buffer.unlock();

   device.setCurrentVertexBuffer(buffer.get());
   for (U32 sheet = 0; sheet < table.size(); ++sheet)
   {
      if (!table[sheet] || !table[sheet]->numChars)
         continue;
      device.setupGenericShaders(2);
      device.setTexture(0, placement.font->getTextureSheet(sheet));
      device.drawPrimitive(GFXTriangleList, U32(table[sheet]->startVertex),
                           U32(table[sheet]->numChars) * 2);
   }
   device.leaveTextStates();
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
   if (!queued)
      return U32(S32(x) - point.x);
   const GlyphPlacement placement(*this, font, point, rotation);
   if (!mTextBatchDepth)
   {
      renderTextBatch(*this, placement, table, queued);
      return U32(S32(x) - point.x);
   }
   // Batching: each sheet's glyphs join the waiting ones when these are on
   // the same sheet and there is room.
   if (!mTextQueue)
      mTextQueue.reset(new GFXVertexPCT[MaxTextBatch * 6]);
   for (U32 sheet = 0; sheet < table.size(); ++sheet)
   {
      const SheetQueue* record = table[sheet];
      if (!record || !record->numChars)
         continue;
      GFXTextureObject* texture = font->getTextureSheet(sheet);
      const U32 room = U32(record->numChars) * 6;
      // Unrotated text in screen space is cut to its clip rectangle here and
      // may wait across clip rectangles; other text waits only with glyphs
      // under the same matrices and viewport.
      const bool inScreenSpace = mScreenSpace && !placement.rotated;
      if (mTextQueueVertices &&
          (mTextQueueSheet.get() != texture || mTextQueueVertices + room > MaxTextBatch * 6 ||
           (mTextQueueInScreenSpace && !inScreenSpace)))
         drawQueuedText();
      GFXVertexPCT* start = mTextQueue.get() + mTextQueueVertices;
      const U32 written = U32(
          placement.write(start, sheet, *record, inScreenSpace ? &mClipRect : nullptr) - start);
      if (!written)
         continue;
      if (!mTextQueueVertices)
      {
         mTextQueueInScreenSpace = inScreenSpace;
         mTextQueueArea = mClipRect;
      }
      else if (mTextQueueInScreenSpace)
         widenTextQueueArea();
      mTextQueueSheet = texture;
      mTextQueueVertices += written;
   }
   // The device is left as drawing the text leaves it; the waiting glyphs
   // stand aside meanwhile, or these setters would draw them.
   const U32 waiting = std::exchange(mTextQueueVertices, 0);
   setTextStates();
   setupGenericShaders(2);
   leaveTextStates();
   mTextQueueVertices = waiting;
   return U32(S32(x) - point.x);
}

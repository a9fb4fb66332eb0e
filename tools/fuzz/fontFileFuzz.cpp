// libFuzzer target: font files. The first byte picks the reader, the rest is
// a ".uft" font cache file (GFont::read) or an old ".gf2" description
// (GOldFont::read). An accepted font is used as drawing would use it (every
// glyph's sheet rectangle read, texts measured, line breaks found) and
// written back, which must read again.
#include "core/memStream.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/font/gFont.h"
#include "gfx/font/gOldFont.h"

#include <vector>

namespace
{
void useFont(GFont& font)
{
   U32 sum = 0;
   for (U32 code = 0; code < GFont::CodeCount; ++code)
   {
      const GFont::CharInfo* info = font.findCharInfo(UTF16(code));
      if (!info || !info->width || !info->height)
         continue;
      const GBitmap* sheet = font.getSheetBitmap(U32(info->bitmapIndex));
      if (!sheet)
         abort(); // a drawable glyph must have its sheet
      for (U32 y = 0; y < info->height; ++y)
         sum += sheet->getAddress(info->xOffset, info->yOffset + y)[info->width - 1];
   }
   font.getStrWidth("The quick brown fox\t\xC3\xA9!");
   font.getStrWidthPrecise("Wg");
   font.getBreakPos("a b c d e", 9, sum % 40, true);
   MemStream out(1 << 22);
   if (!font.write(out))
      return;
   out.setPosition(0);
   GFont back;
   if (!back.read(out))
      abort(); // what a font writes must read back
}

void useOldFont(GOldFont& font)
{
   for (U32 c = 0; c < 256; ++c)
      if (font.getCharGlyph(U8(c)) != GOldFont::NoSheet)
         font.getGlyph(font.getCharGlyph(U8(c)));
   MemStream out(1 << 20);
   if (!font.write(out))
      return;
   out.setPosition(0);
   GOldFont back;
   if (!back.read(out))
      abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), quietConsole(), true);
   (void)started;
   if (size == 0)
      return 0;
   std::vector<U8> bytes(data + 1, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   if (data[0] & 1)
   {
      GOldFont font;
      if (font.read(stream))
         useOldFont(font);
   }
   else
   {
      GFont font;
      if (font.read(stream))
         useFont(font);
   }
   return 0;
}

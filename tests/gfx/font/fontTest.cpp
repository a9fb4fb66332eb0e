// GFont and its cache file: the hand-made ".uft" fixture read through the
// resource manager and written back byte for byte, damaged files refused and
// rebuilt from the face, glyph packing, measuring against FreeType itself,
// line breaking, strips, and the font cache's script functions.
#include "fontTestSupport.h"

#include "core/fileStream.h"
#include "core/memStream.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace
{
std::vector<U8> writeFont(GFont& font)
{
   MemStream stream(1 << 20);
   EXPECT_TRUE(font.write(stream));
   const U8* bytes = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(bytes, bytes + stream.getPosition());
}

bool readFont(const std::vector<U8>& bytes)
{
   std::vector<U8> copy = bytes;
   MemStream stream(U32(copy.size()), copy.data(), true, false);
   GFont font;
   return font.read(stream);
}

// Where the fixture's only sheet (a PNG) starts, and where the bytes after
// the last sheet (the PNG's IEND chunk and its CRC) start.
constexpr size_t FixtureHeaderSize = 4 + 8 + 24 + 4 + 2 * 9 + 4;
size_t tailStart(const std::vector<U8>& bytes)
{
   const U8 iend[4] = {'I', 'E', 'N', 'D'};
   auto at = std::search(bytes.begin(), bytes.end(), iend, iend + 4);
   return size_t(at - bytes.begin()) + 8;
}

// The sum of FreeType's advances for the text, with the face fontconfig
// gives the name, at cell height `size` (as the rasteriser promises).
U32 freeTypeWidth(const char* faceName, U32 size, const char* text, FT_Bitmap* lastBitmap = nullptr)
{
   FcInit();
   FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(faceName));
   FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
   FcDefaultSubstitute(pattern);
   FcResult result;
   FcPattern* match = FcFontMatch(nullptr, pattern, &result);
   FcChar8* file = nullptr;
   FcPatternGetString(match, FC_FILE, 0, &file);
   FT_Library library;
   FT_Init_FreeType(&library);
   FT_Face face;
   EXPECT_EQ(0, FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face));
   FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(size) * 64, 0, 0};
   FT_Request_Size(face, &request);
   U32 width = 0;
   for (const char* c = text; *c; ++c)
   {
      FT_Load_Char(face, FT_ULong(U8(*c)), FT_LOAD_RENDER);
      width += U32((face->glyph->advance.x + 32) >> 6);
      if (lastBitmap)
         *lastBitmap = face->glyph->bitmap; // sizes only; the buffer goes with the face
   }
   FT_Done_Face(face);
   FT_Done_FreeType(library);
   FcPatternDestroy(match);
   FcPatternDestroy(pattern);
   return width;
}

class FontCacheTest : public FontSuite
{
};
} // namespace

TEST_F(FontCacheTest, CacheFileNameHoldsFaceSizeAndCharacterSet)
{
   EXPECT_EQ("fonts/Arial 14 (ansi).uft", GFont::getCacheFileName("fonts", "Arial", 14, 0));
   EXPECT_EQ("fonts/Arial 14 (ansi).uft", getFontCacheFilename("Arial", 14));
}

TEST_F(FontCacheTest, ReadsTheHandMadeCacheFile)
{
   putFixture("Fixture 12 (ansi).uft");
   Resource<GFont> font = GFont::create("Fixture", 12, "fonts");
   ASSERT_TRUE(font);
   EXPECT_EQ(FontFixture::Height, font->getHeight());
   EXPECT_EQ(FontFixture::Baseline, font->getBaseline());
   EXPECT_EQ(3u, font->getDescent());
   EXPECT_EQ(2u, font->getGlyphCount());
   EXPECT_STREQ("fonts/Fixture 12 (ansi).uft", font->getCacheFilePath());

   const GFont::CharInfo* a = font->findCharInfo('A');
   ASSERT_NE(nullptr, a);
   EXPECT_EQ(0, a->bitmapIndex);
   EXPECT_EQ(FontFixture::AWidth, a->width);
   EXPECT_EQ(FontFixture::AHeight, a->height);
   EXPECT_EQ(FontFixture::AXOrigin, a->xOrigin);
   EXPECT_EQ(FontFixture::AYOrigin, a->yOrigin);
   EXPECT_EQ(S8(FontFixture::AAdvance), a->xIncrement);
   ASSERT_EQ(1u, font->getTextureSheetCount());
   const GBitmap* sheet = font->getSheetBitmap(0);
   for (U32 y = 0; y < 4; ++y)
      for (U32 x = 0; x < 3; ++x)
         EXPECT_EQ(FontFixture::kAPixels[y][x], *sheet->getAddress(x, y)) << x << "," << y;
   EXPECT_EQ(nullptr, font->findCharInfo('B'));

   // "A A": two advances of 5 and a space of 4, from the file alone.
   EXPECT_EQ(14u, font->getStrWidth("A A"));
   EXPECT_EQ(5u, font->getStrWidthPrecise("A"));
}

TEST_F(FontCacheTest, WritesTheFixtureBackByteForByte)
{
   const std::vector<U8> fixture = readFileBytes(FontFixture::path("Fixture 12 (ansi).uft"));
   std::vector<U8> copy = fixture;
   MemStream in(U32(copy.size()), copy.data(), true, false);
   GFont font;
   ASSERT_TRUE(font.read(in));
   const std::vector<U8> written = writeFont(font);

   // The records before the sheet and the packing state and remap after it
   // are the same bytes (the sheet's PNG encoding may differ).
   ASSERT_GT(written.size(), FixtureHeaderSize);
   EXPECT_TRUE(std::equal(fixture.begin(), fixture.begin() + FixtureHeaderSize, written.begin()));
   const std::vector<U8> fixtureTail(fixture.begin() + tailStart(fixture), fixture.end());
   const std::vector<U8> writtenTail(written.begin() + tailStart(written), written.end());
   EXPECT_EQ(fixtureTail, writtenTail);
   EXPECT_GT(fixtureTail.size(), 24u);
   EXPECT_TRUE(readFont(written));
}

TEST_F(FontCacheTest, EmptyFontWritesNoRemap)
{
   std::unique_ptr<GFont> font(GFont::createFromPlatform(new FakePlatformFont, "Fake", 20, 0));
   const std::vector<U8> bytes = writeFont(*font);
   const U8 tail[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
   ASSERT_GT(bytes.size(), 8u);
   EXPECT_EQ(0, std::memcmp(tail, bytes.data() + bytes.size() - 8, 8));
   std::vector<U8> copy = bytes;
   MemStream in(U32(copy.size()), copy.data(), true, false);
   GFont back;
   ASSERT_TRUE(back.read(in));
   EXPECT_EQ(0u, back.getGlyphCount());
   for (U32 code : {0u, 0x41u, 0xFFFFu})
      EXPECT_EQ(nullptr, back.findCharInfo(UTF16(code)));
}

TEST_F(FontCacheTest, RefusesEveryTruncationOfTheFixture)
{
   const std::vector<U8> fixture = readFileBytes(FontFixture::path("Fixture 12 (ansi).uft"));
   ASSERT_TRUE(readFont(fixture));
   for (size_t length = 0; length < fixture.size(); ++length)
      EXPECT_FALSE(readFont(std::vector<U8>(fixture.begin(), fixture.begin() + length)))
          << "cut at " << length;
}

TEST_F(FontCacheTest, RefusesNumbersThatDoNotFit)
{
   const std::vector<U8> fixture = readFileBytes(FontFixture::path("Fixture 12 (ansi).uft"));
   const size_t glyphCount = 4 + 8 + 24, glyph0 = glyphCount + 4;
   struct Damage
   {
      const char* what;
      size_t offset;
      std::vector<U8> bytes;
   } damages[] = {
       {"version 3", 0, {3}},
       {"charset 99", 4 + 8 + 4, {99}},
       {"glyph count beyond the file", glyphCount, {0xFF, 0xFF, 0xFF, 0x0F}},
       {"sheet index past the sheets", glyph0, {5, 0}},
       {"glyph past the sheet's edge", glyph0 + 2, {254}},
       {"height above a sheet", 4 + 8 + 8, {0x01, 0x02}},
       {"sheet count beyond the file", FixtureHeaderSize - 4, {0x40, 0, 0, 0}},
   };
   for (const Damage& damage : damages)
   {
      std::vector<U8> bytes = fixture;
      std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + damage.offset);
      EXPECT_FALSE(readFont(bytes)) << damage.what;
   }
   // The remap's last code beyond the table.
   std::vector<U8> bytes = fixture;
   const size_t lastCode = tailStart(bytes) + 16;
   bytes[lastCode + 2] = 1; // 0x10041
   EXPECT_FALSE(readFont(bytes));
}

// The fixture with `sheets` copies of its sheet and its glyph 'A' on sheet
// `aSheet`.
std::vector<U8> fixtureWithSheets(U32 sheets, U8 aSheet)
{
   const std::vector<U8> fixture = readFileBytes(FontFixture::path("Fixture 12 (ansi).uft"));
   const size_t tail = tailStart(fixture);
   std::vector<U8> bytes(fixture.begin(), fixture.begin() + FixtureHeaderSize);
   const size_t sheetCount = FixtureHeaderSize - 4, glyphA = sheetCount - 18;
   EXPECT_EQ(0, bytes[glyphA]); // the fixture's glyphs: A on sheet 0, then the space
   bytes[glyphA] = aSheet;
   for (U32 i = 0; i < 4; ++i)
      bytes[sheetCount + i] = U8(sheets >> (8 * i));
   for (U32 i = 0; i < sheets; ++i)
      bytes.insert(bytes.end(), fixture.begin() + FixtureHeaderSize, fixture.begin() + tail);
   bytes.insert(bytes.end(), fixture.begin() + tail, fixture.end());
   return bytes;
}

// A file may hold only the sheets its glyphs lie on: sheets nothing uses
// (each a small PNG that costs a whole sheet in memory) are refused before
// they are read, through the resource manager as any cache file.
TEST_F(FontCacheTest, RefusesSheetsNoGlyphLiesOn)
{
   EXPECT_TRUE(readFont(fixtureWithSheets(1, 0)));
   EXPECT_TRUE(readFont(fixtureWithSheets(2, 1)));
   EXPECT_FALSE(readFont(fixtureWithSheets(2, 0)));
   EXPECT_FALSE(readFont(fixtureWithSheets(3, 1)));

   const char* path = "fonts/Fixture 12 (ansi).uft";
   writeFileBytes(mRoot / path, fixtureWithSheets(300, 0));
   scan();
   EXPECT_FALSE(ResManager::get()->load(path));
   writeFileBytes(mRoot / path, fixtureWithSheets(2, 1));
   scan();
   Resource<GFont> font = ResManager::get()->load(path);
   ASSERT_TRUE(font);
   EXPECT_EQ(2u, font->getTextureSheetCount());
   EXPECT_EQ(1, font->findCharInfo('A')->bitmapIndex);
}

TEST_F(FontCacheTest, DamagedCacheFileIsRebuiltFromTheFace)
{
   {
      Resource<GFont> font = GFont::create("Arial", 14, "fonts");
      ASSERT_TRUE(font);
      EXPECT_TRUE(font->hasPlatformFont());
      EXPECT_GT(font->getStrWidth("Hi"), 0u);
   }
   ResManager::get()->purge(); // the font writes its cache file
   const std::string file = mRoot / "fonts/Arial 14 (ansi).uft";
   std::vector<U8> bytes = readFileBytes(file);
   ASSERT_GT(bytes.size(), 100u);
   bytes.resize(bytes.size() / 2);
   writeFileBytes(file, bytes);
   scan();

   ConsoleCapture quiet;
   {
      Resource<GFont> font = GFont::create("Arial", 14, "fonts");
      ASSERT_TRUE(font);
      EXPECT_TRUE(font->hasPlatformFont());
      EXPECT_EQ(0u, font->getGlyphCount()); // nothing of the damaged file was taken
      font->getStrWidth("Ok");
   }
   ResManager::get()->purge();
   scan();
   Resource<GFont> again = GFont::create("Arial", 14, "fonts");
   ASSERT_TRUE(again);
   EXPECT_EQ(2u, again->getGlyphCount());
   EXPECT_NE(nullptr, again->findCharInfo('O'));
}

TEST_F(FontCacheTest, WidthsAndExtentsMatchFreeType)
{
   Resource<GFont> font = GFont::create("Arial", 14, "fonts");
   ASSERT_TRUE(font);
   for (const char* text : {"Hello, World!", "Wg|j", "The quick brown fox"})
      EXPECT_EQ(freeTypeWidth("Arial", 14, text), font->getStrWidth(text)) << text;
   FT_Bitmap bitmap = {};
   freeTypeWidth("Arial", 14, "H", &bitmap);
   const GFont::CharInfo& h = font->getCharInfo('H');
   EXPECT_EQ(bitmap.width, h.width);
   EXPECT_EQ(bitmap.rows, h.height);
   EXPECT_EQ(14u, font->getHeight());
   // A missing face is served by another installed face, as font matching does.
   Resource<GFont> other = GFont::create("No Such Face At All", 12, "fonts");
   EXPECT_TRUE(other);
}

TEST_F(FontCacheTest, SizeZeroIsSixteen)
{
   Resource<GFont> font = GFont::create("Arial", 0, "fonts");
   ASSERT_TRUE(font);
   EXPECT_EQ(16u, font->getFontSize());
   EXPECT_FALSE(GFont::create("Arial", 1000, "fonts"));
}

TEST_F(FontCacheTest, GlyphsArePackedInRowsAndSheets)
{
   // Glyphs 20 wide in rows 20 high: 12 fit a row, 12 rows a sheet.
   std::unique_ptr<GFont> font(GFont::createFromPlatform(new FakePlatformFont, "Fake", 20, 0));
   std::vector<UTF16> codes;
   for (U32 i = 0; i < 150; ++i)
      codes.push_back(UTF16(0x100 + i));
   for (UTF16 code : codes)
      ASSERT_TRUE(font->isValidChar(code));
   const GFont::CharInfo& last = font->getCharInfo(codes[11]);
   EXPECT_EQ(220, last.xOffset);
   const GFont::CharInfo& wrapped = font->getCharInfo(codes[12]); // curX 240 + 20 > 255
   EXPECT_EQ(0, wrapped.xOffset);
   EXPECT_EQ(20, wrapped.yOffset);
   const GFont::CharInfo& nextSheet = font->getCharInfo(codes[144]); // row 12 would reach 260
   EXPECT_EQ(1, nextSheet.bitmapIndex);
   EXPECT_EQ(0, nextSheet.xOffset);
   EXPECT_EQ(0, nextSheet.yOffset);
   EXPECT_EQ(2u, font->getTextureSheetCount());
   EXPECT_EQ(U8(codes[144]), *font->getSheetBitmap(1)->getAddress(5, 5));

   // The space takes an advance and no room.
   const GFont::CharInfo& space = font->getCharInfo(' ');
   EXPECT_EQ(5, space.xIncrement);
   EXPECT_EQ(0, space.width);
   const GFont::CharInfo& after = font->getCharInfo('x');
   EXPECT_EQ(font->getCharInfo(codes[149]).xOffset + 20, after.xOffset);
   // Control codes have no glyph.
   EXPECT_FALSE(font->isValidChar(1));
   EXPECT_FALSE(font->isValidChar('\t'));
}

TEST_F(FontCacheTest, MeasuresTabsOverhangAndBreaks)
{
   std::unique_ptr<GFont> font(GFont::createFromPlatform(new FakePlatformFont, "Fake", 20, 0));
   EXPECT_EQ(0u, font->getStrWidth(""));
   EXPECT_EQ(21u + 15u + 21u, font->getStrWidth("a\tb")); // a tab is three spaces
   EXPECT_EQ(21u, font->getStrWidth("W"));
   EXPECT_EQ(25u, font->getStrWidthPrecise("W")); // 25 wide, advance 21
   EXPECT_EQ(42u, font->getStrWidthPrecise("WA"));
   EXPECT_EQ(21u, font->getStrNWidth("abc", 1));

   struct Case
   {
      const char* text;
      U32 width;
      bool onSpace;
      U32 expected;
   } cases[] = {
       {"ab cd", 80, true, 3},  // d does not fit: back to after the space
       {"ab cd", 80, false, 4}, // or at d itself
       {"abcd", 50, true, 2},   // no space to go back to
       {"ab", 1000, true, 2},   // all fits
       {"", 50, true, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, font->getBreakPos(c.text, U32(std::strlen(c.text)), c.width, c.onSpace))
          << c.text << " in " << c.width;
}

TEST_F(FontCacheTest, StripsExportAndImportTheGlyphs)
{
   std::unique_ptr<GFont> font(GFont::createFromPlatform(new FakePlatformFont(20, 6, 8), "Fake", 20, 0));
   font->getStrWidth("abc");
   ASSERT_TRUE(font->exportStrip("fonts/strip.png", 1, 0));
   // 3 glyphs of 6 + 2 margin; tops at baseline - yOrigin = 0, so 8 + 2 high.
   std::unique_ptr<GBitmap> strip(GBitmap::loadFromBaseName("fonts/strip"));
   ASSERT_TRUE(strip);
   EXPECT_EQ(24u, strip->getWidth());
   EXPECT_EQ(10u, strip->getHeight());
   EXPECT_EQ(0, *strip->getAddress(0, 0));
   EXPECT_EQ('a', *strip->getAddress(1, 1));
   EXPECT_EQ('b', *strip->getAddress(9, 1));

   ASSERT_TRUE(font->importStrip("fonts/strip", 1, 0));
   for (UTF16 code : {UTF16('a'), UTF16('b'), UTF16('c')})
   {
      const GFont::CharInfo* info = font->findCharInfo(code);
      ASSERT_NE(nullptr, info);
      EXPECT_EQ(8, info->width);
      EXPECT_EQ(10, info->height);
      const GBitmap* sheet = font->getSheetBitmap(U32(info->bitmapIndex));
      EXPECT_EQ(0, *sheet->getAddress(info->xOffset, info->yOffset));
      EXPECT_EQ(code, *sheet->getAddress(info->xOffset + 1, info->yOffset + 1));
      EXPECT_EQ(code, *sheet->getAddress(info->xOffset + 6, info->yOffset + 8));
   }
}

// An edited strip saved as a palettised image (an 8-bit BMP, as image
// editors save greys) is imported through its palette, and the cache written
// afterwards holds the glyphs.
TEST_F(FontCacheTest, ImportCachedFontTakesAPalettisedStrip)
{
   ResManager::get()->registerExtension(".bmp", constructBitmapBMP);
   {
      Resource<GFont> font = GFont::create("Arial", 14, "fonts");
      ASSERT_TRUE(font);
      font->getStrWidth("ab");
   }
   Con::evaluate("exportCachedFont(\"Arial\", 14, \"fonts/strip.png\", 0, 0);");
   std::unique_ptr<GBitmap> strip(GBitmap::loadFromBaseName("fonts/strip"));
   ASSERT_TRUE(strip);
   // The same strip as an 8-bit BMP whose palette maps index i to grey 255 - i
   // (so that only the palette gives the right coverage).
   const U32 w = strip->getWidth(), h = strip->getHeight(), row = (w + 3) & ~3u;
   std::vector<U8> bmp = {'B', 'M'};
   auto put = [&](U32 value, U32 bytes) {
      for (U32 i = 0; i < bytes; ++i)
         bmp.push_back(U8(value >> (8 * i)));
   };
   put(14 + 40 + 1024 + row * h, 4);
   put(0, 4);
   put(14 + 40 + 1024, 4);
   for (U32 v : {40u, w, h})
      put(v, 4);
   put(1, 2);
   put(8, 2);
   for (U32 v : {0u, row * h, 2835u, 2835u, 256u, 0u})
      put(v, 4);
   for (U32 i = 0; i < 256; ++i)
      put((255 - i) * 0x010101, 4);
   for (U32 y = h; y-- > 0;)
   {
      for (U32 x = 0; x < w; ++x)
         bmp.push_back(U8(255 - *strip->getAddress(x, y)));
      bmp.resize(bmp.size() + row - w, 0);
   }
   writeFileBytes(mRoot / "fonts/edited.bmp", bmp);
   scan();

   ConsoleCapture capture;
   Con::evaluate("importCachedFont(\"Arial\", 14, \"fonts/edited.bmp\", 0, 0);");
   EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];
   ResManager::get()->purge(); // the font writes its cache file
   scan();
   Resource<GFont> font = GFont::create("Arial", 14, "fonts");
   ASSERT_TRUE(font);
   const GFont::CharInfo* a = font->findCharInfo('a');
   ASSERT_NE(nullptr, a);
   const GBitmap* sheet = font->getSheetBitmap(U32(a->bitmapIndex));
   ASSERT_NE(nullptr, sheet);
   EXPECT_EQ(GFXFormatA8, sheet->getFormat());
   U32 covered = 0;
   for (U32 y = 0; y < a->height; ++y)
      for (U32 x = 0; x < a->width; ++x)
         covered += *sheet->getAddress(a->xOffset + x, a->yOffset + y) > 128;
   EXPECT_GT(covered, 5u);
}

TEST_F(FontCacheTest, ScriptFunctionsFillReportAndWriteTheCache)
{
   ConsoleCapture capture;
   Con::evaluate("populateFontCacheRange(\"Arial\", 14, 65, 68);");
   Con::evaluate("populateFontCacheRange(\"Arial\", 14, 70, 68);");
   {
      Resource<GFont> font = GFont::create("Arial", 14, "fonts");
      ASSERT_TRUE(font);
      for (char c : {'A', 'B', 'C'})
         EXPECT_NE(nullptr, font->findCharInfo(UTF16(c))) << c;
      EXPECT_EQ(nullptr, font->findCharInfo('D'));
   }
   EXPECT_EQ(std::vector<std::string>{"populateFontCacheRange - range start is after end!"},
             capture.errors());

   Con::evaluate("writeFontCache();");
   EXPECT_TRUE(std::filesystem::exists(mRoot / "fonts/Arial 14 (ansi).uft"));
   Con::evaluate("dumpFontCacheStatus();");
   std::vector<std::string> lines;
   for (const auto& line : capture.all())
      lines.push_back(line.second);
   auto has = [&](const std::string& text) {
      return std::find(lines.begin(), lines.end(), text) != lines.end();
   };
   EXPECT_TRUE(has("   Font Cache Usage Report (1 fonts found)"));
   EXPECT_TRUE(has("   'Arial' 14pt"));
   EXPECT_TRUE(has("      - 1 texture sheets, 3 mapped characters."));
   EXPECT_TRUE(has("      - Codepoints range from 0x41 to 0x43."));
   EXPECT_TRUE(has("      - Platform font is present."));

   Con::evaluate("duplicateCachedFont(\"Arial\", 14, \"Copy\");");
   ResManager::get()->purge();
   scan();
   Resource<GFont> copy = GFont::create("Copy", 14, "fonts");
   ASSERT_TRUE(copy);
   EXPECT_EQ(3u, copy->getGlyphCount());
}

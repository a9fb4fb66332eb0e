// GOldFont: packing (rows, sheets, tallest first, blank glyphs), the
// hand-made ".gf2" fixture read through the resource manager and written
// back byte for byte, damaged descriptions refused, and "generateFont"
// writing a description and sheets that load again, with one fallback face.
#include "fontTestSupport.h"

#include "core/memStream.h"

namespace
{
class OldFontTest : public FontSuite
{
};

std::vector<U8> writeOldFont(const GOldFont& font)
{
   MemStream stream(1 << 16);
   EXPECT_TRUE(font.write(stream));
   const U8* bytes = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(bytes, bytes + stream.getPosition());
}

bool readOldFont(std::vector<U8> bytes)
{
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   GOldFont font;
   return font.read(stream);
}

// A font of `count` glyphs `width` x `height` (codes from 'a').
void fill(GOldFont& font, U32 count, U32 width, U32 height)
{
   std::vector<U8> pixels(width * height, 200);
   for (U32 i = 0; i < count; ++i)
      font.insertGlyph(U8('a' + i), pixels.data(), width, width, height, 0, S32(height), S32(width));
}
} // namespace

TEST_F(OldFontTest, PacksRowsIntoOneSmallSheet)
{
   GOldFont font;
   fill(font, 15, 20, 20); // 300 pixels of width
   font.pack(20, 16);
   ASSERT_EQ(1u, font.getSheetCount());
   EXPECT_EQ(64u, font.getSheetHeight(0));
   // 12 glyphs fill the first row; the 13th starts the second.
   EXPECT_EQ(0, font.getGlyph(12).x);
   EXPECT_EQ(20, font.getGlyph(12).y);
   EXPECT_EQ(220, font.getGlyph(11).x);
   EXPECT_EQ(240u, font.getGlyph(12).stripX);
   // The glyphs' pixels stand at their places on the sheet's image.
   const GBitmap* sheet = font.getSheetImage(0);
   ASSERT_NE(nullptr, sheet);
   EXPECT_EQ(256u, sheet->getWidth());
   EXPECT_EQ(64u, sheet->getHeight());
   EXPECT_EQ(200, *sheet->getAddress(5, 25));
   EXPECT_EQ(200, *sheet->getAddress(239, 19));
   EXPECT_EQ(0, *sheet->getAddress(240, 5));
   EXPECT_EQ(0, *sheet->getAddress(60, 25));
}

TEST_F(OldFontTest, TallestGlyphsComeFirstAndSheetsFill)
{
   GOldFont font;
   std::vector<U8> pixels(30 * 30, 1);
   font.insertGlyph('a', pixels.data(), 20, 20, 20, 0, 20, 20);
   font.insertGlyph('z', pixels.data(), 20, 20, 30, 0, 30, 20);
   font.insertGlyph(' ', nullptr, 0, 0, 0, 0, 0, 7); // blank: an advance only
   font.pack(30, 24);
   const GOldFont::Glyph& tall = font.getGlyph(font.getCharGlyph('z'));
   const GOldFont::Glyph& low = font.getGlyph(font.getCharGlyph('a'));
   EXPECT_EQ(0, tall.x);
   EXPECT_EQ(20, low.x);
   const GOldFont::Glyph& space = font.getGlyph(font.getCharGlyph(' '));
   EXPECT_EQ(0u, space.sheetIndex);
   EXPECT_EQ(7, space.xAdvance);
   EXPECT_TRUE(space.pixels.empty());

   // 13 rows of 20: the 13th row would pass 256 and opens a second sheet.
   GOldFont many;
   fill(many, 12 * 13, 20, 20);
   many.pack(20, 16);
   ASSERT_EQ(2u, many.getSheetCount());
   EXPECT_EQ(256u, many.getSheetHeight(0));
   EXPECT_EQ(64u, many.getSheetHeight(1));
   EXPECT_EQ(1u, many.getGlyph(12 * 12).sheetIndex);
}

TEST_F(OldFontTest, ReadsAndWritesTheHandMadeDescription)
{
   putFixture("Fixture_12.gf2");
   Resource<GOldFont> font = ResourceManager->load("fonts/Fixture_12.gf2");
   ASSERT_TRUE(font);
   EXPECT_EQ(FontFixture::Height, font->getHeight());
   EXPECT_EQ(FontFixture::Baseline, font->getBaseline());
   ASSERT_EQ(2u, font->getGlyphCount());
   const GOldFont::Glyph& a = font->getGlyph(font->getCharGlyph('A'));
   EXPECT_EQ(FontFixture::AWidth, a.width);
   EXPECT_EQ(FontFixture::AHeight, a.height);
   EXPECT_EQ(U8(FontFixture::AXOrigin), a.xOrigin);
   EXPECT_EQ(U8(FontFixture::AYOrigin), a.yOrigin);
   EXPECT_EQ(FontFixture::AAdvance, a.xAdvance);
   EXPECT_EQ(FontFixture::SpaceAdvance, font->getGlyph(font->getCharGlyph(' ')).xAdvance);
   EXPECT_EQ(GOldFont::NoSheet, font->getCharGlyph('B'));
   EXPECT_EQ(64u, font->getSheetHeight(0));
   EXPECT_EQ(readFileBytes(FontFixture::path("Fixture_12.gf2")), writeOldFont(*font));
}

TEST_F(OldFontTest, RefusesOtherVersionsAndDamage)
{
   const std::vector<U8> fixture = readFileBytes(FontFixture::path("Fixture_12.gf2"));
   ASSERT_TRUE(readOldFont(fixture));
   const size_t glyph0 = 16, sheets = 16 + 22, map = sheets + 8;
   struct Damage
   {
      const char* what;
      size_t offset;
      std::vector<U8> bytes;
   } damages[] = {
       {"version 2", 0, {2}},
       {"glyph count beyond the file", 12, {0xFF, 0xFF, 0, 0}},
       {"glyph on a missing sheet", glyph0, {3, 0}},
       {"glyph below its sheet", glyph0 + 5, {62}},
       {"sheet taller than 256", sheets + 4, {0x01, 0x02}},
       {"map naming a missing glyph", map + 2 * 'A', {9, 0}},
   };
   for (const Damage& damage : damages)
   {
      std::vector<U8> bytes = fixture;
      std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + damage.offset);
      EXPECT_FALSE(readOldFont(bytes)) << damage.what;
   }
   for (size_t length = 0; length < fixture.size(); length += 7)
      EXPECT_FALSE(readOldFont(std::vector<U8>(fixture.begin(), fixture.begin() + length)));
}

TEST_F(OldFontTest, GenerateFontWritesFilesThatLoadAgain)
{
   Con::evaluate("generateFont(\"Arial\", \"ui\", 16, 1);");
   ASSERT_TRUE(std::filesystem::exists(mRoot / "fonts/ui_16.gf2"));
   ASSERT_TRUE(std::filesystem::exists(mRoot / "fonts/ui_16_0.png"));
   Resource<GOldFont> font = ResourceManager->load("fonts/ui_16.gf2");
   ASSERT_TRUE(font);
   EXPECT_EQ(16u, font->getHeight());
   EXPECT_EQ(1u, font->getMargin());
   const GOldFont::Glyph& m = font->getGlyph(font->getCharGlyph('M'));
   EXPECT_GT(m.width, 2);
   // The sheet holds the glyph's coverage inside its margin.
   std::unique_ptr<GBitmap> sheet(GBitmap::loadFromBaseName("fonts/ui_16_0"));
   ASSERT_TRUE(sheet);
   EXPECT_EQ(GFXFormatA8, sheet->getFormat());
   U32 covered = 0;
   for (U32 y = 0; y < m.height; ++y)
      for (U32 x = 0; x < m.width; ++x)
         covered += *sheet->getAddress(m.x + x, m.y + y) > 128;
   EXPECT_GT(covered, 10u);
   // Latin-1 codes have their own glyphs, not the replacement character's.
   const GOldFont::Glyph& eAcute = font->getGlyph(font->getCharGlyph(0xE9));
   const GOldFont::Glyph& ae = font->getGlyph(font->getCharGlyph(0xC6));
   EXPECT_NE(eAcute.width, ae.width);
}

// Glyphs side by side at this size and margin would be far wider than a
// bitmap may be; each goes straight to its sheet.
TEST_F(OldFontTest, GenerateFontOfALargeFaceWithAWideMargin)
{
   ConsoleCapture capture;
   Con::evaluate("generateFont(\"Arial\", \"big\", 180, 40);");
   EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];
   Resource<GOldFont> font = ResourceManager->load("fonts/big_180.gf2");
   ASSERT_TRUE(font);
   U32 stripWidth = 0;
   for (U32 i = 0; i < font->getGlyphCount(); ++i)
      stripWidth += font->getGlyph(i).width;
   EXPECT_GT(stripWidth, GBitmap::MaxSide);
   EXPECT_GT(font->getSheetCount(), 50u);
   const GOldFont::Glyph& m = font->getGlyph(font->getCharGlyph('M'));
   std::unique_ptr<GBitmap> sheet(
       GBitmap::loadFromBaseName(("fonts/big_180_" + std::to_string(m.sheetIndex)).c_str()));
   ASSERT_TRUE(sheet);
   U32 covered = 0;
   for (U32 y = 0; y < m.height; ++y)
      for (U32 x = 0; x < m.width; ++x)
         covered += *sheet->getAddress(m.x + x, m.y + y) > 128;
   EXPECT_GT(covered, 1000u);
   // The margin of 40 pixels stays empty.
   for (U32 x = 0; x < m.width; ++x)
      EXPECT_EQ(0, *sheet->getAddress(m.x + x, m.y + 5)) << x;
}

TEST_F(OldFontTest, FaceFallbackIsTriedOnce)
{
   ConsoleCapture capture;
   Resource<GOldFont> font = GOldFont::create("Arial", 0, "fonts", nullptr, 0);
   EXPECT_FALSE(font);
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("GOldFont::create - could not make the font 'Arial' 0, nor its fallback 'Verdana'.",
             capture.errors()[0]);
}

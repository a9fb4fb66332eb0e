// GBitmap in memory: level layout, pixel access by format, red/blue swaps,
// mip filters and borders, rectangle copies, the ".dbm" dump against bytes
// laid out by hand, loading by base name through the resource manager, and
// pictures decoded ahead on workers.
#include "gfx/bitmap/gBitmap.h"
#include "gfx/bitmap/bitmapPreload.h"

#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "imageFixtures.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
TEST(Bitmap, LevelLayoutOfAFullChain)
{
   GBitmap bitmap(256, 64, true, GFXFormatR8G8B8A8);
   // Each offset adds the size of the level before it at four bytes a pixel: 256 x 64 takes 65536
   // and 128 x 32 takes 16384, so level 2 starts at 81920. From level 6 on the height stays at 1
   // while the width goes on halving: 4, 2, 1.
   const U32 offsets[] = {0, 65536, 81920, 86016, 87040, 87296, 87360, 87376, 87384};
   ASSERT_EQ(9u, bitmap.getNumMipLevels());
   EXPECT_EQ(87388u, bitmap.getByteSize());
   for (U32 level = 0; level < 9; ++level)
      EXPECT_EQ(bitmap.getBits(0) + offsets[level], bitmap.getBits(level)) << level;
   EXPECT_EQ(1u, bitmap.getWidth(8));
   EXPECT_EQ(1u, bitmap.getHeight(6));
   // Level 8 is the last; asking for one past it gives null rather than an address beyond the
   // pixels.
   EXPECT_EQ(nullptr, bitmap.getBits(9));
}

TEST(Bitmap, SmallChainsAndTheLevelCap)
{
   // A 2048-wide image halves eleven times, which makes 12 levels. 4096 would need 13 and is held
   // at 12. A 1 x 1 image that asks for a chain still reports two levels, which the red/blue swap
   // test relies on.
   const struct
   {
      U32 width, height, levels;
   } cases[] = {{1, 1, 2}, {2, 1, 2}, {4, 4, 3}, {2048, 1, 12}, {4096, 4, 12}};
   for (const auto& c : cases)
      EXPECT_EQ(c.levels, GBitmap(c.width, c.height, true).getNumMipLevels())
          << c.width << "x" << c.height;
}

TEST(Bitmap, NewPixelsAreWhiteAndReallocationKeepsTheLeadingBytes)
{
   GBitmap bitmap(2, 1, false, GFXFormatR8G8B8);
   ColorI c;
   ASSERT_TRUE(bitmap.getColor(1, 0, c));
   EXPECT_EQ(ColorI(255, 255, 255, 255), c);
   bitmap.setColor(0, 0, ColorI(1, 2, 3));
   // The same size, now with a chain: level 0 still starts at byte 0, so the pixel set above has
   // to survive the growth.
   bitmap.allocateBitmap(2, 1, true, GFXFormatR8G8B8);
   ASSERT_TRUE(bitmap.getColor(0, 0, c));
   EXPECT_EQ(ColorI(1, 2, 3), c);
}

TEST(Bitmap, SizesBeyondTheLimitAreRefused)
{
   ConsoleCapture capture;
   GBitmap bitmap(4, 4);
   EXPECT_FALSE(bitmap.allocateBitmap(GBitmap::MaxSide + 1, 1));
   EXPECT_FALSE(bitmap.allocateBitmap(9000, 9000));
   // A refused allocation does not keep the earlier 4 x 4 image; the bitmap ends up without
   // levels. The file and dump readers behave differently and keep what was there.
   EXPECT_EQ(0u, bitmap.getNumMipLevels());
   EXPECT_EQ(2u, capture.errors().size());
}

TEST(Bitmap, PixelAccessByFormat)
{
   // What is written and what comes back differ by format. A8 and L8 store the alpha value and
   // return it in all four channels. R5G5B5A1 takes channels as 0 to 31 without scaling, and its
   // one alpha bit turns 200 into 255. The formats without alpha read as opaque.
   const struct
   {
      GFXFormat format;
      ColorI written, read;
   } cases[] = {
      {GFXFormatA8, {1, 2, 3, 77}, {77, 77, 77, 77}},
      {GFXFormatL8, {1, 2, 3, 9}, {9, 9, 9, 9}},
      {GFXFormatR5G5B5A1, {31, 31, 31, 200}, {31, 31, 31, 255}},
      {GFXFormatR5G5B5A1, {3, 17, 9, 0}, {3, 17, 9, 0}},
      {GFXFormatR8G8B8, {10, 20, 30, 40}, {10, 20, 30, 255}},
      {GFXFormatR8G8B8X8, {10, 20, 30, 40}, {10, 20, 30, 255}},
      {GFXFormatR8G8B8A8, {10, 20, 30, 40}, {10, 20, 30, 40}},
   };
   for (const auto& c : cases)
   {
      GBitmap bitmap(3, 2, false, c.format);
      ColorI read;
      ASSERT_TRUE(bitmap.setColor(2, 1, c.written));
      ASSERT_TRUE(bitmap.getColor(2, 1, read));
      EXPECT_EQ(c.read, read) << GFXEnumNames::format(c.format);
      // The image is 3 x 2, so column 3 and row 2 are the first positions outside it.
      EXPECT_FALSE(bitmap.getColor(3, 0, read));
      EXPECT_FALSE(bitmap.setColor(0, 2, c.written));
   }
   GBitmap packed(1, 1, false, GFXFormatR5G5B5A1);
   // With both bytes full the result does not depend on the byte order, so this pins the range of
   // the channels: 31, not 255.
   std::memset(packed.getWritableBits(), 0xFF, 2);
   ColorI c;
   ASSERT_TRUE(packed.getColor(0, 0, c));
   EXPECT_EQ(ColorI(31, 31, 31, 255), c);
   EXPECT_FALSE(GBitmap(1, 1, false, GFXFormatR16F).getColor(0, 0, c));
}

TEST(Bitmap, PalettizedPixelsGoThroughThePalette)
{
   GBitmap bitmap(2, 1, false, GFXFormatP8);
   ColorI c;
   EXPECT_FALSE(bitmap.getColor(0, 0, c)); // no palette yet
   // The bitmap takes ownership of the palette, so the entry has to be filled in before the move.
   auto palette = std::make_unique<GPalette>();
   palette->mColors[7] = ColorI(1, 2, 3, 4);
   bitmap.setPalette(std::move(palette));
   // Writing looks the colour up in the palette and stores its index, here 7. A colour that has no
   // exact match is refused below instead of being replaced by a near one.
   EXPECT_TRUE(bitmap.setColor(1, 0, ColorI(1, 2, 3, 4)));
   EXPECT_EQ(7, bitmap.getBits()[1]);
   EXPECT_FALSE(bitmap.setColor(0, 0, ColorI(9, 9, 9, 9)));
   EXPECT_TRUE(bitmap.getColor(1, 0, c));
   EXPECT_EQ(ColorI(1, 2, 3, 4), c);
}

TEST(Bitmap, SwapRedBlueOnceUnlessForced)
{
   // Asking for a chain gives even this 1 x 1 image a second level, so the swap can be seen to
   // reach beyond level 0.
   GBitmap bitmap(1, 1, true, GFXFormatR8G8B8A8);
   // The swap works in place, which is why this pointer can be read again after the calls.
   U8* level1 = bitmap.getWritableBits(1);
   bitmap.setColor(0, 0, ColorI(1, 2, 3, 4));
   level1[0] = 5;
   level1[2] = 6;
   bitmap.swapRedBlue();
   // The bitmap remembers its state. Without that, a second call would undo the first.
   bitmap.swapRedBlue(); // already swapped: nothing
   EXPECT_TRUE(bitmap.isRedBlueSwapped());
   EXPECT_EQ(3, bitmap.getBits()[0]);
   EXPECT_EQ(6, level1[0]);
   // Forcing swaps regardless of the state and flips it, so the channels are back in their first
   // order.
   bitmap.swapRedBlue(true);
   EXPECT_FALSE(bitmap.isRedBlueSwapped());
   EXPECT_EQ(1, bitmap.getBits()[0]);
   EXPECT_EQ(5, level1[0]);
}

TEST(Bitmap, MipLevelsAverageAndBordersClear)
{
   for (bool clearBorders : {false, true})
   {
      GBitmap bitmap(4, 4, false, GFXFormatR8G8B8);
      for (U32 i = 0; i < 16; ++i)
         bitmap.setColor(i % 4, i / 4, ColorI(10, 20, 30));
      bitmap.buildMipLevels(clearBorders);
      ASSERT_EQ(3u, bitmap.getNumMipLevels());
      // Level 1 is 2 x 2 and level 2 is 1 x 1. Both consist of nothing but border, so clearing
      // borders leaves them wholly zero.
      const U8 expected = clearBorders ? 0 : 10;
      // Level 0 is left out because it is the source. The step of 3 visits the red byte of each
      // pixel.
      for (U32 level = 1; level < 3; ++level)
         for (U32 i = 0; i < bitmap.getSurfaceSize(level); i += 3)
            EXPECT_EQ(expected, bitmap.getBits(level)[i]) << level << " " << clearBorders;
   }
   // Four channels, rounding: (0 + 1 + 2 + 3 + 2) >> 2 = 2.
   GBitmap rgba(2, 2, false, GFXFormatR8G8B8A8);
   // Green is 0, 4, 8 and 12: (24 + 2) >> 2 = 6. Alpha is 100 to 103: (406 + 2) >> 2 = 102.
   for (U32 i = 0; i < 4; ++i)
      rgba.setColor(i % 2, i / 2, ColorI(U8(i), U8(4 * i), 0, U8(100 + i)));
   rgba.buildMipLevels();
   const U8* top = rgba.getBits(1);
   EXPECT_EQ(2, top[0]);
   EXPECT_EQ(6, top[1]);
   EXPECT_EQ(102, top[3]);
   // Borders of a 6 x 6 level 1 (from 12 x 12): the inner 4 x 4 keeps its value.
   GBitmap big(12, 12, false, GFXFormatR8G8B8);
   std::memset(big.getWritableBits(), 50, big.getSurfaceSize(0));
   big.buildMipLevels(true);
   ColorI inner = ColorI(50, 50, 50);
   // Columns 0 and 5 are the outer ones of the 6 x 6 level, while (1, 1) and (4, 4) are opposite
   // corners of the part that is kept.
   EXPECT_EQ(0, big.getAddress(0, 3, 1)[0]);
   EXPECT_EQ(0, big.getAddress(5, 3, 1)[2]);
   EXPECT_EQ(inner.red, big.getAddress(1, 1, 1)[0]);
   EXPECT_EQ(inner.red, big.getAddress(4, 4, 1)[0]);
}

TEST(Bitmap, CopyRectOnlyWhenItFitsBoth)
{
   GBitmap source(4, 4, false, GFXFormatR8G8B8);
   source.setColor(1, 1, ColorI(9, 8, 7));
   GBitmap target(3, 3, false, GFXFormatR8G8B8);
   // The rectangle is in source coordinates and the point in the target, so source pixel (1, 1)
   // arrives at (0, 0).
   target.copyRect(source, RectI(1, 1, 2, 2), Point2I(0, 0));
   ColorI c;
   target.getColor(0, 0, c);
   EXPECT_EQ(ColorI(9, 8, 7), c);
   // In turn: runs past the 4 x 4 source, since 3 + 2 = 5; starts at a negative column; fits the
   // source but is wider than the 3 x 3 target; has no height.
   const RectI refused[] = {{3, 3, 2, 2}, {-1, 0, 2, 2}, {0, 0, 4, 1}, {0, 0, 1, 0}};
   for (const RectI& rect : refused)
   {
      GBitmap untouched(3, 3, false, GFXFormatR8G8B8);
      untouched.copyRect(source, rect, Point2I(0, 0));
      untouched.getColor(0, 0, c);
      EXPECT_EQ(ColorI(255, 255, 255), c) << rect.point.x << "," << rect.extent.x;
   }
   GBitmap otherFormat(3, 3, false, GFXFormatR8G8B8A8);
   // The rectangle fits both images, so the differing pixel format is the reason for the refusal.
   // There is no conversion on the way.
   otherFormat.copyRect(source, RectI(1, 1, 1, 1), Point2I(0, 0));
   otherFormat.getColor(0, 0, c);
   EXPECT_EQ(ColorI(255, 255, 255, 255), c);
}

TEST(Bitmap, SampleColorReadsBlueFirst)
{
   GBitmap bitmap(2, 2, false, GFXFormatR8G8B8);
   bitmap.setColor(1, 1, ColorI(255, 0, 51));
   ColorF c = bitmap.sampleColorF(1.0f, 2.0f); // clamped to the last pixel
   // The first byte of the pixel ends up in blue and the third in red: 51 / 255 = 0.2 appears as
   // red although it was set as blue.
   EXPECT_FLOAT_EQ(0.2f, c.red);
   EXPECT_FLOAT_EQ(1.0f, c.blue);
   // This format has no colour to sample and gives a fixed mid-grey.
   EXPECT_EQ(ColorF(0.5f, 0.5f, 0.5f, 1.0f), GBitmap(2, 2, false, GFXFormatA8).sampleColorF(0, 0));
}

// --- the dump ------------------------------------------------------------------------------

void putU32(std::vector<U8>& out, U32 v)
{
   // Low byte first, whatever the byte order of the machine.
   for (U32 i = 0; i < 4; ++i)
      out.push_back(U8(v >> (8 * i)));
}

// A 2 x 1 R8G8B8 dump with its 1 x 1 level, laid out from the format table.
std::vector<U8> handDump()
{
   // The fields by offset: the format at 4, the byte size at 8, nine pixel bytes from 12, then the
   // width at 21, the height at 25, the level count at 29 and twelve level offsets from 33. The
   // tests that patch a dump use these positions, so a change here moves them.
   std::vector<U8> out;
   putU32(out, 3);
   putU32(out, GFXFormatR8G8B8);
   // Two pixels and the one pixel of level 1 at three bytes each: 6 + 3 = 9. Level 1 therefore
   // starts at 6.
   putU32(out, 9);
   for (U8 b : {1, 2, 3, 4, 5, 6, 7, 8, 9})
      out.push_back(b);
   putU32(out, 2);
   putU32(out, 1);
   putU32(out, 2);
   putU32(out, 0);
   putU32(out, 6);
   // The table has twelve slots whatever the level count; the ten that are not used hold U32_MAX.
   for (U32 i = 2; i < 12; ++i)
      putU32(out, U32_MAX);
   return out;
}

TEST(BitmapDump, HandMadeBytesReadAndWriteBack)
{
   std::vector<U8> bytes = handDump();
   auto stream = ImageFixtures::streamOver(bytes);
   GBitmap bitmap;
   ASSERT_TRUE(bitmap.readDump(*stream));
   EXPECT_EQ(2u, bitmap.getNumMipLevels());
   ColorI c;
   bitmap.getColor(1, 0, c);
   EXPECT_EQ(ColorI(4, 5, 6), c);
   EXPECT_EQ(7, bitmap.getBits(1)[0]);
   MemStream out(256);
   ASSERT_TRUE(bitmap.writeDump(out));
   ASSERT_EQ(bytes.size(), out.getPosition());
   // Byte for byte, so the unused offset slots must be written back as they were read.
   EXPECT_EQ(0, std::memcmp(bytes.data(), out.getBuffer(), bytes.size()));
}

TEST(BitmapDump, PalettesTravelWithP8)
{
   GBitmap bitmap(2, 2, false, GFXFormatP8);
   auto palette = std::make_unique<GPalette>();
   palette->mPaletteType = 5;
   palette->mColors[255] = ColorI(1, 2, 3, 4);
   bitmap.setPalette(std::move(palette));
   MemStream out(2048);
   ASSERT_TRUE(bitmap.writeDump(out));
   // Eighteen 32-bit fields (three before the pixels, three for size and level count, twelve
   // offsets), four pixels, and the palette with 256 colours of four bytes and 8 bytes more: 1108
   // in all.
   EXPECT_EQ(4u * 18 + 4 + 8 + 1024, out.getPosition());
   out.setPosition(0);
   GBitmap back;
   ASSERT_TRUE(back.readDump(out));
   ASSERT_NE(nullptr, back.getPalette());
   EXPECT_EQ(5u, back.getPalette()->mPaletteType);
   EXPECT_EQ(ColorI(1, 2, 3, 4), back.getPalette()->mColors[255]);
}

TEST(BitmapDump, BadFieldsAreRefusedAndTheBitmapKept)
{
   // Overwrites one 32-bit field of a good dump at a byte offset, low byte first, so that each
   // case has a single fault.
   auto patched = [](size_t at, U32 value) {
      std::vector<U8> bytes = handDump();
      for (U32 i = 0; i < 4; ++i)
         bytes[at + i] = U8(value >> (8 * i));
      return bytes;
   };
   const std::vector<U8> whole = handDump();
   // Each value contradicts the rest of the dump. A width of 3 would need 9 + 3 = 12 bytes instead
   // of 9, 13 levels exceed the twelve offset slots, and level 1 cannot start at 5 when level 0
   // takes 6. The cut at 40 falls inside the second offset.
   const struct
   {
      const char* what;
      std::vector<U8> bytes;
   } cases[] = {
      {"format", patched(4, 25)},
      {"byte size past the end", patched(8, 1000)},
      {"byte size not the layout's", patched(8, 6)},
      {"width", patched(21, 3)},
      {"level count", patched(29, 13)},
      {"level offset", patched(37, 5)},
      {"cut short", std::vector<U8>(whole.begin(), whole.begin() + 40)},
   };
   for (const auto& c : cases)
   {
      std::vector<U8> bytes = c.bytes;
      auto stream = ImageFixtures::streamOver(bytes);
      GBitmap bitmap(1, 1);
      ConsoleCapture capture;
      EXPECT_FALSE(bitmap.readDump(*stream)) << c.what;
      EXPECT_EQ(1u, capture.errors().size()) << c.what;
      // The bitmap began as 1 x 1 and the dump is 2 wide, so an unchanged width shows that nothing
      // was taken over.
      EXPECT_EQ(1u, bitmap.getWidth()) << c.what;
   }
}

// --- loading by name -------------------------------------------------------------------

class BitmapFiles : public DataRoot
{
protected:
   // The manager picks the constructor by extension. A test that puts a file of another type here
   // has to register its extension too.
   void SetUp() override
   {
      DataRoot::SetUp();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".tga", constructBitmapTGA);
      ResManager::get()->registerExtension(".dbm", constructBitmapDBM);
   }
   // Copies a fixture into the data root under a name of the test's choosing, so one image can
   // serve as many files. The manager learns of it at the next scan.
   void putFixture(const std::string& relative, const std::string& fixture)
   {
      std::vector<U8> bytes = ImageFixtures::bytesOf(fixture);
      // Built from a range because image bytes contain zeros, which would end a C string.
      put(relative, std::string(bytes.begin(), bytes.end()));
   }
   // Has to be called after files are put and again after later additions; a file that arrived
   // since the last scan is not found by name.
   void scan()
   {
      const char* mods[] = {"textures"};
      ResManager::get()->setModPaths(1, mods);
   }
};

// A dump in a format whose pixels a bitmap does not hold whole (one byte
// kept for pixels of two, four, eight or sixteen, or blocks) is refused, so
// that nothing reads the bitmap as the format's pixels past its bytes; the
// eight formats it holds whole load. Each dump is a 4 x 1 image laid out as
// a bitmap of the format lays it out.
TEST_F(BitmapFiles, DumpsOnlyOfFormatsABitmapHoldsWhole)
{
   const std::map<GFXFormat, U32> wholeBytes = {
       {GFXFormatA8, 1},       {GFXFormatP8, 1},       {GFXFormatL8, 1},
       {GFXFormatR5G6B5, 2},   {GFXFormatR5G5B5A1, 2}, {GFXFormatR8G8B8, 3},
       {GFXFormatR8G8B8A8, 4}, {GFXFormatR8G8B8X8, 4}};
   auto dumpOf = [&](GFXFormat format) {
      // A format outside the table claims one byte per pixel, so its dump agrees with itself and
      // the format is the one ground for refusing it.
      const U32 bytes = 4 * (wholeBytes.count(format) ? wholeBytes.at(format) : 1);
      std::vector<U8> out;
      for (U32 v : {3u, U32(format), bytes})
         putU32(out, v);
      out.resize(out.size() + bytes, 7);
      for (U32 v : {4u, 1u, 1u, 0u})
         putU32(out, v);
      // One level fills one offset slot, which leaves eleven.
      for (U32 i = 1; i < 12; ++i)
         putU32(out, U32_MAX);
      // Palettized dumps carry their palette behind the offsets. Without these bytes the P8 file
      // would be cut short and fail for the wrong reason.
      if (format == GFXFormatP8)
         out.resize(out.size() + 8 + 1024, 0);
      return std::string(out.begin(), out.end());
   };
   auto fileOf = [](U32 format) { return "textures/f" + std::to_string(format) + ".dbm"; };
   // All files are written before the single scan, one for each format number, so a format added
   // to the enum is covered without a change here.
   for (U32 format = 0; format < GFXFormat_COUNT; ++format)
      put(fileOf(format), dumpOf(GFXFormat(format)));
   scan();
   for (U32 format = 0; format < GFXFormat_COUNT; ++format)
   {
      const bool whole = wholeBytes.count(GFXFormat(format)) != 0;
      ConsoleCapture capture;
      Resource<GBitmap> bitmap = ResManager::get()->load(fileOf(format).c_str());
      EXPECT_EQ(whole, bool(bitmap)) << GFXEnumNames::format(format);
      if (!whole)
         EXPECT_EQ(std::vector<std::string>{"GBitmap::readDump - the pixel format is not one a "
                                            "bitmap holds whole."},
                   capture.errors())
             << GFXEnumNames::format(format);
   }
}

TEST_F(BitmapFiles, BaseNamesFindTheirExtensionAndFallBackADirectory)
{
   putFixture("textures/a/rock.png", "rgb.png");
   putFixture("textures/a/b/wall.tga", "rle.tga");
   scan();
   // The caller owns the bitmap it gets, hence the unique_ptr. The file lies in textures/a, one
   // directory above the one asked for.
   std::unique_ptr<GBitmap> rock(GBitmap::loadFromBaseName("textures/a/b/rock"));
   ASSERT_NE(nullptr, rock);
   ImageFixtures::expectPattern(*rock, false);
   // The source names the file that was found, not the path that was asked for.
   EXPECT_STREQ("textures/a/rock.png", rock->mSourceResource->getFullPath());
   std::unique_ptr<GBitmap> wall(GBitmap::loadFromBaseName("textures/a/b/wall"));
   ASSERT_NE(nullptr, wall);
   EXPECT_EQ(nullptr, GBitmap::loadFromBaseName("textures/a/b/nothing"));
   ASSERT_NE(nullptr, GBitmap::findBitmapFile("textures/a/b/wall"));
   // Unlike loading, this lookup stays in the directory given: the wall is there, the rock is one
   // level up.
   EXPECT_EQ(nullptr, GBitmap::findBitmapFile("textures/a/b/rock"));
}

// An absent picture is remembered as absent only while the files stay the
// same: once a scan adds it, the same base name finds and loads it; and while
// missing files are logged, every question about it reaches the log.
TEST_F(BitmapFiles, AnAbsentBaseNameIsFoundOnceItsFileArrives)
{
   putFixture("textures/a/rock.png", "rgb.png");
   scan();
   // Asked more than once so that the later rounds meet the remembered absence. The third call
   // also shows that backslashes are accepted as separators.
   for (int ask = 0; ask < 3; ++ask)
   {
      EXPECT_EQ(nullptr, GBitmap::loadFromBaseName("textures/a/b/late")) << ask;
      EXPECT_EQ(nullptr, GBitmap::findBitmapFile("textures/a/b/late")) << ask;
      EXPECT_EQ(nullptr, GBitmap::findLoadableFile("textures\\a\\b\\late")) << ask;
   }
   putFixture("textures/a/late.png", "rgb.png");
   // The scan is what makes the remembered answer stale. Without that the load below would go on
   // failing although the file exists.
   scan();
   std::unique_ptr<GBitmap> late(GBitmap::loadFromBaseName("textures/a/b/late"));
   ASSERT_NE(nullptr, late);
   EXPECT_STREQ("textures/a/late.png", late->mSourceResource->getFullPath());
   ASSERT_NE(nullptr, GBitmap::findLoadableFile("textures\\a\\b\\late"));

   // The absence is noted by a load and then asked about through the other lookup, so both must
   // drop it after the scan.
   EXPECT_EQ(nullptr, GBitmap::loadFromBaseName("textures/a/b/later"));
   putFixture("textures/a/b/later.png", "rgb.png");
   scan();
   EXPECT_NE(nullptr, GBitmap::findBitmapFile("textures/a/b/later"));

   ResManager::get()->setMissingFileLogging(true);
   // The second round could be answered from memory alone, yet its question must still be logged.
   for (int ask = 0; ask < 2; ++ask)
   {
      EXPECT_EQ(nullptr, GBitmap::loadFromBaseName("textures/gone"));
      Vector<std::string> missing;
      ASSERT_TRUE(ResManager::get()->getMissingFileList(missing)) << ask;
      EXPECT_TRUE(std::find(missing.begin(), missing.end(), "textures/gone.png") != missing.end())
          << ask;
   }
   ResManager::get()->setMissingFileLogging(false);
}

TEST_F(BitmapFiles, TheResourceManagerLoadsBitmapsByExtension)
{
   putFixture("textures/rgba.tga", "rgba.tga");
   // 3 x 2 halves to 1 x 1, so the dump holds two levels, the count expected after loading.
   GBitmap dumped(3, 2, true, GFXFormatR8G8B8A8);
   dumped.setColor(2, 1, ColorI(7, 7, 7, 7));
   MemStream dump(1024);
   dumped.writeDump(dump);
   // The stream's position gives the length, as the dump contains zero bytes and the buffer is
   // larger than what was written.
   put("textures/d.dbm", std::string(static_cast<char*>(dump.getBuffer()), dump.getPosition()));
   put("textures/broken.png", "not a png at all");
   scan();
   Resource<GBitmap> tga = ResManager::get()->load("textures/rgba.tga");
   ASSERT_TRUE(tga);
   ImageFixtures::expectPattern(*tga, true);
   Resource<GBitmap> dbm = ResManager::get()->load("textures/d.dbm");
   ASSERT_TRUE(dbm);
   ColorI c;
   dbm->getColor(2, 1, c);
   EXPECT_EQ(ColorI(7, 7, 7, 7), c);
   EXPECT_EQ(2u, dbm->getNumMipLevels());
   // Started after the good loads, so the list compared below holds the broken file's error alone.
   ConsoleCapture capture;
   EXPECT_FALSE(ResManager::get()->load("textures/broken.png"));
   EXPECT_EQ(std::vector<std::string>{"GBitmap::readPNG - not a PNG file."}, capture.errors());
}
// --- decoding ahead ----------------------------------------------------------------------

// A picture decoded ahead is what the later load gives: the file on disk is
// spoilt after the start, so a second decoding would fail.
TEST_F(BitmapFiles, APictureDecodedAheadIsTakenByItsLoad)
{
   putFixture("textures/a/rock.png", "rgb.png");
   scan();
   ASSERT_TRUE(BitmapPreload::start("textures/a/b/rock")); // found a directory up
   EXPECT_EQ(1u, BitmapPreload::getPendingCount());
   // Overwritten straight after the start, so the decoding must work from bytes that start had
   // already read.
   put("textures/a/rock.png", "spoilt");
   ConsoleCapture capture;
   std::unique_ptr<GBitmap> rock(GBitmap::loadFromBaseName("textures/a/rock"));
   ASSERT_NE(nullptr, rock);
   ImageFixtures::expectPattern(*rock, false);
   EXPECT_STREQ("textures/a/rock.png", rock->mSourceResource->getFullPath());
   // The load took the decoded picture out of the pending set, which frees its place under the
   // cap.
   EXPECT_EQ(0u, BitmapPreload::getPendingCount());
   EXPECT_TRUE(capture.errors().empty());
   // Taken once: the next load reads the spoilt file.
   EXPECT_EQ(nullptr, GBitmap::loadFromBaseName("textures/a/rock"));
}

TEST_F(BitmapFiles, DecodingAheadRefusesWhatItCannotDoAndCapsItsPictures)
{
   putFixture("textures/wall.tga", "rle.tga");
   // Runs to MaxPending inclusive and so makes one file more than may be pending; that last one is
   // used for the refusal at the cap.
   for (U32 i = 0; i <= BitmapPreload::MaxPending; ++i)
      putFixture("textures/p" + std::to_string(i) + ".png", "rgb.png");
   scan();
   EXPECT_FALSE(BitmapPreload::start("textures/nothing"));
   EXPECT_FALSE(BitmapPreload::start("textures/wall")); // not a PNG file
   ASSERT_TRUE(BitmapPreload::start("textures/p0"));
   // With or without its extension the name leads to the same file, which is not decoded twice.
   EXPECT_FALSE(BitmapPreload::start("textures/p0.png")); // pending already
   // Begins at 1 because p0 already holds a place; together they fill the cap exactly.
   for (U32 i = 1; i < BitmapPreload::MaxPending; ++i)
      EXPECT_TRUE(BitmapPreload::start(("textures/p" + std::to_string(i)).c_str()));
   EXPECT_FALSE(BitmapPreload::start(
       ("textures/p" + std::to_string(BitmapPreload::MaxPending)).c_str()));
   EXPECT_EQ(BitmapPreload::MaxPending, BitmapPreload::getPendingCount());
   BitmapPreload::discardAll();
   EXPECT_EQ(0u, BitmapPreload::getPendingCount());
   // A discarded picture is not lost: its load falls back to decoding the file in the usual way.
   std::unique_ptr<GBitmap> again(GBitmap::loadFromBaseName("textures/p3"));
   ASSERT_NE(nullptr, again);
}

// The worker decodes quietly; the fault is reported once, by the usual load.
TEST_F(BitmapFiles, AFileThatFailsAheadIsReportedByItsLoad)
{
   put("textures/broken.png", "not a png at all");
   scan();
   // Starting succeeds although the content is no PNG, since the file exists under the right
   // extension and the fault comes out in the decoding.
   ASSERT_TRUE(BitmapPreload::start("textures/broken"));
   ConsoleCapture capture;
   EXPECT_FALSE(ResManager::get()->load("textures/broken.png"));
   EXPECT_EQ(std::vector<std::string>{"GBitmap::readPNG - not a PNG file."}, capture.errors());
   // A failed decoding must not stay pending either, or it would hold a place under the cap.
   EXPECT_EQ(0u, BitmapPreload::getPendingCount());
}
} // namespace

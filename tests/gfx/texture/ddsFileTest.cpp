// DDS files written by hand (makeFixtures.py): formats, level sizes, cube
// maps, the CPU decoder of DXT1/3/5 and RGB masks, refused headers and data
// cut short, and the two script functions.
#include "gfx/texture/ddsFile.h"

#include "../../consoleTestSupport.h"
#include "../../core/resTestSupport.h"
#include "../imageFixtures.h"
#include "gfx/bitmap/gBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// The bytes come by value, so a caller can pass a temporary and the buffer lasts until the read
// has ended. Only the result of read is returned; checking the console errors is left to the test.
bool readDDS(std::vector<U8> bytes, DDSFile& dds)
{
   auto stream = ImageFixtures::streamOver(bytes);
   return dds.read(*stream);
}

// Pixels come back row by row, so pixel (x, y) of a level is at y * width + x. EXPECT_TRUE is used
// because ASSERT_TRUE cannot stand in a function that returns a value; after a failed decode the
// caller still gets a full-sized vector, zero wherever nothing was written.
std::vector<ColorI> decode(const DDSFile& dds, U32 surface, U32 level)
{
   const U32 count = dds.getWidth(level) * dds.getHeight(level);
   std::vector<U8> rgba(count * 4);
   EXPECT_TRUE(dds.decodeLevel(surface, level, rgba.data()));
   std::vector<ColorI> pixels;
   for (U32 i = 0; i < count; ++i)
      pixels.emplace_back(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
   return pixels;
}

// Level sizes follow from 4 x 4 blocks: DXT1 takes 8 bytes a block, so 8 x 8 is 4 blocks or 32
// bytes, and levels 4 x 4, 2 x 2 and 1 x 1 still take a whole block of 8. Uncompressed sizes are
// width * height * bytes a pixel: 2 * 1 * 3 = 6 for rgb24. For the cube, the size is that of one
// face.
TEST(DDSFile, FixturesReadTheirFormatSizeAndLevels)
{
   const struct
   {
      const char* file;
      GFXFormat format;
      U32 width, height, mips, surfaces;
      std::vector<U32> levelSizes;
   } cases[] = {
      {"dxt1.dds", GFXFormatDXT1, 8, 8, 4, 1, {32, 8, 8, 8}},
      {"dxt3.dds", GFXFormatDXT3, 4, 4, 1, 1, {16}},
      {"dxt5.dds", GFXFormatDXT5, 4, 4, 1, 1, {16}},
      {"argb.dds", GFXFormatR8G8B8A8, 2, 2, 2, 1, {16, 4}},
      {"rgb24.dds", GFXFormatR8G8B8, 2, 1, 1, 1, {6}},
      {"cube.dds", GFXFormatR8G8B8A8, 2, 2, 1, 6, {16}},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.file);
      DDSFile dds;
      ASSERT_TRUE(readDDS(ImageFixtures::bytesOf(c.file), dds));
      EXPECT_EQ(c.format, dds.mFormat);
      EXPECT_EQ(c.width, dds.mWidth);
      EXPECT_EQ(c.height, dds.mHeight);
      EXPECT_EQ(c.mips, dds.mMipMapCount);
      // These two counts are asserted because mSurfaces[0] and its levels are used straight after.
      ASSERT_EQ(c.surfaces, dds.mSurfaces.size());
      ASSERT_EQ(c.levelSizes.size(), dds.mSurfaces[0]->mMips.size());
      for (U32 level = 0; level < c.levelSizes.size(); ++level)
         EXPECT_EQ(c.levelSizes[level], dds.getSurfaceSize(level)) << level;
   }
}

TEST(DDSFile, CompressedLevelSizesAndPitches)
{
   DDSFile dds;
   // No file is read here: flag, format and size are set by hand, so only the arithmetic is
   // tested. Level 0 of 256 x 256 is 64 * 64 blocks of 8 bytes, 32768; from level 6 (4 x 4) on,
   // the size stays at one block.
   dds.mFlags = DDSFile::CompressedDataFlag;
   dds.mFormat = GFXFormatDXT1;
   const U32 expected[] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
   for (U32 level = 0; level < 9; ++level)
      EXPECT_EQ(expected[level], dds.getSurfaceSize(256, 256, level)) << level;
   dds.mFormat = GFXFormatDXT5;
   dds.mWidth = dds.mHeight = 6;
   // A 6 x 6 level needs 2 x 2 blocks of 16 bytes, 64 in all. Level 2 is 1 x 1, one block across,
   // so its pitch is 16.
   EXPECT_EQ(64u, dds.getSurfaceSize(0));
   EXPECT_EQ(32u, dds.getPitch(0)); // two blocks across, not one
   EXPECT_EQ(16u, dds.getPitch(2));
}

TEST(DDSFile, DXT1FourAndThreeColourBlocks)
{
   DDSFile dds;
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("dxt1.dds"), dds));
   // Rows of level 0 use indices 0, 1, 2, 3: red, blue, 2/3 red, 1/3 red.
   const ColorI rows[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255},
                           {85, 0, 170, 255}};
   std::vector<ColorI> level0 = decode(dds, 0, 0);
   for (U32 y = 0; y < 8; ++y)
      for (U32 x = 0; x < 8; ++x)
         EXPECT_EQ(rows[y % 4], level0[y * 8 + x]) << x << "," << y;
   // Index 15 is the bottom right pixel of the 4 x 4 level, and index 3 below that of the 2 x 2
   // level, so a wrong level offset or row width would show here.
   EXPECT_EQ(ColorI(255, 0, 0, 255), decode(dds, 0, 1)[15]);
   EXPECT_EQ(ColorI(0, 0, 255, 255), decode(dds, 0, 2)[3]); // colour 0 <= colour 1
   // The three-colour block's index 3 is transparent black.
   const U8 block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFE};
   // The block's end points are little-endian 5:6:5 words: 0x001F is blue and 0xF800 red. Colour 0
   // is the smaller, which selects the three-colour mode. The last byte, 0xFE, holds row 3 with
   // its first pixel in the lowest two bits: binary 10, index 2, for pixel 12; the other pixels
   // have index 3.
   U8 out[64];
   DXTDecoder::decodeDXT1Block(block, out);
   EXPECT_EQ(0, out[3]);
   EXPECT_EQ(0, out[2]);
   EXPECT_EQ(127, out[48]); // pixel 12, index 2: halfway between red ...
   EXPECT_EQ(127, out[50]); // ... and blue
}

TEST(DDSFile, DXT3AndDXT5Alpha)
{
   DDSFile dxt3, dxt5;
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("dxt3.dds"), dxt3));
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("dxt5.dds"), dxt5));
   std::vector<ColorI> three = decode(dxt3, 0, 0), five = decode(dxt5, 0, 0);
   // With a0 = 255 above a1 = 0 there are six steps between, in sevenths and rounded down: 6 * 255
   // / 7 = 218, 5 * 255 / 7 = 182, and so on to 36. DXT3 instead stores four bits a pixel, and 17
   // * i spreads 0-15 over 0-255.
   const U8 interpolated[8] = {255, 0, 218, 182, 145, 109, 72, 36};
   for (U32 i = 0; i < 16; ++i)
   {
      EXPECT_EQ(ColorI(0, 255, 0, U8(17 * i)), three[i]) << i;
      EXPECT_EQ(ColorI(0, 0, 255, interpolated[i % 8]), five[i]) << i;
   }
   // a0 <= a1: four steps between, then 0 and 255.
   const U8 block[16] = {0, 255, 0x88, 0xC6, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
   // Alpha indices are three bits each, lowest bits first and running across bytes: 0x88 gives 0,
   // then 1, and its top two bits with the lowest bit of 0xC6 give 2. The steps here are fifths:
   // 255 / 5 = 51, then 102, 153 and 204.
   U8 out[64];
   DXTDecoder::decodeDXT5Block(block, out);
   // Indices of pixels 0-7: 0, 1, 2, 3, 4, 5, 6, 7.
   const U8 expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
   for (U32 i = 0; i < 8; ++i)
      EXPECT_EQ(expected[i], out[4 * i + 3]) << i;
}

// Every pixel has different channel values, so swapped masks or a wrong offset cannot pass. The
// cube's faces differ too: face 2 must give (2, 4, 6), which fails if a face is read from
// another's data. Data without alpha decodes as 255.
TEST(DDSFile, RGBDataThroughItsMasks)
{
   DDSFile argb, rgb, cube;
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("argb.dds"), argb));
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("rgb24.dds"), rgb));
   ASSERT_TRUE(readDDS(ImageFixtures::bytesOf("cube.dds"), cube));
   const std::vector<ColorI> level0 = {
      {10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 0}, {100, 110, 120, 64}};
   EXPECT_EQ(level0, decode(argb, 0, 0));
   EXPECT_EQ(ColorI(3, 2, 1, 4), decode(argb, 0, 1)[0]);
   EXPECT_EQ((std::vector<ColorI>{{1, 2, 3, 255}, {4, 5, 6, 255}}), decode(rgb, 0, 0));
   for (U32 face = 0; face < 6; ++face)
      EXPECT_EQ(ColorI(U8(face), U8(2 * face), U8(3 * face), 255), decode(cube, face, 0)[3])
          << face;
   // The whole chain into a bitmap.
   GBitmap bitmap;
   ASSERT_TRUE(argb.decompressToBitmap(bitmap));
   EXPECT_EQ(GFXFormatR8G8B8A8, bitmap.getFormat());
   EXPECT_EQ(2u, bitmap.getNumMipLevels());
   ColorI c;
   bitmap.getColor(1, 1, c);
   EXPECT_EQ(ColorI(100, 110, 120, 64), c);
   // The first byte of level 1 is the red of its single pixel, (3, 2, 1, 4) as decoded above, so
   // the bitmap holds red first and the smaller level is copied as well.
   EXPECT_EQ(3, bitmap.getBits(1)[0]);
}

// Bytes of a fixture with one little-endian field replaced.
std::vector<U8> patched(const char* file, size_t at, U32 value)
{
   // The offset counts from the start of the file, with the four magic bytes included: 4 is the
   // header size, 8 the flags, 12 the height, 16 the width, 28 the level count, and 76 on the
   // pixel format. Four bytes are always replaced, low byte first, so 0x1007 becomes 07 10 00 00.
   // The range is not checked: at + 4 must lie within the fixture.
   std::vector<U8> bytes = ImageFixtures::bytesOf(file);
   for (U32 i = 0; i < 4; ++i)
      bytes[at + i] = U8(value >> (8 * i));
   return bytes;
}

TEST(DDSFile, HeaderFlagsDecideFormatAndLevels)
{
   // One object is read three times on purpose: each read must replace the surfaces of the one
   // before. If they piled up, mSurfaces[0] would still be argb.dds with its two levels when one
   // is expected.
   DDSFile dds;
   // 32 bits without the alpha flag: X8.
   ASSERT_TRUE(readDDS(patched("argb.dds", 80, 0x40), dds));
   EXPECT_EQ(GFXFormatR8G8B8X8, dds.mFormat);
   // Pixel 2 is stored with alpha 0, so 255 shows that the fourth byte is ignored.
   EXPECT_EQ(255, decode(dds, 0, 0)[2].alpha);
   // Without the mip-count flag one level is read whatever the count says.
   ASSERT_TRUE(readDDS(patched("dxt1.dds", 8, 0x1007), dds));
   EXPECT_EQ(1u, dds.mMipMapCount);
   EXPECT_EQ(1u, dds.mSurfaces[0]->mMips.size());
   // A count beyond the chain is cut to it.
   ASSERT_TRUE(readDDS(patched("dxt1.dds", 28, 200), dds));
   // An 8 x 8 picture has the levels 8, 4, 2 and 1, so 200 becomes 4.
   EXPECT_EQ(4u, dds.mMipMapCount);
}

TEST(DDSFile, BadHeadersAndShortDataAreRefused)
{
   const std::vector<U8> whole = ImageFixtures::bytesOf("dxt1.dds");
   // Each case spoils one thing in a fixture that otherwise reads, so the message names the check
   // that caught it. Dropping the last byte leaves levels 0 to 2 whole and fails in the last one;
   // 60 bytes end inside the 4 + 124 bytes of magic and header.
   const struct
   {
      std::vector<U8> bytes;
      const char* message;
   } cases[] = {
      {patched("dxt1.dds", 0, 0x12345678),
       "DDSFile::readHeader - unexpected magic number, wanted 'DDS '!"},
      {patched("dxt1.dds", 4, 100), "DDSFile::readHeader - incorrect header size. Expected 124 bytes."},
      {patched("dxt1.dds", 8, 0x20000), "DDSFile::readHeader - incorrect surface description flags."},
      {patched("dxt1.dds", 8, 0x1007 | 0x8 | 0x80000),
       "DDSFile::readHeader - encountered both DDSD_LINEARSIZE and DDSD_PITCH!"},
      {patched("dxt1.dds", 16, 0), "DDSFile::readHeader - bad surface size."},
      {patched("dxt1.dds", 12, 100000), "DDSFile::readHeader - bad surface size."},
      {patched("dxt1.dds", 76, 31), "DDSFile::readHeader - pixel format chunk has unexpected size!"},
      {patched("dxt1.dds", 80, 0x1),
       "DDSFile::readHeader - incoherent pixel flags, neither RGB nor FourCC!"},
      {patched("dxt1.dds", 84, makeFourCC('A', 'T', 'I', '2')),
       "DDSFile::readHeader - unknown fourcc = 'ATI2'"},
      {patched("argb.dds", 88, 12), "DDSFile::readHeader - unable to match alpha RGB format!"},
      {std::vector<U8>(whole.begin(), whole.end() - 1),
       "DDSFile::SurfaceData::addNextMip - failed to read mip!"},
      {std::vector<U8>(whole.begin(), whole.begin() + 60), "DDSFile::readHeader - the header is cut short."},
   };
   for (const auto& c : cases)
   {
      ConsoleCapture capture;
      DDSFile dds;
      EXPECT_FALSE(readDDS(c.bytes, dds)) << c.message;
      ASSERT_FALSE(capture.errors().empty()) << c.message;
      EXPECT_EQ(c.message, capture.errors()[0]);
      // A refused file must leave no surfaces, even when some levels were read before the failure.
      EXPECT_TRUE(dds.mSurfaces.empty()) << c.message;
   }
}

// A fixture of its own is needed because GoogleTest does not let TEST and TEST_F share one suite
// name, and DDSFile is already used with TEST.
class DDSScript : public ConsoleSuite
{
};

TEST_F(DDSScript, ReadDDSLeavesNoFileBehind)
{
   TempDir root;
   WorkingDirectory cwd(root.path());
   ResManager::create();
   std::vector<U8> bytes = ImageFixtures::bytesOf("dxt5.dds");
   std::filesystem::create_directories(root / "art");
   writeFileBytes(root / "art/sky.dds", bytes);
   const char* mods[] = {"art"};
   ResManager::get()->setModPaths(1, mods);
   // The count is compared with this starting value, not with zero. The object held below must
   // raise it by one, which proves that the counter moves; otherwise the equal counts at the end
   // would mean nothing.
   const std::string before = callScript({"getExtantDDSFiles"});
   {
      DDSFile held;
      EXPECT_EQ(std::to_string(std::stoi(before) + 1), callScript({"getExtantDDSFiles"}));
   }
   ConsoleCapture capture;
   callScript({"readDDS", "art/sky.dds"});
   EXPECT_TRUE(capture.errors().empty());
   callScript({"readDDS", "art/none.dds"});
   // The capture spans both calls and the first left no error, so this one comes from the file
   // that does not exist.
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_EQ(before, callScript({"getExtantDDSFiles"}));
   // The checks above are all EXPECTs, so a failed one does not return early and skip this call.
   ResManager::destroy();
}

// The art tools store the title screen's pictures block-compressed
// (tools/ddsWriter.py). A picture like theirs, 30 x 256 (its last blocks
// reach past the edge): a night-sky gradient, about as steep as the title's
// (a level in 4 rows), with a pale disc; once opaque (DXT1) and once with an
// alpha ramp and a transparent part (DXT5).
std::vector<U8> skyPicture(U32 width, U32 height, bool withAlpha)
{
   std::vector<U8> rgba;
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
      {
         // t runs from 0 in the top row to 1 in the bottom one, so height must be above 1. Adding
         // 0.5 rounds to the nearest level: blue goes from 48 to 106, 58 levels over 255 rows.
         const F32 t = F32(y) / F32(height - 1);
         const bool disc = (S32(x) - 20) * (S32(x) - 20) + (S32(y) - 12) * (S32(y) - 12) <= 36;
         U8 pixel[4] = {U8(11 + t * 25 + 0.5f), U8(19 + t * 45 + 0.5f), U8(48 + t * 58 + 0.5f),
                        255};
         if (disc)
            pixel[0] = 244, pixel[1] = 241, pixel[2] = 208;
         // The top 32 rows ramp from 0 at the left to 255 at the right edge; below them the left
         // half is transparent and the right half opaque. The rightmost column is therefore opaque
         // all the way down, which the band check relies on.
         if (withAlpha)
            pixel[3] = y < 32 ? U8(x * 255 / (width - 1)) : (x < width / 2 ? 0 : 255);
         rgba.insert(rgba.end(), pixel, pixel + 4);
      }
   return rgba;
}

TEST(DDSFile, ArtToolsStorePicturesCloseToTheirPixelsWithoutBands)
{
   constexpr U32 Width = 30, Height = 256;
   for (const bool withAlpha : {false, true})
   {
      SCOPED_TRACE(withAlpha ? "with alpha" : "opaque");
      TempDir root;
      const std::vector<U8> rgba = skyPicture(Width, Height, withAlpha);
      writeFileBytes(root / "sky.rgba", rgba);
      const std::string command = "python3 '" + std::string(THAUM_TOOLS) + "/ddsWriter.py' '" +
                                  (root / "sky.rgba") + "' " + std::to_string(Width) + " " +
                                  std::to_string(Height) + " '" + (root / "sky.dds") + "'";
      // The tool is run through the shell and needs python3 on the path. A non-zero result ends
      // the test, as there would be no picture to compare.
      ASSERT_EQ(0, std::system(command.c_str()));
      std::vector<U8> bytes = readFileBytes(root / "sky.dds");
      DDSFile dds;
      ASSERT_TRUE(readDDS(bytes, dds));
      EXPECT_EQ(withAlpha ? GFXFormatDXT5 : GFXFormatDXT1, dds.mFormat);
      ASSERT_EQ(Width, dds.mWidth);
      ASSERT_EQ(Height, dds.mHeight);
      const std::vector<ColorI> pixels = decode(dds, 0, 0);

      // Every colour close to its pixel; the disc's edge may blend a little.
      S32 worstSky = 0;
      for (U32 y = 0; y < Height; ++y)
         for (U32 x = 0; x < Width; ++x)
         {
            const U8* want = &rgba[(y * Width + x) * 4];
            const ColorI& got = pixels[y * Width + x];
            if (withAlpha)
            {
               EXPECT_NEAR(want[3], got.alpha, 3) << x << " " << y;
               // In-between alphas may be off by 3, but fully transparent and fully opaque pixels
               // must come back exactly.
               if (want[3] == 0 || want[3] == 255)
                  EXPECT_EQ(want[3], got.alpha) << x << " " << y;
            }
            else
               EXPECT_EQ(255, got.alpha) << x << " " << y;
            // The colour of a fully transparent pixel cannot be seen, so the tool may store
            // anything there.
            if (want[3] == 0)
               continue;
            const S32 error = std::max({std::abs(want[0] - got.red), std::abs(want[1] - got.green),
                                        std::abs(want[2] - got.blue)});
            // The disc covers x 14 to 26 and y 6 to 18. Pixels of a block share two end points, so
            // sky in a block that the disc touches may shift too; the box is widened to block
            // edges, x from 12 and y up to 19.
            const bool nearDisc = x >= 12 && y < 20;
            if (!nearDisc)
               worstSky = std::max(worstSky, error);
            EXPECT_LE(error, nearDisc ? 48 : 3) << x << " " << y;
         }
      EXPECT_LE(worstSky, 3);
      // The disc's middle keeps its colour.
      const ColorI& middle = pixels[12 * Width + 20];
      EXPECT_NEAR(244, middle.red, 4);
      EXPECT_NEAR(241, middle.green, 4);
      EXPECT_NEAR(208, middle.blue, 4);
      // No bands: down the sky's left column (with alpha its opaque right one)
      // each channel rises in steps of at most 3 levels (5:6:5 end points alone
      // would jump by 8 in red and blue).
      for (U32 y = 1; y < Height; ++y)
      {
         // Neither column shares a block with the disc: column 0 lies in the first block and
         // column 29 in the one starting at x 28, so only the gradient is measured.
         const ColorI& above = pixels[(y - 1) * Width + (withAlpha ? Width - 1 : 0)];
         const ColorI& here = pixels[y * Width + (withAlpha ? Width - 1 : 0)];
         for (const auto& [a, b] : {std::pair{above.red, here.red}, std::pair{above.green, here.green},
                                    std::pair{above.blue, here.blue}})
         {
            // A step back of one level is allowed for rounding between neighbouring rows.
            EXPECT_GE(S32(b) - S32(a), -1) << y;
            EXPECT_LE(S32(b) - S32(a), 3) << y;
         }
      }
   }
}
} // namespace

// The DXT1 encoder: blocks checked through the decoder (flat colours nearly
// exact, two exact colours exact, never the transparent three-colour mode),
// whole images of odd sizes, and DDS images with their mip chains written
// by DDSFile::write, checked byte by byte and read back by ImageMagick.
#include "gfx/texture/ddsFile.h"

#include "../../fileTestSupport.h"
#include "core/memStream.h"
#include "gfx/bitmap/gBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Encodes 16 RGB pixels and decodes the block again (RGBA).
std::vector<U8> dxtRoundTrip(const std::vector<U8>& rgb, U8 block[8])
{
   DXTEncoder::encodeDXT1Block(rgb.data(), 3, block);
   std::vector<U8> out(64);
   DXTDecoder::decodeDXT1Block(block, out.data());
   return out;
}

S32 worstChannelError(const std::vector<U8>& rgb, const std::vector<U8>& rgba)
{
   S32 worst = 0;
   for (size_t i = 0; i < rgb.size() / 3; ++i)
      for (size_t ch = 0; ch < 3; ++ch)
         worst = std::max(worst, std::abs(S32(rgb[i * 3 + ch]) - S32(rgba[i * 4 + ch])));
   return worst;
}

U32 dxtU32(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 | U32(bytes[at + 3]) << 24;
}
} // namespace

TEST(DXTEncoder, FlatBlocksKeepTheirColourWithinOneLevel)
{
   // 5:6:5 end points alone would be up to 4 levels off in red and blue.
   const U32 seed = 115;
   std::mt19937 random(seed);
   std::vector<std::array<U8, 3>> colours = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {4, 130, 252}, {254, 1, 127}};
   for (U32 i = 0; i < 300; ++i)
      colours.push_back({U8(random()), U8(random()), U8(random())});
   for (const auto& colour : colours)
   {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " colour " << S32(colour[0]) << " "
                                      << S32(colour[1]) << " " << S32(colour[2]));
      std::vector<U8> rgb;
      for (U32 i = 0; i < 16; ++i)
         rgb.insert(rgb.end(), colour.begin(), colour.end());
      U8 block[8];
      const std::vector<U8> decoded = dxtRoundTrip(rgb, block);
      EXPECT_LE(worstChannelError(rgb, decoded), 1);
      for (U32 i = 0; i < 16; ++i)
         ASSERT_EQ(decoded[0], decoded[i * 4]) << "one colour for the whole block";
   }
}

TEST(DXTEncoder, BlocksOfTwoExactColoursDecodeExactlyAndStayOpaque)
{
   // Colours that 5:6:5 holds exactly (each channel's top bits repeated),
   // in random patterns; and noise, which must still decode opaque (the
   // three-colour mode would make some pixels transparent black).
   const U32 seed = 2026;
   std::mt19937 random(seed);
   auto exact = [&] {
      const U32 r = random() % 32, g = random() % 64, b = random() % 32;
      return std::array<U8, 3>{U8((r << 3) | (r >> 2)), U8((g << 2) | (g >> 4)), U8((b << 3) | (b >> 2))};
   };
   for (U32 round = 0; round < 300; ++round)
   {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
      const std::array<U8, 3> a = exact(), b = exact();
      std::vector<U8> rgb, noise;
      for (U32 i = 0; i < 16; ++i)
      {
         const auto& colour = (random() & 1) ? a : b;
         rgb.insert(rgb.end(), colour.begin(), colour.end());
         for (U32 ch = 0; ch < 3; ++ch)
            noise.push_back(U8(random()));
      }
      U8 block[8];
      EXPECT_EQ(0, worstChannelError(rgb, dxtRoundTrip(rgb, block)));
      const std::vector<U8> decoded = dxtRoundTrip(noise, block);
      const U16 c0 = U16(block[0] | block[1] << 8), c1 = U16(block[2] | block[3] << 8);
      EXPECT_TRUE(c0 > c1 || (c0 == c1 && block[4] == 0 && block[5] == 0 && block[6] == 0 && block[7] == 0));
      for (U32 i = 0; i < 16; ++i)
         ASSERT_EQ(255, decoded[i * 4 + 3]);
   }
}

TEST(DXTEncoder, ImagesOfOddSizesRepeatTheirEdges)
{
   // Four flat quadrants; the blocks past the right and bottom edges must
   // not bring in other colours.
   const struct
   {
      U32 width, height;
   } sizes[] = {{6, 5}, {1, 1}, {3, 9}, {8, 8}};
   for (const auto& size : sizes)
   {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
      std::vector<U8> rgba;
      for (U32 y = 0; y < size.height; ++y)
         for (U32 x = 0; x < size.width; ++x)
         {
            const bool right = x >= 4, low = y >= 4;
            const U8 pixel[4] = {U8(right ? 220 : 20), U8(low ? 200 : 60), U8(right != low ? 240 : 10), 255};
            rgba.insert(rgba.end(), pixel, pixel + 4);
         }
      std::vector<U8> blocks(((size.width + 3) / 4) * ((size.height + 3) / 4) * 8);
      DXTEncoder::encodeDXT1Image(rgba.data(), size.width, size.height, 4, blocks.data());
      std::vector<U8> decoded(rgba.size());
      DXTDecoder::decodeImage(GFXFormatDXT1, blocks.data(), size.width, size.height, decoded.data());
      for (size_t i = 0; i < rgba.size(); ++i)
         EXPECT_NEAR(rgba[i], decoded[i], 1) << i / 4;
   }
}

TEST(DXTEncoder, CompressedBitmapsCarryTheirWholeChainAsADDSFile)
{
   // A 64 x 32 gradient with a bright square.
   GBitmap bitmap(64, 32, false, GFXFormatR8G8B8);
   for (U32 y = 0; y < 32; ++y)
      for (U32 x = 0; x < 64; ++x)
      {
         U8* pixel = bitmap.getAddress(x, y);
         const bool square = x >= 40 && x < 56 && y >= 8 && y < 24;
         pixel[0] = U8(square ? 250 : x * 3);
         pixel[1] = U8(square ? 240 : 40 + y * 4);
         pixel[2] = U8(square ? 30 : 200 - x);
      }
   std::unique_ptr<DDSFile> dds = DXTEncoder::compressDXT1(bitmap);
   ASSERT_NE(nullptr, dds);
   EXPECT_EQ(7u, dds->mMipMapCount);
   ASSERT_EQ(1u, dds->mSurfaces.size());
   ASSERT_EQ(7u, dds->mSurfaces[0]->mMips.size());

   // The file as the format describes it: 128 header bytes, then the
   // levels' blocks (16 x 8, 8 x 4, 4 x 2, 2 x 1 and three single blocks).
   MemStream out(4096);
   ASSERT_TRUE(dds->write(out));
   const U32 length = out.getPosition();
   ASSERT_EQ(128u + 1024 + 256 + 64 + 16 + 8 + 8 + 8, length);
   const U8* base = static_cast<const U8*>(out.getBuffer());
   const std::vector<U8> bytes(base, base + length);
   const struct
   {
      U32 at, value;
   } fields[] = {
      {0, 0x20534444}, {4, 124},        {8, 0xA1007},  {12, 32},   {16, 64},     {20, 1024}, {24, 0},
      {28, 7},         {76, 32},        {80, 0x4},     {84, 0x31545844}, {88, 0}, {108, 0x401008},
      {112, 0},
   };
   for (const auto& field : fields)
      EXPECT_EQ(field.value, dxtU32(bytes, field.at)) << "at " << field.at;

   // Read back, every level equals what was written: the blocks of the
   // bitmap's own box-filtered level. Level 0 is close to the bitmap.
   DDSFile back;
   MemStream in(length, const_cast<U8*>(bytes.data()), true, false);
   ASSERT_TRUE(back.read(in));
   ASSERT_EQ(7u, back.mMipMapCount);
   GBitmap chain(bitmap);
   chain.buildMipLevels();
   for (U32 level = 0; level < 7; ++level)
   {
      SCOPED_TRACE(level);
      std::vector<U8> blocks(dds->getSurfaceSize(level));
      DXTEncoder::encodeDXT1Image(chain.getBits(level), chain.getWidth(level), chain.getHeight(level), 3,
                                  blocks.data());
      EXPECT_EQ(0, std::memcmp(blocks.data(), back.mSurfaces[0]->mMips[level].get(), blocks.size()));
   }
   std::vector<U8> top(64 * 32 * 4);
   ASSERT_TRUE(back.decodeLevel(0, 0, top.data()));
   double sum = 0;
   for (size_t i = 0; i < 64 * 32; ++i)
      for (size_t ch = 0; ch < 3; ++ch)
         sum += std::abs(S32(bitmap.getBits()[i * 3 + ch]) - S32(top[i * 4 + ch]));
   EXPECT_LT(sum / (64 * 32 * 3), 2.0);

   // ImageMagick reads the file and sees the pixels the decoder sees.
   TempDir folder;
   writeFileBytes(folder / "chain.dds", bytes);
   const std::string magick = commandOutput("convert '" + (folder / "chain.dds") + "[0]' -depth 8 rgba:-");
   ASSERT_EQ(top.size(), magick.size());
   for (size_t i = 0; i < top.size(); ++i)
      ASSERT_NEAR(top[i], U8(magick[i]), 1) << i / 4;
}

TEST(DXTEncoder, OnlyColourBitmapsAreCompressed)
{
   GBitmap grey(8, 8, false, GFXFormatA8), empty;
   EXPECT_EQ(nullptr, DXTEncoder::compressDXT1(grey));
   EXPECT_EQ(nullptr, DXTEncoder::compressDXT1(empty));
   GBitmap rgba(4, 4, false, GFXFormatR8G8B8A8);
   std::unique_ptr<DDSFile> dds = DXTEncoder::compressDXT1(rgba);
   ASSERT_NE(nullptr, dds);
   EXPECT_EQ(3u, dds->mMipMapCount);
}

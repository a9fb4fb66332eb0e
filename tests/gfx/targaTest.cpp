// The Targa reader on files laid out byte by byte from the format: origins,
// run-length packets (clamped to the image), colour maps and their indices,
// alpha bits, data cut short, every error code, and the 8- and 16-bit
// palette images it does not read.
#include "gfx/bitmap/libTarga.h"

#include "../core/consoleCapture.h"
#include "gfx/bitmap/gBitmap.h"
#include "imageFixtures.h"

#include <gtest/gtest.h>

namespace
{
struct Tga
{
   U8 idLength = 0, mapType = 0, imageType = 2;
   U16 mapFirst = 0, mapLength = 0;
   U8 mapEntrySize = 0;
   U16 width = 1, height = 1;
   U8 depth = 24, descriptor = 0;
   std::vector<U8> body; // ID, map and image data

   std::vector<U8> bytes() const
   {
      std::vector<U8> out = {idLength, mapType, imageType};
      for (U16 v : {mapFirst, mapLength})
      {
         out.push_back(U8(v));
         out.push_back(U8(v >> 8));
      }
      out.push_back(mapEntrySize);
      for (U16 v : {U16(0), U16(0), width, height})
      {
         out.push_back(U8(v));
         out.push_back(U8(v >> 8));
      }
      out.push_back(depth);
      out.push_back(descriptor);
      out.insert(out.end(), body.begin(), body.end());
      return out;
   }
};

// Reads the bytes into a bitmap; false when readTarga refuses them.
bool readTga(const Tga& tga, GBitmap& bitmap)
{
   std::vector<U8> bytes = tga.bytes();
   auto stream = ImageFixtures::streamOver(bytes);
   return bitmap.readTarga(*stream);
}

ColorI pixel(const GBitmap& bitmap, U32 x, U32 y)
{
   ColorI c;
   EXPECT_TRUE(bitmap.getColor(x, y, c));
   return c;
}

TEST(Targa, RunAndRawPacketsOfSixPixels)
{
   Tga tga;
   tga.imageType = 10;
   tga.width = 12;
   tga.body = {0x85, 3, 2, 1, 0x05};
   for (U8 i = 0; i < 6; ++i)
      tga.body.insert(tga.body.end(), {i, U8(i + 10), U8(i + 20)});
   GBitmap bitmap;
   ASSERT_TRUE(readTga(tga, bitmap));
   for (U32 x = 0; x < 6; ++x)
      EXPECT_EQ(ColorI(1, 2, 3), pixel(bitmap, x, 0)) << x;
   for (U32 x = 6; x < 12; ++x)
      EXPECT_EQ(ColorI(U8(x - 6 + 20), U8(x - 6 + 10), U8(x - 6)), pixel(bitmap, x, 0)) << x;
}

TEST(Targa, OriginsPutTheFilesFirstRowInPlace)
{
   // 2 x 2 pixels in file order: A B / C D (values of the blue byte).
   const struct
   {
      U8 descriptor;
      U8 topLeft, topRight, bottomLeft, bottomRight;
   } cases[] = {
      {0x00, 3, 4, 1, 2}, // bottom left: the file's first row is the bottom row
      {0x10, 4, 3, 2, 1}, // bottom right
      {0x20, 1, 2, 3, 4}, // top left
      {0x30, 2, 1, 4, 3}, // top right
   };
   for (const auto& c : cases)
   {
      Tga tga;
      tga.width = tga.height = 2;
      tga.descriptor = c.descriptor;
      tga.body = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
      GBitmap bitmap;
      ASSERT_TRUE(readTga(tga, bitmap));
      EXPECT_EQ(c.topLeft, pixel(bitmap, 0, 0).blue) << int(c.descriptor);
      EXPECT_EQ(c.topRight, pixel(bitmap, 1, 0).blue) << int(c.descriptor);
      EXPECT_EQ(c.bottomLeft, pixel(bitmap, 0, 1).blue) << int(c.descriptor);
      EXPECT_EQ(c.bottomRight, pixel(bitmap, 1, 1).blue) << int(c.descriptor);
   }
}

// The reader's own delivery: the bottom row first (tgaLoadImage), or the top
// row first into the caller's memory; a caller with no memory stops it.
TEST(Targa, DeliveredRowOrderAndTheCallersMemory)
{
   // 2 x 2 pixels in file order: A B / C D (values of the red byte).
   const struct
   {
      U8 descriptor;
      bool topRowFirst;
      U8 order[4];
   } cases[] = {
      {0x00, false, {1, 2, 3, 4}}, {0x20, false, {3, 4, 1, 2}}, {0x10, false, {2, 1, 4, 3}},
      {0x00, true, {3, 4, 1, 2}},  {0x20, true, {1, 2, 3, 4}},  {0x30, true, {2, 1, 4, 3}},
   };
   for (const auto& c : cases)
   {
      Tga tga;
      tga.width = tga.height = 2;
      tga.descriptor = c.descriptor;
      tga.body = {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4};
      std::vector<U8> bytes = tga.bytes();
      auto stream = ImageFixtures::streamOver(bytes);
      TgaImageInfo info;
      std::vector<U8> out;
      const auto target = [&out](const TgaImageInfo& image)
      {
         out.assign(size_t(image.width * image.height * image.bytesPerPixel), 0xEE);
         return out.data();
      };
      if (c.topRowFirst)
         ASSERT_TRUE(tgaDecodeImage(info, *stream, target, true)) << int(c.descriptor);
      else
      {
         std::unique_ptr<U8[]> pixels = tgaLoadImage(info, *stream);
         ASSERT_NE(nullptr, pixels) << int(c.descriptor);
         out.assign(pixels.get(), pixels.get() + 12);
      }
      ASSERT_EQ(12u, out.size());
      for (U32 i = 0; i < 4; ++i)
         EXPECT_EQ(c.order[i], out[i * 3]) << int(c.descriptor) << " top first " << c.topRowFirst
                                           << " pixel " << i;
   }
   Tga tga;
   tga.body = {1, 2, 3};
   std::vector<U8> bytes = tga.bytes();
   auto stream = ImageFixtures::streamOver(bytes);
   TgaImageInfo info;
   EXPECT_FALSE(tgaDecodeImage(info, *stream, [](const TgaImageInfo&) -> U8* { return nullptr; }, true));
   EXPECT_EQ(TgaErrorTooLarge, info.errorCode);
}

TEST(Targa, AlphaOnlyWhenTheDescriptorCountsAlphaBits)
{
   for (U8 alphaBits : {0, 8})
   {
      Tga tga;
      tga.depth = 32;
      tga.descriptor = alphaBits;
      tga.body = {30, 20, 10, 77};
      GBitmap bitmap;
      ASSERT_TRUE(readTga(tga, bitmap));
      EXPECT_EQ(GFXFormatR8G8B8A8, bitmap.getFormat());
      EXPECT_EQ(ColorI(10, 20, 30, alphaBits ? 77 : 255), pixel(bitmap, 0, 0));
   }
}

TEST(Targa, DataCutShortReadsAsZero)
{
   for (U8 alphaBits : {0, 8})
   {
      Tga tga;
      tga.depth = 32;
      tga.width = 3;
      tga.descriptor = U8(0x20 | alphaBits);
      tga.body = {30, 20, 10, 77, 5}; // the second pixel is cut after one byte
      GBitmap bitmap;
      ASSERT_TRUE(readTga(tga, bitmap));
      EXPECT_EQ(ColorI(10, 20, 30, alphaBits ? 77 : 255), pixel(bitmap, 0, 0));
      for (U32 x = 1; x < 3; ++x)
         EXPECT_EQ(ColorI(0, 0, 0, alphaBits ? 0 : 255), pixel(bitmap, x, 0)) << x;
   }
}

TEST(Targa, RunsPastTheLastPixelAreClamped)
{
   Tga tga;
   tga.imageType = 10;
   tga.width = 2;
   tga.body = {0xFF, 9, 8, 7, 0x7F, 1, 1, 1};
   GBitmap bitmap;
   ASSERT_TRUE(readTga(tga, bitmap));
   EXPECT_EQ(ColorI(7, 8, 9), pixel(bitmap, 1, 0));
}

TEST(Targa, ColourMapsFromTheirFirstEntry)
{
   // A 24-bit indexed image whose map starts at entry 2 with 16-bit entries.
   Tga tga;
   tga.mapType = 1;
   tga.imageType = 1;
   tga.mapFirst = 2;
   tga.mapLength = 2;
   tga.mapEntrySize = 16;
   tga.depth = 24;
   tga.width = 2;
   tga.descriptor = 0x01; // one alpha bit: 5:5:5
   // red, blue; pixels entry 3 then entry 2
   tga.body = {0x00, 0x7C, 0x1F, 0x00, 3, 0, 0, 2, 0, 0};
   GBitmap bitmap;
   ASSERT_TRUE(readTga(tga, bitmap));
   EXPECT_EQ(GFXFormatR8G8B8, bitmap.getFormat());
   // 5-bit channels times 8.2258, truncated: 31 gives 254.
   EXPECT_EQ(ColorI(0, 0, 254), pixel(bitmap, 0, 0));
   EXPECT_EQ(ColorI(254, 0, 0), pixel(bitmap, 1, 0));
   // A true-colour image carrying a map: the map is skipped, not applied.
   Tga direct;
   direct.mapType = 1;
   direct.mapLength = 1;
   direct.mapEntrySize = 24;
   direct.body = {9, 9, 9, 3, 2, 1};
   ASSERT_TRUE(readTga(direct, bitmap));
   EXPECT_EQ(ColorI(1, 2, 3), pixel(bitmap, 0, 0));
}

TEST(Targa, ErrorCodes)
{
   Tga base;
   base.body = {1, 2, 3};
   auto with = [&](auto change) {
      Tga tga = base;
      change(tga);
      return tga;
   };
   const struct
   {
      const char* what;
      Tga tga;
      int code;
   } cases[] = {
      {"zero width", with([](Tga& t) { t.width = 0; }), TgaErrorEmpty},
      {"too large", with([](Tga& t) { t.width = t.height = 9000; }), TgaErrorTooLarge},
      {"ID cut", with([](Tga& t) { t.idLength = 9; }), TgaErrorImageId},
      {"no image", with([](Tga& t) { t.imageType = 0; }), TgaErrorNoImage},
      {"grey with map", with([](Tga& t) { t.imageType = 3, t.mapType = 1, t.mapEntrySize = 24; }),
       TgaErrorGreyMap},
      {"map entry size",
       with([](Tga& t) { t.imageType = 1, t.mapType = 1, t.mapEntrySize = 8; }),
       TgaErrorMapEntrySize},
      {"map cut",
       with([](Tga& t) { t.imageType = 1, t.mapType = 1, t.mapEntrySize = 24, t.mapLength = 9; }),
       TgaErrorMapRead},
      {"index outside the map",
       with([](Tga& t) {
          t.imageType = 1, t.mapType = 1, t.mapEntrySize = 24, t.mapLength = 1, t.depth = 24;
          t.body = {1, 2, 3, 1, 0, 0};
       }),
       TgaErrorMapIndex},
      {"image type", with([](Tga& t) { t.imageType = 5; }), TgaErrorImageType},
   };
   for (const auto& c : cases)
   {
      std::vector<U8> bytes = c.tga.bytes();
      auto stream = ImageFixtures::streamOver(bytes);
      TgaImageInfo info;
      EXPECT_EQ(nullptr, tgaLoadImage(info, *stream)) << c.what;
      EXPECT_TRUE(info.error) << c.what;
      EXPECT_EQ(c.code, info.errorCode) << c.what;
   }
   std::vector<U8> header = base.bytes();
   header.resize(10);
   auto stream = ImageFixtures::streamOver(header);
   TgaImageInfo info;
   EXPECT_EQ(nullptr, tgaLoadImage(info, *stream));
   EXPECT_EQ(TgaErrorHeader, info.errorCode);
}

// The usual palette images, of 8- or 16-bit indices (plain or run-length
// encoded), are not read, with an error that says so: hand-made ones and one
// ImageMagick wrote.
TEST(Targa, PaletteImagesOfEightAndSixteenBitsAreNotRead)
{
   std::vector<std::vector<U8>> files = {ImageFixtures::bytesOf("cmap.tga")};
   for (U8 imageType : {1, 9})
      for (U8 depth : {8, 16})
      {
         Tga tga;
         tga.mapType = 1;
         tga.imageType = imageType;
         tga.mapLength = 2;
         tga.mapEntrySize = 24;
         tga.depth = depth;
         tga.body = {1, 2, 3, 4, 5, 6, 0, 0, 1, 0};
         files.push_back(tga.bytes());
      }
   for (std::vector<U8>& bytes : files)
   {
      ASSERT_GT(bytes.size(), 18u);
      EXPECT_EQ(1, bytes[1]) << "colour-mapped";
      auto stream = ImageFixtures::streamOver(bytes);
      TgaImageInfo info;
      EXPECT_EQ(nullptr, tgaLoadImage(info, *stream));
      EXPECT_FALSE(info.error);
      stream->setPosition(0);
      GBitmap bitmap;
      ConsoleCapture capture;
      EXPECT_FALSE(bitmap.readTarga(*stream));
      EXPECT_EQ(std::vector<std::string>{"GBitmap::readTarga - only images of 24 or 32 bits a "
                                         "pixel are read; 8- and 16-bit colour-mapped (palette) "
                                         "images are not."},
                capture.errors());
   }
}

TEST(Targa, DepthsItDoesNotReadDeliverNothingWithoutACode)
{
   for (U8 depth : {8, 15, 16})
   {
      Tga tga;
      tga.depth = depth;
      std::vector<U8> bytes = tga.bytes();
      auto stream = ImageFixtures::streamOver(bytes);
      TgaImageInfo info;
      EXPECT_EQ(nullptr, tgaLoadImage(info, *stream));
      EXPECT_FALSE(info.error);
      GBitmap bitmap;
      ConsoleCapture capture;
      EXPECT_FALSE(readTga(tga, bitmap));
      EXPECT_EQ(1u, capture.errors().size());
   }
}
} // namespace

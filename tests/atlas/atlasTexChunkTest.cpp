// Texture chunks: PNG, JPEG and DXT1 DDS payloads made by ImageMagick decode
// to the pixels ImageMagick decodes; write then read keeps them; copies
// change format; four children make the quadrant layout of their parent;
// DDS parents and unequal children are refused.
#include "atlas/resource/atlasTexChunk.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "atlasPayTestSupport.h"
#include "core/memStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A file that cannot be opened gives an empty vector instead of an error, so a missing picture
// shows up later as a failed read or comparison.
std::vector<U8> fileBytes(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pictures of ImageMagick's and its own decode of them (raw RGB), made once.
class AtlasTexChunkTest : public ::testing::Test
{
protected:
   // GoogleTest calls this once before the first test of the suite, so the tests share one set of
   // pictures and must not change the files.
   static void SetUpTestSuite()
   {
      sFolder = new TempDir;
      const std::string d = sFolder->path();
      // Each .rgb reference is decoded from the encoded file, not from src.png, so what JPEG or
      // DXT1 loses in encoding does not count against the decoder under test. The children differ
      // in the rectangle's place and red value (child 2: x from 40 to 120, red 120), which makes
      // swapped quadrants visible.
      const std::string command =
          "cd '" + d + "' && convert -size 64x64 plasma:fractal -seed 7 -blur 0x1 src.png && "
          "convert src.png png24:t.png && convert src.png -quality 95 t.jpg && "
          "convert src.png -define dds:compression=dxt1 -define dds:mipmaps=0 t.dds && "
          "convert t.png -depth 8 rgb:png.rgb && convert t.jpg -depth 8 rgb:jpg.rgb && "
          "convert t.dds -depth 8 rgb:dds.rgb && "
          "for i in 0 1 2 3; do convert -size 256x256 gradient:red-blue -fill \"rgb($((i*60)),90,30)\" "
          "-draw \"rectangle $((i*20)),10 $((i*20+80)),90\" png24:child$i.png; done && "
          "convert -size 128x128 xc:green png24:small.png";
      ASSERT_EQ(0, runCommand(command));
   }
   static void TearDownTestSuite() { delete sFolder; }

   static std::string path(const char* name) { return sFolder->path() + "/" + name; }

   // A chunk read from a payload of the format and file.
   static std::unique_ptr<AtlasTexChunk> readChunk(U8 format, const char* name, bool expectOk = true)
   {
      // A payload is one format byte followed by the image file's bytes, so the byte goes in front
      // before the stream is made over the vector's memory.
      std::vector<U8> payload = fileBytes(path(name));
      payload.insert(payload.begin(), format);
      auto chunk = std::make_unique<AtlasTexChunk>();
      MemStream stream(U32(payload.size()), payload.data());
      // A wrong result is recorded but the chunk is still returned, so callers check mBitmap or
      // mDDS before using it.
      EXPECT_EQ(expectOk, chunk->read(stream)) << name;
      return chunk;
   }

   // RGB pixels of a bitmap (level 0, any 3- or 4-byte format).
   static std::vector<U8> rgb(const GBitmap& bitmap)
   {
      // Row by row from the top, three bytes a pixel with alpha dropped: the layout of
      // ImageMagick's raw rgb output, so the two can be compared directly.
      std::vector<U8> out;
      for (U32 y = 0; y < bitmap.getHeight(); ++y)
         for (U32 x = 0; x < bitmap.getWidth(); ++x)
         {
            ColorI c;
            bitmap.getColor(x, y, c);
            out.insert(out.end(), {c.red, c.green, c.blue});
         }
      return out;
   }

   // The peak signal-to-noise ratio in decibels, higher being closer. A mean squared error of 6.5
   // gives 10 * log10(65025 / 6.5), about 40. Different sizes or empty input give 0, which fails a
   // minimum, and identical data gives 99 where the formula would divide by zero.
   static F64 psnr(const std::vector<U8>& a, const std::vector<U8>& b)
   {
      if (a.size() != b.size() || a.empty())
         return 0;
      F64 sum = 0;
      for (size_t i = 0; i < a.size(); ++i)
         sum += (F64(a[i]) - b[i]) * (F64(a[i]) - b[i]);
      return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / F64(a.size())));
   }

   // Owned by the suite: it is set in SetUpTestSuite and deleted in TearDownTestSuite, and path()
   // dereferences it, so path() is usable only between the two.
   static TempDir* sFolder;
};
TempDir* AtlasTexChunkTest::sFolder = nullptr;

TEST_F(AtlasTexChunkTest, PayloadsDecodeToThePixelsImageMagickDecodes)
{
   auto png = readChunk(AtlasTexChunk::FormatPNG, "t.png");
   ASSERT_TRUE(png->mBitmap);
   EXPECT_EQ(fileBytes(path("png.rgb")), rgb(*png->mBitmap)); // exactly

   auto jpeg = readChunk(AtlasTexChunk::FormatJPEG, "t.jpg");
   ASSERT_TRUE(jpeg->mBitmap);
   // JPEG decoders may round differently, so equality is not asked for; 40 dB allows a root mean
   // square error of about 2.55 levels out of 255.
   EXPECT_GE(psnr(fileBytes(path("jpg.rgb")), rgb(*jpeg->mBitmap)), 40.0);

   auto dds = readChunk(AtlasTexChunk::FormatDDS, "t.dds");
   ASSERT_TRUE(dds->mDDS);
   EXPECT_EQ(GFXFormatDXT1, dds->mDDS->mFormat);
   GBitmap decoded;
   ASSERT_TRUE(dds->mDDS->decompressToBitmap(decoded));
   EXPECT_GE(psnr(fileBytes(path("dds.rgb")), rgb(decoded)), 40.0);
   // These are the bare file bytes with no format byte in front, so the decoder has to tell the
   // kind of image from the data itself.
   std::vector<U8> ddsBytes = fileBytes(path("t.dds"));
   std::unique_ptr<GBitmap> fromMemory(
       AtlasTexChunk::decodeImageToBitmap(ddsBytes.data(), U32(ddsBytes.size())));
   ASSERT_TRUE(fromMemory);
   EXPECT_EQ(rgb(decoded), rgb(*fromMemory));
}

TEST_F(AtlasTexChunkTest, WriteThenReadKeepsTheImage)
{
   for (const auto& [format, name] : {std::pair<U8, const char*>{AtlasTexChunk::FormatPNG, "t.png"},
                                      {AtlasTexChunk::FormatDDS, "t.dds"}})
   {
      auto chunk = readChunk(format, name);
      MemStream out(1 << 20);
      ASSERT_TRUE(chunk->write(out)) << name;
      // The position after writing is the payload's length; the reading stream is limited to it so
      // that the unused rest of the buffer is not taken for image data.
      const U32 length = out.getPosition();
      EXPECT_EQ(format, static_cast<const U8*>(out.getBuffer())[0]); // the payload starts with it
      AtlasTexChunk back;
      MemStream in(length, out.getBuffer());
      ASSERT_TRUE(back.read(in)) << name;
      if (format == AtlasTexChunk::FormatPNG)
         EXPECT_EQ(rgb(*chunk->mBitmap), rgb(*back.mBitmap));
      else
      {
         ASSERT_TRUE(back.mDDS);
         EXPECT_EQ(chunk->mDDS->mWidth, back.mDDS->mWidth);
         EXPECT_EQ(chunk->mDDS->mFormat, back.mDDS->mFormat);
         // Compares the compressed blocks of the top level without decoding them: 64 x 64 pixels
         // in DXT1 are 256 blocks of 8 bytes, 2048 bytes.
         const U32 size = chunk->mDDS->getSurfaceSize(0);
         EXPECT_EQ(0, std::memcmp(chunk->mDDS->mSurfaces[0]->mMips[0].get(),
                                  back.mDDS->mSurfaces[0]->mMips[0].get(), size));
      }
   }
   // A new chunk given a bitmap is written as PNG.
   AtlasTexChunk fresh;
   fresh.mBitmap = std::make_unique<GBitmap>(4, 4);
   MemStream out(1 << 16);
   ASSERT_TRUE(fresh.write(out));
   EXPECT_EQ(AtlasTexChunk::FormatPNG, static_cast<const U8*>(out.getBuffer())[0]);
}

TEST_F(AtlasTexChunkTest, CopiesKeepOrChangeTheFormat)
{
   auto jpeg = readChunk(AtlasTexChunk::FormatJPEG, "t.jpg");
   // An argument of -1 keeps the source's format, while 1 below asks for PNG. The copy is the
   // caller's to delete, hence the unique_ptr.
   std::unique_ptr<AtlasTexChunk> same(static_cast<AtlasTexChunk*>(jpeg->generateCopy(-1)));
   EXPECT_EQ(AtlasTexChunk::FormatJPEG, same->mFormat);
   std::unique_ptr<AtlasTexChunk> png(static_cast<AtlasTexChunk*>(jpeg->generateCopy(1)));
   EXPECT_EQ(AtlasTexChunk::FormatPNG, png->mFormat);
   MemStream out(1 << 20);
   ASSERT_TRUE(png->write(out));
   AtlasTexChunk back;
   MemStream in(out.getPosition(), out.getBuffer());
   ASSERT_TRUE(back.read(in));
   EXPECT_EQ(rgb(*jpeg->mBitmap), rgb(*back.mBitmap)); // PNG keeps the pixels exactly
   // A DDS copy as PNG has no bitmap to write.
   auto dds = readChunk(AtlasTexChunk::FormatDDS, "t.dds");
   // Asking for PNG does not turn the DDS data into a bitmap, so the copy itself is made and the
   // failure only appears when it is written.
   std::unique_ptr<AtlasTexChunk> wrong(static_cast<AtlasTexChunk*>(dds->generateCopy(1)));
   ConsoleCapture capture;
   MemStream sink(1 << 16);
   EXPECT_FALSE(wrong->write(sink));
   EXPECT_EQ("AtlasTexChunk::write - (PNG) no bitmap is present!", capture.errors().at(0));
}

TEST_F(AtlasTexChunkTest, FourChildrenFillTheirQuadrants)
{
   std::unique_ptr<AtlasTexChunk> child[4];
   AtlasChunk* children[4];
   std::vector<std::vector<U8>> before;
   for (U32 i = 0; i < 4; ++i)
   {
      const std::string name = "child" + std::to_string(i) + ".png";
      child[i] = readChunk(AtlasTexChunk::FormatPNG, name.c_str());
      children[i] = child[i].get();
      // The pixels are saved before generate runs, so the expected values do not depend on what it
      // does to the children.
      before.push_back(rgb(*child[i]->mBitmap));
   }
   AtlasTexChunk parent;
   parent.generate(children);
   ASSERT_TRUE(parent.mBitmap);
   ASSERT_EQ(256u, parent.mBitmap->getWidth());
   ASSERT_EQ(256u, parent.mBitmap->getHeight());
   // Each quadrant is its child halved (a 2 x 2 box filter): the second
   // child is the top-right quarter.
   U32 wrong = 0;
   for (U32 i = 0; i < 4; ++i)
   {
      // Bit 0 of the index picks the column and bit 1 the row: child 2 has column 0 and row 1, so
      // its quarter starts at pixel (0, 128).
      const U32 column = i & 1, row = i >> 1;
      for (U32 y = 0; y < 128; y += 7)
         for (U32 x = 0; x < 128; x += 5)
         {
            ColorI got;
            parent.mBitmap->getColor(128 * column + x, 128 * row + y, got);
            const U8 channels[3] = {got.red, got.green, got.blue};
            for (U32 c = 0; c < 3; ++c)
            {
               // Reads one channel of the saved child, 256 pixels wide with 3 bytes each. Parent
               // pixel (5, 7) of a quadrant averages the child's (10, 14), (11, 14), (10, 15) and
               // (11, 15).
               const auto at = [&](U32 px, U32 py) { return S32(before[i][(py * 256 + px) * 3 + c]); };
               const S32 mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                 at(2 * x + 1, 2 * y + 1)) / 4;
               // The integer division drops the fraction, so a filter that rounds may differ by
               // one. Misses are counted to give one failure instead of one per channel.
               wrong += std::abs(mean - S32(channels[c])) > 1;
            }
         }
   }
   EXPECT_EQ(0u, wrong);
   EXPECT_EQ(AtlasTexChunk::FormatPNG, parent.mFormat);
}

TEST_F(AtlasTexChunkTest, DDSParentsAndUnequalChildrenAreRefused)
{
   std::unique_ptr<AtlasTexChunk> dds[4];
   AtlasChunk* children[4];
   for (U32 i = 0; i < 4; ++i)
      dds[i] = readChunk(AtlasTexChunk::FormatDDS, "t.dds"), children[i] = dds[i].get();
   AtlasTexChunk parent;
   {
      // The block ends this capture before the second one starts, so the error count further down
      // covers only the unequal children.
      ConsoleCapture capture;
      parent.generate(children);
      EXPECT_EQ("AtlasTexChunk::generate - DDS LOD generation not currently supported.",
                capture.errors().at(0));
      EXPECT_FALSE(parent.mBitmap);
   }
   std::unique_ptr<AtlasTexChunk> png[4];
   // Child 2 is 128 x 128 while the others are 256 x 256. The same parent is reused, so it must
   // still have no bitmap after each refusal.
   for (U32 i = 0; i < 4; ++i)
      png[i] = readChunk(AtlasTexChunk::FormatPNG, i == 2 ? "small.png" : "child0.png"),
      children[i] = png[i].get();
   ConsoleCapture capture;
   parent.generate(children);
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_FALSE(parent.mBitmap);
   children[2] = nullptr;
   parent.generate(children);
   EXPECT_FALSE(parent.mBitmap);
}

TEST_F(AtlasTexChunkTest, DamagedPayloadsAreRefused)
{
   std::vector<U8> bytes = fileBytes(path("t.png"));
   // Pairs of format byte and number of bytes kept from a valid PNG file. Byte 1 is PNG itself,
   // cut to half its length; the others put a different format byte before PNG data, whole or cut
   // short.
   const std::pair<U8, size_t> cases[] = {{1, bytes.size() / 2}, {0, bytes.size()}, {2, 60}, {7, 10}};
   for (const auto& [format, keep] : cases)
   {
      std::vector<U8> payload(bytes.begin(), bytes.begin() + keep);
      payload.insert(payload.begin(), format);
      AtlasTexChunk chunk;
      MemStream stream(U32(payload.size()), payload.data());
      // Capturing starts before the read, because a refusal must also report an error and not just
      // return false.
      ConsoleCapture capture;
      EXPECT_FALSE(chunk.read(stream)) << int(format);
      EXPECT_FALSE(capture.errors().empty()) << int(format);
   }
   // Three bytes are fewer than the eight of a PNG signature, so the kind of image cannot be
   // recognised and the result is null.
   EXPECT_EQ(nullptr, AtlasTexChunk::decodeImageToBitmap(bytes.data(), 3));
}
} // namespace

// The bitmap file readers against fixtures made by ImageMagick and by hand
// (tests/fixtures/gfx/makeFixtures.py), damaged and cut-short files, and the
// PNG and JPEG writers checked by ImageMagick reading their files back.
#include "gfx/bitmap/gBitmap.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/fileStream.h"
#include "core/frameTemp.h"
#include "imageFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace ImageFixtures;

namespace
{
// Plain functions give the readers one signature. GBitmap::readPNG also has a second parameter
// with a default, which a pointer to the member would not fill in.
typedef bool (*Reader)(GBitmap&, Stream&);
bool readPNG(GBitmap& b, Stream& s)
{
   return b.readPNG(s);
}
bool readJPEG(GBitmap& b, Stream& s)
{
   return b.readJPEG(s);
}
bool readGIF(GBitmap& b, Stream& s)
{
   return b.readGIF(s);
}
bool readBMP(GBitmap& b, Stream& s)
{
   return b.readBMP(s);
}
bool readTGA(GBitmap& b, Stream& s)
{
   return b.readTarga(s);
}

// Goes by the text after the last dot, and whatever is not one of the four extensions tested is
// read as Targa. The name must contain a dot, as substr throws when rfind finds none.
Reader readerFor(const std::string& name)
{
   const std::string ext = name.substr(name.rfind('.'));
   if (ext == ".png")
      return readPNG;
   if (ext == ".jpg")
      return readJPEG;
   if (ext == ".gif")
      return readGIF;
   if (ext == ".bmp")
      return readBMP;
   return readTGA;
}

// Reads a fixture (or bytes) with the reader its extension names.
bool readBytes(const std::string& name, std::vector<U8> bytes, GBitmap& bitmap)
{
   auto stream = streamOver(bytes);
   return readerFor(name)(bitmap, *stream);
}

ColorI pattern(U32 x, U32 y)
{
   return kPattern[y * Width + x];
}

ColorI patternWithAlpha(U32 x, U32 y)
{
   ColorI c = kPattern[y * Width + x];
   c.alpha = patternAlpha(y * Width + x);
   return c;
}

// The grey fixtures are 4 pixels wide, not Width, hence the separate row step.
ColorI greyAt(U32 x, U32 y)
{
   U8 g = kGreys[y * 4 + x];
   return ColorI(g, g, g, g); // A8 reads back in all four channels
}

// One fixture with what its reader must produce. The expected pixels are a function of the
// position because several fixtures compute them from a palette or a transparent value. The
// tolerance is 0 except for the two JPEG files, whose compression is lossy.
struct FixtureCase
{
   const char* file;
   GFXFormat format;
   U32 width, height;
   std::function<ColorI(U32, U32)> expected;
   int tolerance;
};

// Both the loading test and the cut-short test walk this table, so a new row is also tried as a
// truncated file. The extension picks the reader.
const FixtureCase kFixtures[] = {
   {"rgb.png", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"rgba.png", GFXFormatR8G8B8A8, 5, 3, patternWithAlpha, 0},
   {"interlaced.png", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"rgb16.png", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"grey.png", GFXFormatA8, 4, 2, greyAt, 0},
   {"grey_trns.png", GFXFormatR8G8B8A8, 4, 2,
    [](U32 x, U32 y) {
       // The grey value 60 is the file's transparent one, which is why a grey image comes back
       // with four channels.
       U8 g = kGreys[y * 4 + x];
       return ColorI(g, g, g, g == 60 ? 0 : 255);
    },
    0},
   {"palette_trns.png", GFXFormatR8G8B8A8, 4, 2,
    [](U32 x, U32 y) {
       // The second row runs through the palette backwards: x = 2, y = 1 gives index 1, the entry
       // with alpha 128.
       U32 index = y == 0 ? x : 3 - x;
       ColorI c = kPattern[index];
       c.alpha = index == 1 ? 128 : 255;
       return c;
    },
    0},
   {"rgb.jpg", GFXFormatR8G8B8, 5, 3, pattern, 6},
   {"grey.jpg", GFXFormatA8, 4, 2, greyAt, 4},
   {"rgb.gif", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"interlaced.gif", GFXFormatR8G8B8, 5, 3, pattern, 0},
   // Background index 3: transparent black for index 3; the 3 x 2 image at
   // (2, 2) is clipped to the 4 x 3 screen; uncovered pixels keep 0xFF.
   {"bg3.gif", GFXFormatR8G8B8A8, 4, 3,
    [](U32 x, U32 y) {
       // Just two pixels of the small image land on the screen, at columns 2 and 3 of its last
       // row.
       if (y == 2 && x == 2)
          return ColorI(255, 0, 0, 255);
       if (y == 2 && x == 3)
          return ColorI(0, 0, 0, 0);
       return ColorI(255, 255, 255, 255);
    },
    0},
   {"rgb.bmp", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"rgb_v5.bmp", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"topdown.bmp", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"pal16.bmp", GFXFormatP8, 3, 2,
    [](U32 x, U32 y) {
       // The fixture's palette is a ramp, so a wrong index shows up as a wrong colour: index 15
       // gives (240, 15, 7).
       const U32 rows[2][3] = {{0, 1, 15}, {3, 4, 5}};
       U32 i = rows[y][x];
       return ColorI(U8(16 * i), U8(255 - 16 * i), 7, 255);
    },
    0},
   {"plain.tga", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"rle.tga", GFXFormatR8G8B8, 5, 3, pattern, 0},
   {"rgba.tga", GFXFormatR8G8B8A8, 5, 3, patternWithAlpha, 0},
};

TEST(BitmapFormats, FixturesLoadWithTheirSizeFormatAndPixels)
{
   for (const FixtureCase& c : kFixtures)
   {
      SCOPED_TRACE(c.file);
      GBitmap bitmap;
      ASSERT_TRUE(readBytes(c.file, bytesOf(c.file), bitmap));
      EXPECT_EQ(c.format, bitmap.getFormat());
      // The sizes are asserted because the loops below rely on them. A failure here ends the whole
      // test, leaving the later fixtures untried.
      ASSERT_EQ(c.width, bitmap.getWidth());
      ASSERT_EQ(c.height, bitmap.getHeight());
      EXPECT_EQ(1u, bitmap.getNumMipLevels());
      for (U32 y = 0; y < c.height; ++y)
         for (U32 x = 0; x < c.width; ++x)
         {
            ColorI actual;
            ASSERT_TRUE(bitmap.getColor(x, y, actual));
            EXPECT_TRUE(near(c.expected(x, y), actual, c.tolerance))
                << x << "," << y << " expected " << describe(c.expected(x, y)) << " got "
                << describe(actual);
         }
   }
}

TEST(BitmapFormats, CmykJpegIsRefused)
{
   ConsoleCapture capture;
   GBitmap bitmap;
   EXPECT_FALSE(readBytes("cmyk.jpg", bytesOf("cmyk.jpg"), bitmap));
   EXPECT_EQ(std::vector<std::string>{"GBitmap::readJPEG - only grey and colour images are read."},
             capture.errors());
}

// A failed read keeps what the bitmap held before and says why.
void expectRefused(const std::string& name, const std::vector<U8>& bytes, const char* what)
{
   SCOPED_TRACE(name + ": " + what);
   // A single pixel of known colour stands for the earlier content. No fixture is 1 wide, so a
   // width that changed would give away a half-finished read.
   GBitmap bitmap(1, 1, false, GFXFormatR8G8B8A8);
   bitmap.setColor(0, 0, ColorI(1, 2, 3, 4));
   ConsoleCapture capture;
   EXPECT_FALSE(readBytes(name, bytes, bitmap));
   EXPECT_FALSE(capture.errors().empty());
   ColorI kept;
   // An ASSERT leaves just this helper, so the caller goes on to its next damaged file.
   ASSERT_EQ(1u, bitmap.getWidth());
   ASSERT_TRUE(bitmap.getColor(0, 0, kept));
   EXPECT_EQ(ColorI(1, 2, 3, 4), kept);
}

TEST(BitmapFormats, CutShortFilesFailWithAnErrorAndLeaveTheBitmap)
{
   // Targa pixel data cut short is read as zeros (TargaTest); its header is not.
   for (const FixtureCase& c : kFixtures)
   {
      const std::vector<U8> whole = bytesOf(c.file);
      const bool targa = std::string(c.file).ends_with(".tga");
      const bool gif = std::string(c.file).ends_with(".gif");
      // An empty file, one cut inside its header and one cut about half-way. For Targa the last
      // cut is 17 bytes, one short of the 18-byte header.
      std::vector<size_t> cuts = {0, 7, targa ? 17 : whole.size() / 2};
      if (!targa && !gif) // a GIF cut after its image data lost only the trailer
         cuts.push_back(whole.size() - 1);
      // For the PNG, JPEG and BMP rows the list also holds a file that lacks just its final byte,
      // which must not pass as complete.
      for (size_t cut : cuts)
         expectRefused(c.file, std::vector<U8>(whole.begin(), whole.begin() + cut), "cut short");
   }
}

TEST(BitmapFormats, DamagedFilesFailWithAnError)
{
   for (const char* file : {"rgb.png", "rgb.jpg", "rgb.gif", "rgb.bmp", "plain.tga"})
      expectRefused(file, std::vector<U8>(64, 0xAB), "garbage");
   // A flipped byte inside the PNG's image data breaks its CRC; one inside
   // the JPEG's entropy-coded data is corrupt data.
   std::vector<U8> png = bytesOf("rgb.png");
   // Built from a range, so zero bytes in the file do not end the string before the search reaches
   // the chunk name.
   const std::string text(png.begin(), png.end());
   // Four bytes of chunk name and six of data are skipped. The exclusive or with a non-zero value
   // is certain to change the byte, whatever the fixture holds there.
   png[text.find("IDAT") + 10] ^= 0x55;
   expectRefused("rgb.png", png, "damaged IDAT");
   std::vector<U8> jpeg = bytesOf("rgb.jpg");
   // Overwrites 36 bytes near the end and keeps the last four, so the file has its full length and
   // its end marker and the fault lies in the picture data.
   for (size_t i = jpeg.size() - 40; i < jpeg.size() - 4; ++i)
      jpeg[i] = 0xFF;
   expectRefused("rgb.jpg", jpeg, "damaged scan");
   // BMP: a bit depth it does not read, and a palette larger than 256.
   std::vector<U8> bmp = bytesOf("rgb.bmp");
   // Byte 28 is the low byte of the bits-per-pixel field: 14 bytes of file header plus 14 into the
   // info header.
   bmp[28] = 16;
   expectRefused("rgb.bmp", bmp, "16 bits");
   std::vector<U8> pal = bytesOf("pal16.bmp");
   // Bytes 46 and 47 are the low half of the colour count, low byte first: 1 + 1 * 256 = 257.
   pal[46] = 0x01;
   pal[47] = 0x01; // 257 colours
   expectRefused("pal16.bmp", pal, "257 colours");
}

// --- sizes that a file could not hold --------------------------------------------------

std::vector<U8> pngHeaderClaiming(U32 width, U32 height)
{
   // Takes a good file and changes the size in its header. The width is at byte 16, after the
   // 8-byte signature and the chunk's length and name, and the height follows at 20. Both are
   // stored high byte first, which is the order put writes.
   std::vector<U8> bytes = bytesOf("rgb.png");
   auto put = [&](size_t at, U32 v) {
      for (U32 i = 0; i < 4; ++i)
         bytes[at + i] = U8(v >> (24 - 8 * i));
   };
   put(16, width);
   put(20, height);
   // The IHDR CRC over type and body, so that only the size is wrong.
   U32 crc = 0xFFFFFFFF;
   // Bytes 12 to 28 are the four of the chunk name and the thirteen of its body; the checksum
   // itself sits at 29. With a stale checksum the file would be refused for that and the size
   // check would go untested.
   for (size_t i = 12; i < 29; ++i)
   {
      crc ^= bytes[i];
      // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
      // the polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k)
         crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
   }
   put(29, ~crc);
   return bytes;
}

TEST(BitmapFormats, SizesBeyondTheFileOrTheLimitsAreRefusedBeforeAllocating)
{
   // At three bytes a pixel this claims 192,000,000 bytes from a file made for 5 x 3 pixels.
   expectRefused("rgb.png", pngHeaderClaiming(8000, 8000), "PNG larger than its data");
   // Two rows keep the total at 120,000 bytes, so it is the width that is out of bounds rather
   // than the amount of memory.
   expectRefused("rgb.png", pngHeaderClaiming(20000, 2), "PNG wider than the limit");
   std::vector<U8> bmp = bytesOf("rgb.bmp");
   // The height is stored low byte first, so 0x00 then 0x10 reads as 0x1000.
   bmp[22] = 0x00;
   bmp[23] = 0x10; // height 4096: rows the file does not hold
   expectRefused("rgb.bmp", bmp, "BMP rows missing");
   std::vector<U8> gif = bytesOf("rgb.gif");
   // The screen's width and height are the two 16-bit fields at bytes 6 and 8.
   gif[6] = gif[7] = gif[8] = gif[9] = 0xFF; // screen 65535 x 65535
   expectRefused("rgb.gif", gif, "GIF screen too large");
}

// --- writers ---------------------------------------------------------------------------

std::string run(const std::string& command)
{
   // Returns the command's standard output. A pipe that cannot be opened gives an empty string and
   // the exit status is not looked at, so callers notice a failure by the missing text.
   std::string output;
   if (FILE* pipe = popen(command.c_str(), "r"))
   {
      char buffer[256];
      while (fgets(buffer, sizeof(buffer), pipe))
         output += buffer;
      pclose(pipe);
   }
   return output;
}

// ImageMagick's pixels of a file, as (r, g, b, a) per pixel in row order.
std::vector<ColorI> pixelsByImageMagick(const std::string& file)
{
   std::vector<ColorI> pixels;
   std::istringstream lines(run("convert '" + file + "' -depth 8 txt:-"));
   std::string line;
   while (std::getline(lines, line))
   {
      // Each pixel line of the tool's text output carries its values in the first pair of
      // brackets; the header line starts with '#' and is skipped.
      size_t open = line.find('('), close = line.find(')');
      if (line.empty() || line[0] == '#' || open == std::string::npos)
         continue;
      std::vector<int> v;
      std::istringstream values(line.substr(open + 1, close - open - 1));
      for (std::string part; std::getline(values, part, ',');)
         v.push_back(std::stoi(part));
      // Grey pictures may be listed with one value per pixel, which is spread over the three
      // channels. Where no alpha is given the pixel counts as opaque, matching what getColor
      // returns for R8G8B8.
      if (v.size() == 1)
         pixels.emplace_back(U8(v[0]), U8(v[0]), U8(v[0]), 255);
      else
         pixels.emplace_back(U8(v[0]), U8(v[1]), U8(v[2]), v.size() > 3 ? U8(v[3]) : 255);
   }
   return pixels;
}

GBitmap patternBitmap(bool withAlpha)
{
   GBitmap bitmap(Width, Height, false, withAlpha ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8);
   for (U32 i = 0; i < Width * Height; ++i)
      bitmap.setColor(i % Width, i / Width, withAlpha ? patternWithAlpha(i % Width, i / Width)
                                                      : kPattern[i]);
   return bitmap;
}

// Write is any callable that takes the stream and returns success. EXPECT is used because an
// ASSERT cannot stand in a function that returns a value.
template <class Write>
std::string writeFile(const TempDir& dir, const std::string& name, Write write)
{
   const std::string file = dir / name;
   FileStream stream;
   EXPECT_TRUE(stream.open(file.c_str(), Stream::Write));
   EXPECT_TRUE(write(stream));
   // Closed before the name is handed back, since another process opens the file next.
   stream.close();
   return file;
}

TEST(BitmapFormats, WrittenPngAndJpegReadBackInImageMagick)
{
   TempDir dir;
   for (bool alpha : {false, true})
   {
      GBitmap bitmap = patternBitmap(alpha);
      std::string file = writeFile(dir, alpha ? "a.png" : "b.png",
                                   [&](Stream& s) { return bitmap.writePNG(s); });
      EXPECT_EQ("5 3\n", run("identify -format '%w %h\\n' '" + file + "'"));
      std::vector<ColorI> read = pixelsByImageMagick(file);
      // Asserted first because the loop indexes the bitmap by the tool's pixel count.
      ASSERT_EQ(Width * Height, read.size());
      for (U32 i = 0; i < read.size(); ++i)
      {
         ColorI expected;
         bitmap.getColor(i % Width, i / Width, expected);
         EXPECT_EQ(describe(expected), describe(read[i])) << file << " pixel " << i;
      }
   }
   // JPEG at the library's default quality: a smooth picture comes back close.
   GBitmap smooth(16, 16, false, GFXFormatR8G8B8);
   // A gentle ramp: red runs from 40 to 160 and green from 30 to 150 in steps of 8, without sharp
   // edges that lossy compression would smear.
   for (U32 i = 0; i < 256; ++i)
      smooth.setColor(i % 16, i / 16, ColorI(U8(40 + 8 * (i % 16)), U8(30 + 8 * (i / 16)), 120));
   std::string jpeg = writeFile(dir, "c.jpg", [&](Stream& s) { return smooth.writeJPEG(s); });
   EXPECT_EQ("JPEG 16 16\n", run("identify -format '%m %w %h\\n' '" + jpeg + "'"));
   std::vector<ColorI> read = pixelsByImageMagick(jpeg);
   ASSERT_EQ(256u, read.size());
   for (U32 i = 0; i < read.size(); ++i)
   {
      ColorI expected;
      smooth.getColor(i % 16, i / 16, expected);
      EXPECT_TRUE(near(expected, read[i], 12)) << "pixel " << i << " " << describe(read[i]);
   }
}

TEST(BitmapFormats, HardCompressionIsNoLargerAndReadsBackTheSame)
{
   // A picture with structure, so that the filters matter.
   GBitmap bitmap(64, 64, false, GFXFormatR8G8B8);
   // Coordinates stop at 63, so the factor of 4 peaks at 252 and no channel wraps.
   for (U32 y = 0; y < 64; ++y)
      for (U32 x = 0; x < 64; ++x)
         bitmap.setColor(x, y, ColorI(U8(x * 4), U8(y * 4), U8((x ^ y) * 4)));
   MemStream plain(1 << 20), hard(1 << 20);
   ASSERT_TRUE(bitmap.writePNG(plain, false));
   ASSERT_TRUE(bitmap.writePNG(hard, true));
   // After writing, the position is the number of bytes produced. It has to be compared before the
   // rewind below.
   EXPECT_LE(hard.getPosition(), plain.getPosition());
   hard.setPosition(0);
   GBitmap back;
   ASSERT_TRUE(back.readPNG(hard));
   EXPECT_EQ(0, std::memcmp(bitmap.getBits(), back.getBits(), bitmap.getByteSize()));
}

TEST(BitmapFormats, WritersRefuseWhatTheyCannotWrite)
{
   ConsoleCapture capture;
   MemStream stream(1 << 16);
   // Three separate reasons: a pixel format the PNG writer does not take, an alpha channel for
   // JPEG, and a JPEG too tall at 4097 rows. Each must log one error, which gives the count of 3.
   EXPECT_FALSE(GBitmap(4, 4, false, GFXFormatR5G6B5).writePNG(stream));
   EXPECT_FALSE(GBitmap(4, 4, false, GFXFormatR8G8B8A8).writeJPEG(stream));
   EXPECT_FALSE(GBitmap(2, 4097, false, GFXFormatR8G8B8).writeJPEG(stream));
   EXPECT_EQ(3u, capture.errors().size());
}

TEST(BitmapFormats, PngReadsBorrowTheFrameAllocatorAndGiveItBack)
{
   FrameTemp::init(1 << 20);
   // Both reads, the good and the failing one, must bring the allocator back to this mark.
   // Otherwise memory would stay taken after a read.
   const U32 top = FrameTemp::getTop();
   GBitmap bitmap;
   std::vector<U8> bytes = bytesOf("rgba.png");
   auto stream = streamOver(bytes);
   EXPECT_TRUE(bitmap.readPNG(*stream, false));
   EXPECT_EQ(top, FrameTemp::getTop());
   expectPattern(bitmap, true);
   // And after a failure half-way through.
   std::vector<U8> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
   auto cutStream = streamOver(cut);
   ConsoleCapture quiet;
   EXPECT_FALSE(bitmap.readPNG(*cutStream, false));
   EXPECT_EQ(top, FrameTemp::getTop());
   // The checks between init and here in this test are EXPECTs, so a failure among them does not
   // skip the shutdown.
   FrameTemp::shutdown();
}
} // namespace

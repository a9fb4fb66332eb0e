// StreamedJPEGReader: images ImageMagick writes, read line by line and
// compared with ImageMagick's own decoding; grey images as RGB; empty,
// foreign, cut and CMYK files refused or read without harm.
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "atlas/old/streamedJPEGReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Each test writes its pictures into a TempDir with ImageMagick's convert, opens them with a
// StreamedJPEGReader and drains it line by line until readLine gives false. The bytes gathered
// that way are compared with convert's raw RGB output, while a ConsoleCapture made before open
// collects what the reader reports. Two of the damaged files are cut from the bytes of one good
// picture, so they hold real JPEG data up to the cut.
void magickWrite(const std::string& options, const std::string& path)
{
   // A failed assertion returns from this helper only; the calling test runs on.
   ASSERT_EQ(0, std::system(("convert " + options + " '" + path + "'").c_str()));
}

// Every line the reader gives, one after another.
std::vector<U8> readAllLines(StreamedJPEGReader& reader, U32& lines)
{
   // The width is read once, so open must have been called before; three bytes hold one RGB pixel.
   // After a refused open the first readLine has to give false, which leaves the count at 0.
   std::vector<U8> pixels, line(reader.getWidth() * 3);
   lines = 0;
   while (reader.readLine(line.data()))
   {
      pixels.insert(pixels.end(), line.begin(), line.end());
      ++lines;
   }
   return pixels;
}

bool anyLineHas(const ConsoleCapture& console, const std::string& text)
{
   for (const auto& line : console.all())
      if (line.second.find(text) != std::string::npos)
         return true;
   return false;
}
} // namespace

TEST(StreamedJPEGReader, ReadsColourAndGreyImagesLineByLineAsRGB)
{
   TempDir folder;
   const struct
   {
      const char* name;
      const char* options;
   } images[] = {
      {"colour.jpg", "-size 40x24 -define gradient:angle=30 gradient:'#102030'-'#f0c060' -fill '#d02020' "
                     "-draw 'circle 20,12 20,18'"},
      {"grey.jpg", "-size 33x17 gradient:white-black -colorspace Gray"},
   };
   for (const auto& image : images)
   {
      SCOPED_TRACE(image.name);
      const std::string path = folder / image.name;
      magickWrite(image.options, path);
      const std::string magick = commandOutput("convert '" + path + "' -depth 8 rgb:-");
      StreamedJPEGReader reader;
      ConsoleCapture console;
      ASSERT_TRUE(reader.open(path.c_str()));
      const U32 width = reader.getWidth(), height = reader.getHeight();
      // 40 x 24 pixels make 2880 bytes and 33 x 17 make 1683, so this checks the reader's size
      // against convert's.
      EXPECT_EQ(magick.size(), size_t(width) * height * 3);
      U32 lines = 0;
      const std::vector<U8> pixels = readAllLines(reader, lines);
      EXPECT_EQ(height, lines);
      ASSERT_EQ(magick.size(), pixels.size());
      double sum = 0;
      for (size_t i = 0; i < pixels.size(); ++i)
         sum += std::abs(int(pixels[i]) - int(U8(magick[i])));
      // Two JPEG decoders may round differently, so the bytes need not match one by one: their
      // mean difference must stay below one level, for the colour picture a sum below 2880.
      EXPECT_LT(sum / double(pixels.size()), 1.0);
      if (std::string(image.name) == "grey.jpg")
         for (size_t i = 0; i < pixels.size(); i += 3)
            ASSERT_TRUE(pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2]) << i / 3;
      reader.close();
      EXPECT_TRUE(console.errors().empty());
      EXPECT_TRUE(console.warnings().empty());
   }
}

TEST(StreamedJPEGReader, DamagedFilesAreRefusedOrEndEarlyWithoutHarm)
{
   TempDir folder;
   const std::string good = folder / "good.jpg";
   magickWrite("-size 64x64 plasma:fractal -seed 3", good);
   const std::vector<U8> bytes = readFileBytes(good);
   // The cut to 100 bytes needs a longer file, or it would read past the vector's end.
   ASSERT_GT(bytes.size(), 1000u);
   writeFileBytes(folder / "empty.jpg", {});
   writeFileText(folder / "text.jpg", "this is not a picture at all");
   writeFileBytes(folder / "cutHeader.jpg", std::vector<U8>(bytes.begin(), bytes.begin() + 100));
   writeFileBytes(folder / "cutData.jpg", std::vector<U8>(bytes.begin(), bytes.begin() + bytes.size() / 2));
   magickWrite("-size 16x16 xc:red -colorspace CMYK", folder / "cmyk.jpg");

   const struct
   {
      const char* name;
      bool opens;
      const char* message; // an error when the file is refused, else a warning
   } cases[] = {
      {"missing.jpg", false, "StreamedJPEGReader::open - could not open '"},
      {"empty.jpg", false, "StreamedJPEGReader::fillInputBuffer - Empty source stream!"},
      {"text.jpg", false, "StreamedJPEGReader - Not a JPEG file"},
      {"cutHeader.jpg", false, "StreamedJPEGReader - "},
      {"cmyk.jpg", false, "StreamedJPEGReader - Unsupported color conversion request"},
      {"cutData.jpg", true, "StreamedJPEGReader - Corrupt JPEG data: premature end of data segment"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      ConsoleCapture console;
      StreamedJPEGReader reader;
      ASSERT_EQ(c.opens, reader.open((folder / c.name).c_str()));
      U32 lines = 0;
      readAllLines(reader, lines);
      // A file that opens gives its full 64 lines even when half of its bytes are gone; a refused
      // one gives none.
      EXPECT_EQ(c.opens ? 64u : 0u, lines);
      reader.close();
      EXPECT_TRUE(anyLineHas(console, c.message));
      EXPECT_EQ(c.opens, console.errors().empty());
      EXPECT_EQ(c.opens, !console.warnings().empty());
   }
   // The reader opens another file after a refused one.
   StreamedJPEGReader reader;
   // One reader serves both files with no close between them, so a failed open must leave nothing
   // behind that spoils the next.
   EXPECT_FALSE(reader.open((folder / "text.jpg").c_str()));
   ASSERT_TRUE(reader.open(good.c_str()));
   EXPECT_EQ(64u, reader.getWidth());
}

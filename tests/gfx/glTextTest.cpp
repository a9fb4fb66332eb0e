// Text and rectangles drawn by the OpenGL device on the machine's driver
// (llvmpipe headless), read back pixel by pixel against the glyphs' own
// coverage, and screenshots of the back buffer written by the script
// function "screenShot" and checked with `file` and ImageMagick.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "gfx/font/gFont.h"
#include "gfx/screenshot.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// Runs a shell command and returns what it prints on standard output, without trailing newlines
// and spaces. The exit status is ignored and standard error is not collected, so a tool that is
// not installed shows up as an empty string that fails the comparison in the caller.
std::string run(const std::string& command)
{
   std::string out;
   if (FILE* pipe = popen(command.c_str(), "r"))
   {
      // A line longer than 255 characters arrives in several pieces, which the appending joins
      // again.
      char buffer[256];
      while (std::fgets(buffer, sizeof(buffer), pipe))
         out += buffer;
      pclose(pipe);
   }
   while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
      out.pop_back();
   return out;
}

// Adds a font to the device fixture, and a temporary directory as the working directory, so that
// relative screenshot names land under mRoot.
class GLTextTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      // Entered before anything else is set up, so that the resource manager and the device
      // already start in the temporary directory.
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      GLDeviceTest::SetUp();
      mFont.reset(GFont::createFromPlatform(Platform::createPlatformFont("Arial", 14, 0), "Arial",
                                            14, 0));
      // A fatal failure here skips the test body, but TearDown still runs, so it has to cope with
      // a fixture that is only partly set up.
      ASSERT_TRUE(mFont->hasPlatformFont());
   }
   // Undoes SetUp in reverse: the font is released while the device and the resource manager still
   // exist, and the working directory object goes last.
   void TearDown() override
   {
      mFont.reset();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   // The coverage the text's glyphs put on each pixel of a w x h target
   // (0-255), from the font's sheet bitmaps: the image the text must make.
   std::vector<U8> expectedCoverage(const char* text, Point2I at, U32 w, U32 h)
   {
      std::vector<U8> cover(w * h, 0);
      S32 pen = at.x;
      for (const char* c = text; *c; ++c)
      {
         // One char is taken as one glyph, so the texts have to be plain ASCII.
         const GFont::CharInfo& info = mFont->getCharInfo(UTF16(*c));
         // A glyph with a negative bitmapIndex has no sheet: the loops below are skipped for it,
         // but the pen still advances.
         const GBitmap* sheet = info.bitmapIndex >= 0 ? mFont->getSheetBitmap(info.bitmapIndex) : nullptr;
         for (U32 y = 0; sheet && y < info.height; ++y)
            for (U32 x = 0; x < info.width; ++x)
            {
               const S32 px = pen + info.xOrigin + S32(x);
               // yOrigin counts upwards from the baseline. With at.y 2, a baseline of 12 and a
               // yOrigin of 10, the glyph's top row is 2 + 12 - 10 = 4.
               const S32 py = at.y + S32(mFont->getBaseline()) - info.yOrigin + S32(y);
               // Positions are signed because a glyph may begin left of or above the target; those
               // pixels must be dropped before they are used as an index. Where glyph boxes
               // overlap the larger coverage stays, so the blank margin of a later glyph does not
               // erase an earlier one.
               if (px >= 0 && py >= 0 && px < S32(w) && py < S32(h))
                  cover[py * w + px] = std::max(cover[py * w + px],
                                                *sheet->getAddress(info.xOffset + x, info.yOffset + y));
            }
         pen += info.xIncrement;
      }
      return cover;
   }

   // Declared first and so destroyed last, after the working directory object that was made from
   // its path.
   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::unique_ptr<GFont> mFont;
};
} // namespace

// White text on black makes each colour channel equal to the coverage: a coverage of 128 must read
// back as about (128, 128, 128).
TEST_F(GLTextTest, TextPixelsAreTheGlyphsCoverage)
{
   GFXTexHandle target = makeTarget(96, 24);
   useTarget(target);
   mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
   const char* text = "Hi, Wg!";
   mDevice->drawText(mFont.get(), Point2I(3, 2), text);

   const std::vector<U8> cover = expectedCoverage(text, Point2I(3, 2), 96, 24);
   std::unique_ptr<GBitmap> image = read(target);
   U32 lit = 0, wrong = 0;
   for (U32 y = 0; y < 24; ++y)
      for (U32 x = 0; x < 96; ++x)
      {
         const ColorI got = pixel(*image, x, y);
         const U8 want = cover[y * 96 + x];
         lit += want > 0;
         // The alpha is copied from the pixel itself, so only the colour channels are compared,
         // with 2 steps of room for rounding.
         if (!closeTo(got, ColorI(want, want, want, got.alpha), 2))
            ++wrong;
      }
   // Without this, a font whose glyphs are all blank would pass, as nothing would be expected and
   // nothing drawn.
   EXPECT_GT(lit, 60u);
   EXPECT_EQ(0u, wrong);
}

TEST_F(GLTextTest, ColourCodesSwitchColoursMidString)
{
   GFXTexHandle target = makeTarget(64, 24);
   useTarget(target);
   mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   const ColorI table[2] = {ColorI(255, 0, 0), ColorI(0, 255, 0)};
   const char text[] = "\x01H\x02H";
   mDevice->drawText(mFont.get(), Point2I(0, 0), text, table, 1);

   // The first H owns the columns left of its advance and the second H the rest, which holds only
   // if the colour codes themselves take up no width.
   const S32 advance = mFont->getCharInfo('H').xIncrement;
   std::unique_ptr<GBitmap> image = read(target);
   U32 red = 0, green = 0;
   for (U32 y = 0; y < 24; ++y)
      for (U32 x = 0; x < 64; ++x)
      {
         const ColorI c = pixel(*image, x, y);
         const bool firstH = S32(x) < advance;
         // Smoothed glyph edges mix the text colour with black only, so the other colour's channel
         // must be exactly 0.
         EXPECT_EQ(0, firstH ? c.green : c.red) << x << "," << y;
         EXPECT_EQ(0, c.blue);
         red += firstH && c.red > 200;
         green += !firstH && c.green > 200;
      }
   EXPECT_GT(red, 10u);
   EXPECT_GT(green, 10u);
}

// Draws one scene twice, directly and batched, and wants identical pixels. The overlaps make the
// order visible: text held back past a later fill, picture or change of clip rectangle would come
// out different.
TEST_F(GLTextTest, BatchedTextGivesThePixelsOfTextDrawnCallByCall)
{
   const U32 w = 128, h = 96;
   GFXTexHandle target = makeTarget(w, h);
   auto* stripes = new GBitmap(8, 8, false, GFXFormatR8G8B8A8);
   // Alpha runs from 128 to 240 across the picture, so whatever lies beneath shows through.
   for (U32 y = 0; y < 8; ++y)
      for (U32 x = 0; x < 8; ++x)
         stripes->setColor(x, y, ColorI(U8(x * 30), 200, U8(y * 30), U8(128 + x * 16)));
   GFXTexHandle picture(stripes, &GFXDefaultStaticDiffuseProfile, true);
   const ColorI table[2] = {ColorI(255, 60, 0), ColorI(0, 255, 90)};
   // Texts in several colours and clip rectangles, some cut by them and
   // one turned, between fills and a picture that overlap them.
   auto scene = [&] {
      // Also resets the clip rectangle to the whole target, so both runs start alike.
      useTarget(target);
      mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 40, 255), 1.0f, 0);
      mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
      mDevice->drawText(mFont.get(), Point2I(2, 2), "Hello, Wg");
      mDevice->mBitmapModulation = GFXVertexColor(ColorI(90, 160, 255, 200));
      // The literals are split because A, b, C and d are hex digits and would otherwise be read as
      // part of the escape.
      mDevice->drawText(mFont.get(), Point2I(60, 2), "\x01" "Ab\x02" "Cd", table, 1);
      // Covers x 10 to 40 and y 22 to 30, so the text starting at (4, 19) is cut at the left and
      // the top.
      mDevice->setClipRect(RectI(10, 22, 31, 9));
      mDevice->drawText(mFont.get(), Point2I(4, 19), "cut text here");
      mDevice->setClipRect(RectI(50, 20, 70, 30));
      mDevice->drawRectFill(Point2I(55, 22), Point2I(90, 34), ColorI(200, 0, 0, 120));
      mDevice->drawText(mFont.get(), Point2I(52, 24), "over fill");
      mDevice->drawText(mFont.get(), Point2I(110, 40), "edge");
      mDevice->setClipRect(RectI(0, 0, S32(w), S32(h)));
      mDevice->drawBitmapInRect(picture, RectI(20, 40, 30, 20));
      mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 0, 255));
      mDevice->drawText(mFont.get(), Point2I(18, 44), "on pic");
      mDevice->drawText(mFont.get(), Point2I(100, 50), "turn", nullptr, 9, 90.0f);
      mDevice->drawText(mFont.get(), Point2I(-6, 80), "off the side");
      // An opaque fill across the row of the text before it; that text must already be drawn, and
      // "last" must land on top.
      mDevice->drawRectFill(Point2I(30, 78), Point2I(40, 92), ColorI(0, 200, 0, 255));
      mDevice->drawText(mFont.get(), Point2I(34, 80), "last");
   };
   scene();
   const std::unique_ptr<GBitmap> alone = read(target);
   mDevice->beginTextBatching();
   scene();
   // Shows that glyphs really were held back; otherwise the comparison would only set direct
   // drawing against itself.
   EXPECT_GT(mDevice->getWaitingTextGlyphs(), 0u);
   // Must come before the read, as glyphs are still waiting.
   mDevice->endTextBatching();
   const std::unique_ptr<GBitmap> batched = read(target);
   U32 lit = 0, different = 0;
   for (U32 y = 0; y < h; ++y)
      for (U32 x = 0; x < w; ++x)
      {
         const ColorI a = pixel(*alone, x, y);
         lit += a.red > 100 || a.green > 100;
         if (a != pixel(*batched, x, y))
         {
            ++different;
            // Only the first five differing pixels are printed; the rest are just counted.
            if (different <= 5)
               ADD_FAILURE() << x << "," << y << " " << a << " " << pixel(*batched, x, y);
         }
      }
   EXPECT_GT(lit, 400u);
   EXPECT_EQ(0u, different);
}

TEST_F(GLTextTest, RectanglesCoverTheirPixels)
{
   mDevice->fillRectI(RectI(4, 5, 8, 6), ColorI(255, 0, 0));
   mDevice->drawRectOutlineI(RectI(20, 20, 6, 5), ColorI(0, 0, 255));
   std::unique_ptr<GBitmap> image = read();
   for (U32 y = 0; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const bool filled = x >= 4 && x < 12 && y >= 5 && y < 11;
         const bool inFrame = x >= 20 && x < 26 && y >= 20 && y < 25;
         // The outline lies inside its rectangle: the last column is 20 + 6 - 1 = 25 and the last
         // row 20 + 5 - 1 = 24. The 4 x 3 pixels within stay black.
         const bool edge = inFrame && (x == 20 || x == 25 || y == 20 || y == 24);
         const ColorI want = filled ? ColorI(255, 0, 0) : edge ? ColorI(0, 0, 255) : ColorI(0, 0, 0);
         EXPECT_TRUE(closeTo(want, pixel(*image, x, y))) << x << "," << y << " " << pixel(*image, x, y);
      }
}

TEST_F(GLTextTest, ScreenShotWritesPngAndJpegOfTheBackBuffer)
{
   ASSERT_NE(nullptr, ScreenShot::get());
   // The null target selects the back buffer, 64 x 48 from the mode set in openGLDevice, which the
   // sizes checked below rely on.
   mDevice->setRenderTarget(nullptr);
   mDevice->setClipRect(RectI(0, 0, 64, 48));
   mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 255, 255), 1.0f, 0);
   mDevice->fillRectI(RectI(0, 0, 16, 8), ColorI(255, 0, 0)); // top left corner
   mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
   mDevice->drawText(mFont.get(), Point2I(20, 20), "Shot");

   // Two requests before one capture: the second replaces the first, so only y.png is written.
   Con::evaluate("screenShot(\"x/first.png\"); screenShot(\"x/y.png\", \"ignored\");");
   ScreenShot::capturePending();
   EXPECT_FALSE(ScreenShot::get()->isPending());
   EXPECT_FALSE(std::filesystem::exists(mRoot / "x/first.png")); // replaced before the frame
   Con::evaluate("screenShot(\"x/y.jpg\");");
   ScreenShot::capturePending();

   const std::string png = mRoot / "x/y.png", jpg = mRoot / "x/y.jpg";
   EXPECT_NE(std::string::npos, run("file -b '" + png + "'").find("PNG image data, 64 x 48"));
   EXPECT_NE(std::string::npos, run("file -b '" + jpg + "'").find("JPEG image data"));
   EXPECT_EQ("PNG 64 48", run("identify -format '%m %w %h' '" + png + "'"));
   EXPECT_EQ("JPEG 64 48", run("identify -format '%m %w %h' '" + jpg + "'"));
   // The right way up: red at the top left, blue at the bottom.
   EXPECT_EQ("255,0,0", run("convert '" + png + "' -format '%[fx:int(255*p{2,2}.r)],%[fx:int(255*p{2,2}.g)],%[fx:int(255*p{2,2}.b)]' info:"));
   // In an upside-down image the red rectangle would fill rows 40 to 47 and this pixel would be
   // red.
   EXPECT_EQ("0,0,255", run("convert '" + png + "' -format '%[fx:int(255*p{2,45}.r)],%[fx:int(255*p{2,45}.g)],%[fx:int(255*p{2,45}.b)]' info:"));
   // JPEG is lossy, so the red is held to a threshold and not to an exact value.
   const S32 jpegRed = std::stoi(run("convert '" + jpg + "' -format '%[fx:int(255*p{4,3}.r)]' info:"));
   EXPECT_GT(jpegRed, 200);
   // The text's white pixels are in the picture.
   const S32 brightest = std::stoi(run("convert '" + png + "' -crop 40x20+20+20 -colorspace gray -format '%[fx:int(255*maxima)]' info:"));
   // The crop holds only blue background and text, and blue turns into a dark gray, so a value
   // this high can come only from the text.
   EXPECT_GT(brightest, 200);

   // A plain name goes to the working directory; a way out of it does not.
   ConsoleCapture capture;
   Con::evaluate("screenShot(\"shot.png\");");
   ScreenShot::capturePending();
   Con::evaluate("screenShot(\"../thaumOutsideShot.png\");");
   ScreenShot::capturePending();
   EXPECT_EQ("PNG 64 48", run("identify -format '%m %w %h' '" + mRoot / "shot.png" + "'"));
   // The path is resolved against mRoot, so the file would appear in its parent directory.
   EXPECT_FALSE(std::filesystem::exists(
       std::filesystem::path(mRoot.path()).parent_path() / "thaumOutsideShot.png"));
   // Counts the errors of the last two requests together; the capture was made after the earlier
   // ones.
   EXPECT_EQ(2u, capture.errors().size());
}

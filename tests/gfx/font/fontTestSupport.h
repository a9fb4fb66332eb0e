// Font tests' shared parts: a data root in a temporary working directory
// whose "fonts" folder is the font cache, the resource types of fonts and
// PNG images, the fixture fonts' numbers (tests/fixtures/gfx/fonts, made by
// makeFontFixtures.py there) and a fake rasteriser with fixed glyphs.
#pragma once

#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/font/gFont.h"
#include "gfx/font/gOldFont.h"
#include "gfx/texture/gfxTextureManager.h"
#include "platform/platformFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace FontFixture
{
constexpr U32 Height = 14, Baseline = 11;
constexpr U8 AWidth = 3, AHeight = 4, AAdvance = 5, SpaceAdvance = 4;
constexpr S8 AXOrigin = 1, AYOrigin = 9;
inline const U8 kAPixels[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};

inline std::string path(const std::string& name)
{
   return std::string(THAUM_FIXTURES) + "/gfx/fonts/" + name;
}
} // namespace FontFixture

// Glyphs of a fixed size: every letter is `width` x `glyphHeight` filled
// with its code, advance width + 1, its top at the baseline's height above
// it; 'W' is wider than its advance; ' ' is blank with advance 5.
class FakePlatformFont : public PlatformFont
{
public:
   FakePlatformFont(U32 height = 20, U8 width = 20, U8 glyphHeight = 16)
       : mHeight(height), mWidth(width), mGlyphHeight(glyphHeight)
   {
   }
   U32 getFontHeight() const override { return mHeight; }
   U32 getFontBaseline() const override { return mHeight - 4; }
   bool create(const char*, U32, U32) override { return true; }
   const char* getActualFaceName() const override { return "Fake"; }
   const CharInfo& getCharInfo(UTF16 code) override
   {
      mInfo = CharInfo();
      ++mRasterised;
      if (code == ' ')
      {
         mInfo.bitmapIndex = 0;
         mInfo.xIncrement = 5;
         return mInfo;
      }
      const U8 width = code == 'W' ? U8(mWidth + 5) : mWidth;
      mPixels.assign(size_t(width) * mGlyphHeight, U8(code));
      mInfo.width = width;
      mInfo.height = mGlyphHeight;
      mInfo.xOrigin = 0;
      mInfo.yOrigin = S8(getFontBaseline());
      mInfo.xIncrement = S8(mWidth + 1);
      mInfo.bitmapData = mPixels.data();
      return mInfo;
   }
   U32 mRasterised = 0;

private:
   U32 mHeight;
   U8 mWidth, mGlyphHeight;
   CharInfo mInfo;
   std::vector<U8> mPixels;
};

// A data root with the font cache folder "fonts" as its mod path.
class FontSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
      Sim::init();
      GFXTextureManager::init();
   }
   static void TearDownTestSuite()
   {
      Sim::shutdown();
      Con::shutdown();
   }
   void SetUp() override
   {
      std::filesystem::create_directories(mRoot / "fonts");
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      ResManager::get()->registerExtension(".gf2", constructFont);
      ResManager::get()->registerExtension(".uft", constructNewFont);
      Con::setVariable("$GUI::fontCacheDirectory", "fonts");
      scan();
   }
   void TearDown() override
   {
      ResManager::destroy();
      mCwd.reset();
   }
   void scan()
   {
      const char* mods[] = {"fonts"};
      ResManager::get()->setModPaths(1, mods);
   }
   // Copies a fixture into the cache folder and makes it known.
   void putFixture(const std::string& name)
   {
      writeFileBytes(mRoot / ("fonts/" + name), readFileBytes(FontFixture::path(name)));
      scan();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

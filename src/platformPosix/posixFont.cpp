// The glyph rasteriser over FreeType, with faces found by name through
// fontconfig. A name the machine lacks is served by fontconfig's closest
// match (Debian's Liberation faces stand in for the Windows ones, DejaVu for
// anything else), as a desktop's font matching does.
//
// Sizes are cell heights: the face is scaled so that its ascent plus descent
// equals the size, and every glyph is cut to that cell, so that a row of
// glyphs never grows taller than the font's height.
#include "platform/platformFont.h"

#include "console/console.h"
#include "core/unicode.h"
#include "platformPosix/posixMemory.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
FT_Library gLibrary = nullptr;
// fontconfig reads its configuration and the system's font caches when it
// starts, which takes a while: that runs on a worker started with the
// rasteriser, and the first face look-up waits for it. The flag is written
// by the worker and read only after it has been joined.
bool gFontconfigReady = false;
struct FontconfigStart
{
   std::thread thread;
   ~FontconfigStart()
   {
      if (thread.joinable())
         thread.join();
   }
} gFontconfigStart;
// Faces open on the library: it is released only when none is left, since
// releasing it closes them.
U32 gOpenFaces = 0;
bool gReleaseWhenIdle = false;

void releaseLibrary()
{
   FT_Done_FreeType(gLibrary);
   gLibrary = nullptr;
   gReleaseWhenIdle = false;
}

void startFontconfig()
{
   gFontconfigReady = FcInit() == FcTrue;
}

// Whether fontconfig is up, once its start has finished.
bool fontconfigReady()
{
   if (gFontconfigStart.thread.joinable())
   {
      gFontconfigStart.thread.join();
      if (!gFontconfigReady)
         Con::errorf("Font rasteriser: fontconfig could not be started; no face can be found.");
   }
   return gFontconfigReady;
}

// Starts fontconfig on its worker unless it runs or ran; false when no
// thread could be had.
bool beginFontconfig()
{
   if (gFontconfigStart.thread.joinable() || gFontconfigReady)
      return true;
   try
   {
      // fontconfig's configuration and caches are some hundreds of kB of
      // small blocks: the worker's heap takes them in huge pages.
      gFontconfigStart.thread = std::thread([] {
         PosixMemory::reserveLargePageHeap(4u << 20);
         startFontconfig();
      });
      return true;
   }
   catch (const std::system_error&)
   {
      return false;
   }
}

FT_Library library()
{
   Platform::initFontRasteriser();
   return gLibrary;
}

// The file and face index fontconfig matches to the name, or false.
bool matchFace(const char* faceName, std::string& file, S32& index, std::string& family)
{
   if (!fontconfigReady())
      return false;
   FcPattern* pattern = FcPatternCreate();
   FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
   FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
   FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
   FcDefaultSubstitute(pattern);
   FcResult result = FcResultNoMatch;
   FcPattern* match = FcFontMatch(nullptr, pattern, &result);
   FcPatternDestroy(pattern);
   if (!match)
      return false;
   FcChar8* path = nullptr;
   FcChar8* name = nullptr;
   int faceIndex = 0;
   const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
   if (found)
   {
      file = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
      index = faceIndex;
      family = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch
                   ? reinterpret_cast<const char*>(name)
                   : faceName;
   }
   FcPatternDestroy(match);
   return found;
}

template <typename T>
T clampTo(S32 value)
{
   return T(std::clamp<S32>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

class FreeTypeFont : public PlatformFont
{
public:
   ~FreeTypeFont() override
   {
      if (!mFace)
         return;
      FT_Done_Face(mFace);
      if (--gOpenFaces == 0 && gReleaseWhenIdle)
         releaseLibrary();
   }

   bool create(const char* faceName, U32 size, U32 /*charset*/) override
   {
      if (!faceName || size == 0 || size > MaxSize || !library())
         return false;
      std::string file;
      S32 index = 0;
      if (!matchFace(faceName, file, index, mFamily))
         return false;
      if (FT_New_Face(gLibrary, file.c_str(), index, &mFace) != 0)
      {
         mFace = nullptr;
         return false;
      }
      ++gOpenFaces;
      return scaleToCell(size);
   }

   U32 getFontHeight() const override { return mHeight; }
   U32 getFontBaseline() const override { return mAscent; }
   const char* getActualFaceName() const override { return mFamily.c_str(); }

   const CharInfo& getCharInfo(UTF16 code) override
   {
      mInfo = CharInfo();
      mPixels.clear();
      if (!mFace || FT_Load_Char(mFace, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
         return mInfo;
      const FT_GlyphSlot slot = mFace->glyph;
      const S32 advance = S32((slot->advance.x + 32) >> 6);
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.width == 0 || bitmap.rows == 0)
      {
         // A blank glyph: only its advance.
         if (advance != 0)
         {
            mInfo.bitmapIndex = 0;
            mInfo.xIncrement = clampTo<S8>(advance);
         }
         return mInfo;
      }
      copyInCell(bitmap, slot->bitmap_left, slot->bitmap_top);
      mInfo.xIncrement = clampTo<S8>(advance);
      return mInfo;
   }

private:
   // Cell height = size: the face's ascent and descent scaled to it.
   bool scaleToCell(U32 size)
   {
      FT_Size_RequestRec request = {};
      request.type = FT_SIZE_REQUEST_TYPE_CELL;
      request.height = FT_Long(size) * 64;
      if (FT_Request_Size(mFace, &request) != 0)
         return false;
      const F64 ascender = mFace->ascender, descender = -F64(mFace->descender);
      const F64 cell = ascender + descender;
      mHeight = size;
      mAscent = cell > 0 ? U32(std::lround(size * ascender / cell)) : size;
      mAscent = std::min(mAscent, mHeight);
      return true;
   }

   // Copies the rendered coverage into mPixels, cut to the font's cell and to
   // 255 columns.
   void copyInCell(const FT_Bitmap& bitmap, S32 left, S32 top)
   {
      // Rows of the glyph above the cell's top and below its bottom are cut.
      const S32 skipTop = std::max<S32>(0, top - S32(mAscent));
      const S32 cellTop = S32(mAscent) - (top - skipTop); // first kept row's cell row
      const S32 rowsLeft = std::min<S32>(S32(bitmap.rows) - skipTop, S32(mHeight) - cellTop);
      const S32 cols = std::min<S32>(S32(bitmap.width), 255);
      if (rowsLeft <= 0 || cols <= 0)
         return;
      mPixels.assign(size_t(rowsLeft) * size_t(cols), 0);
      for (S32 y = 0; y < rowsLeft; ++y)
         readRow(bitmap, U32(skipTop + y), &mPixels[size_t(y) * size_t(cols)], U32(cols));
      mInfo.width = U8(cols);
      mInfo.height = U8(rowsLeft);
      mInfo.xOrigin = clampTo<S8>(left);
      mInfo.yOrigin = clampTo<S8>(top - skipTop);
      mInfo.bitmapData = mPixels.data();
   }

   // One row as 8-bit coverage (grey rows as they are, one-bit rows widened).
   static void readRow(const FT_Bitmap& bitmap, U32 row, U8* out, U32 cols)
   {
      const S32 pitch = bitmap.pitch;
      const U8* src = pitch >= 0 ? bitmap.buffer + size_t(row) * size_t(pitch)
                                 : bitmap.buffer + size_t(bitmap.rows - 1 - row) * size_t(-pitch);
      for (U32 x = 0; x < cols; ++x)
      {
         if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            out[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
         else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            out[x] = bitmap.num_grays == 256 ? src[x]
                                             : U8(std::min<U32>(255, src[x] * 255u /
                                                                         (bitmap.num_grays - 1)));
      }
   }

   FT_Face mFace = nullptr;
   std::string mFamily;
   U32 mHeight = 0;
   U32 mAscent = 0;
   CharInfo mInfo;
   std::vector<U8> mPixels;
};
} // namespace

// --- shared parts of the interface ------------------------------------------------------

bool PlatformFont::isValidChar(const UTF8* text) const
{
   U32 consumed = 0;
   return text && isValidChar(UTF16(decodeUTF8(text, consumed)));
}

bool PlatformFont::isValidChar(UTF16 code) const
{
   // Control codes (the text drawing's colour codes among them) have no glyph.
   return code >= 0x20 && !(code >= 0x7F && code <= 0x9F);
}

const PlatformFont::CharInfo& PlatformFont::getCharInfo(const UTF8* text)
{
   U32 consumed = 0;
   return getCharInfo(UTF16(text ? decodeUTF8(text, consumed) : 0));
}

PlatformFont* Platform::makePlatformFont()
{
   return new FreeTypeFont;
}

PlatformFont* Platform::createPlatformFont(const char* faceName, U32 size, U32 charset)
{
   PlatformFont* font = makePlatformFont();
   if (font->create(faceName, size, charset))
      return font;
   delete font;
   return nullptr;
}

void Platform::initFontRasteriser()
{
   gReleaseWhenIdle = false;
   if (gLibrary)
      return;
   if (FT_Init_FreeType(&gLibrary) != 0)
   {
      gLibrary = nullptr;
      Con::errorf("Font rasteriser: FreeType could not be started.");
      return;
   }
   if (!beginFontconfig())
   {
      startFontconfig(); // no thread to spare: started here
      if (!gFontconfigReady)
         Con::errorf("Font rasteriser: fontconfig could not be started; no face can be found.");
   }
}

void Platform::startFontconfigEarly()
{
   beginFontconfig(); // without a thread, the rasteriser's start does it
}

void Platform::shutdownFontRasteriser()
{
   if (gFontconfigStart.thread.joinable())
      gFontconfigStart.thread.join();
   if (gLibrary && gOpenFaces == 0)
      releaseLibrary();
   else if (gLibrary)
      gReleaseWhenIdle = true; // fonts still held by resources close it
   // fontconfig keeps its configuration for the process (FcFini would free
   // patterns that other libraries may still hold).
}

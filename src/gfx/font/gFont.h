// gfx/font: the fonts that text is drawn with. GFont (here) rasterises its
// glyphs on demand and caches them in ".uft" files; GOldFont (gOldFont.h) is
// the older bitmap font of ".gf2" files; gFontFunctions.cpp holds the font
// cache's script functions. GFXDevice draws text with them (gfx/gfxDrawText.cpp).
// Both are resources: the resource manager owns a font, callers hold its
// counted Resource<> handle from create. Main thread only. Start with
// GFont::create below.
//
// GFont: a font whose glyphs are rasterised on demand by the platform's
// rasteriser and packed into 256x256 one-byte (GFXFormatA8) sheets. A table
// of glyph records and a map from each UTF-16 code unit to its record give
// constant-time look-ups. The whole font is cached in a ".uft" file named
// after face, size and character set, so that a later run (or a machine
// without the face) finds the glyphs ready; a font writes itself there when
// it is destroyed, if it gained glyphs.
//
// ".uft", little-endian:
//   | version U32 (4) | face name (stream string, at most 255 characters) |
//   | size, charset, height, baseline, ascent, descent: U32 each |
//   | glyph count U32 | glyph records of 9 bytes: sheet S16, xOffset, yOffset,
//   |   width, height U8, xOrigin, yOrigin, xIncrement S8 |
//   | sheet count U32 (no more than the glyphs lie on) | each sheet as a PNG |
//   | curX, curY, curSheet U32 | firstCode U32 (0x7FFFFFFF when no glyph) |
//   | lastCode U32 (0 when no glyph) | only when lastCode >= firstCode:
//   |   remap length U32 and the zlib-compressed (level 9) remap entries
//   |   firstCode..lastCode, each a big-endian S32 |
// A file is outside input: every count, size, offset and index is checked,
// and a file that fails any check is refused (the font is then made again
// from the face).
//
// Fonts are resources: GFont::create hands out a counted handle, and the
// resource manager owns the font itself. Main thread only; glyph creation
// is also guarded by the font's mutex.
#pragma once

#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "platform/platformFont.h"

#include <memory>
#include <string>
#include <vector>

class GBitmap;

class GFont : public ResourceInstance
{
public:
   typedef PlatformFont::CharInfo CharInfo;

   static constexpr U32 FileVersion = 4;
   static constexpr U32 SheetSize = 256;
   static constexpr U32 CodeCount = 65536;
   static constexpr S32 NoGlyph = -1;

   GFont();
   ~GFont() override;
   GFont(const GFont&) = delete;
   GFont& operator=(const GFont&) = delete;

   // The font of the face at the size (pixels) and character set, from the
   // cache directory's ".uft" file or made by the rasteriser (size 0 tries
   // 16). An empty handle when neither gives one.
   static Resource<GFont> create(const char* faceName, U32 size, const char* cacheDirectory,
                                 U32 charset = 0);
   // "<directory>/<face> <size> (<charset name>).uft"
   static std::string getCacheFileName(const char* cacheDirectory, const char* faceName, U32 size,
                                       U32 charset);

   // --- glyphs -------------------------------------------------------------------------
   // True when the code has a glyph, made now by the platform font when it
   // has none yet and the platform font accepts the code.
   bool isValidChar(UTF16 code);
   // The glyph of a code that isValidChar accepts (an empty record else).
   const CharInfo& getCharInfo(UTF16 code);
   // The space's glyph advance (0 when the font has no space).
   S32 getSpaceAdvance();

   // --- measuring (pixels) ---------------------------------------------------------------
   U32 getStrWidth(const UTF8* text);
   U32 getStrNWidth(const UTF8* text, U32 bytes);
   // The advances of count units (stopping at a terminator); an invalid tab
   // counts three spaces, other invalid units nothing.
   U32 getStrNWidth(const UTF16* text, U32 count);
   // As above, plus the overhang of the last glyph past its advance.
   U32 getStrWidthPrecise(const UTF8* text);
   U32 getStrNWidthPrecise(const UTF8* text, U32 bytes);
   U32 getStrNWidthPrecise(const UTF16* text, U32 count);
   // Where a line of at most width pixels ends in the first `bytes` bytes of
   // the text, in UTF-16 units: after the last space when breakOnWhitespace
   // and a space was passed, else at the first character that does not fit.
   U32 getBreakPos(const UTF8* text, U32 bytes, U32 width, bool breakOnWhitespace);

   // --- the font's numbers ----------------------------------------------------------------
   U32 getHeight() const { return mHeight; }
   U32 getBaseline() const { return mBaseline; }
   U32 getAscent() const { return mAscent; }
   U32 getDescent() const { return mDescent; }
   U32 getFontSize() const { return mSize; }
   U32 getFontCharSet() const { return mCharset; }
   StringTableEntry getFontFaceName() const { return mFaceName; }
   bool hasPlatformFont() const { return mPlatformFont != nullptr; }
   U32 getGlyphCount() const { return U32(mCharInfo.size()); }
   // The glyph record of a code without making one (null when none).
   const CharInfo* findCharInfo(UTF16 code) const;

   // --- sheets ---------------------------------------------------------------------------
   U32 getTextureSheetCount() const { return U32(mSheets.size()); }
   // The sheet's texture on the active device, made or refreshed when glyphs
   // were added since; null without a device.
   GFXTextureObject* getTextureSheet(U32 index);
   const GBitmap* getSheetBitmap(U32 index) const;

   // --- files and tools -------------------------------------------------------------------
   bool read(Stream& stream);
   bool write(Stream& stream);
   // Writes the font to the file through the resource manager.
   bool writeToFile(const char* path);
   void setCacheFilePath(StringTableEntry path) { mCacheFilePath = path; }
   StringTableEntry getCacheFilePath() const { return mCacheFilePath; }
   // All glyphs side by side in one PNG strip, each with `margin` pixels
   // around it and `kerning` more after it, for hand editing.
   bool exportStrip(const char* path, U32 margin, U32 kerning);
   // Reads such a strip back and packs its glyphs into new sheets. The
   // strip must be one byte a pixel: grey, luminance or palettised (taken
   // through its palette's brightness).
   bool importStrip(const char* path, U32 margin, U32 kerning);
   // Console report of the font.
   void dumpInfo() const;

   // The platform font that makes new glyphs (the font owns it).
   void setPlatformFont(PlatformFont* font);
   // A new, empty font over the platform font (taken over), with its first
   // sheet: what create makes when no cache file serves.
   static GFont* createFromPlatform(PlatformFont* font, const char* faceName, U32 size,
                                    U32 charset);

private:
   struct Sheet
   {
      std::unique_ptr<GBitmap> bitmap;
      GFXTexHandle texture;
      bool dirty = true; // the bitmap changed since the texture was made
   };

   void addSheet();
   void addSheet(std::unique_ptr<GBitmap> bitmap);
   void createGlyph(UTF16 code);
   void placeGlyph(CharInfo& info, const U8* pixels);
   // Whether no glyph covers the sheet's last texel (a sheet of the packer's size).
   bool lastTexelFree(U32 index) const;
   U32 measure(const UTF16* text, U32 count, bool precise);
   U32 measureUtf8(const UTF8* text, U32 bytes, bool precise);
   bool readGlyphs(Stream& stream, U32 count);
   U32 sheetsUsed() const;
   bool readSheets(Stream& stream, U32 count);
   bool readRemap(Stream& stream, U32 firstCode, U32 lastCode);
   bool isConsistent() const;
   void writeRemap(Stream& stream, U32 firstCode, U32 lastCode) const;

   std::unique_ptr<PlatformFont> mPlatformFont;
   std::vector<Sheet> mSheets;
   S32 mCurX = 0, mCurY = 0, mCurSheet = -1;
   StringTableEntry mCacheFilePath = nullptr;
   StringTableEntry mFaceName = nullptr;
   U32 mSize = 0, mCharset = 0;
   U32 mHeight = 0, mBaseline = 0, mAscent = 0, mDescent = 0;
   std::vector<CharInfo> mCharInfo;
   std::vector<S32> mRemap; // CodeCount entries
   bool mChanged = false; // glyphs added since the font was read or written
   void* mMutex = nullptr;
};

// The cache file name of the face and size in $GUI::fontCacheDirectory with
// character set 0.
std::string getFontCacheFilename(const char* faceName, U32 size);

// The ".uft" resource reader: a font read from the stream, with the platform
// font of its face made when the machine has it; null for a refused file.
ResourceInstance* constructNewFont(Stream& stream);

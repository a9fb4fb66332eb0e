// GOldFont: the older bitmap font. One face at one size is rasterised for the
// character codes 32 to 255, packed into sheets 256 pixels wide, and stored
// in the font cache directory as a ".gf2" description plus one 8-bit grey
// PNG per sheet; later runs load the description as a resource and the
// sheets as textures. The script function "generateFont" makes or loads one.
//
// ".gf2", little-endian:
//   | version U32 (1) | height U32 | baseline U32 | glyph count N U32 |
//   | N records of 11 bytes: sheet U16 (0xFFFF none), strip x U16, x, y,
//   |   width, height, x origin, y origin, x advance U8 |
//   | sheet count S U32 | S sheet heights U32 | character map 256 x U16 |
//   | margin U32 |
// Sheets: "<dir>/<name>_<size>_<sheet>.png"; the description
// "<dir>/<name>_<size>.gf2". A description is outside input: counts,
// positions and indices are checked and a file that fails is refused.
#pragma once

#include "core/resManager.h"
#include "gfx/texture/gfxTextureHandle.h"

#include <memory>
#include <vector>

class GBitmap;

class GOldFont : public ResourceInstance
{
public:
   static constexpr U32 FileVersion = 1;
   static constexpr U32 SheetWidth = 256;
   static constexpr U16 NoSheet = 0xFFFF;

   struct Glyph
   {
      U16 sheetIndex = NoSheet;
      U16 stripX = NoSheet; // the glyph's column were all glyphs side by side
      U8 x = 0, y = 0;      // position in the sheet
      U8 width = 0, height = 0; // with the margin on each side
      U8 xOrigin = 0, yOrigin = 0; // the rasteriser's origin plus the margin
      U8 xAdvance = 0;
      std::vector<U8> pixels; // only while generating
   };

   GOldFont();
   ~GOldFont() override;
   GOldFont(const GOldFont&) = delete;
   GOldFont& operator=(const GOldFont&) = delete;

   // The font's description from the cache directory, made (with its sheet
   // images) by the rasteriser when missing; a face the rasteriser cannot
   // make is replaced by "Verdana" once. fileName names the files (the face
   // when null). Empty when nothing can be made or written.
   static Resource<GOldFont> create(const char* face, U32 size, const char* cacheDirectory,
                                    const char* fileName, U32 margin);
   // The face rasterised for the codes 32 to 255 and packed, with its sheet
   // images (owned by the caller), or null when the face cannot be made.
   static GOldFont* rasterise(const char* face, U32 size, U32 margin);

   // --- generating --------------------------------------------------------------------
   void setMargin(U32 margin) { mMargin = margin; }
   // Adds the glyph of the character from rows `stride` bytes apart.
   void insertGlyph(U8 character, const U8* pixels, U32 stride, U32 width, U32 height,
                    S32 xOrigin, S32 yOrigin, S32 xAdvance);
   // Places the glyphs on sheets (tallest first, rows left to right), each
   // glyph's strip x being the sum of the widths before it, and copies their
   // pixels into one image per sheet.
   void pack(U32 height, U32 baseline);
   // The image of a packed sheet (null past the last, or after loading).
   const GBitmap* getSheetImage(U32 index) const;
   // The sheet images, written as PNG files.
   bool writeSheets(const char* cacheDirectory, const char* name, U32 size) const;

   // --- the file ------------------------------------------------------------------------
   bool read(Stream& stream);
   bool write(Stream& stream) const;

   // --- use -------------------------------------------------------------------------------
   U32 getHeight() const { return mHeight; }
   U32 getBaseline() const { return mBaseline; }
   U32 getMargin() const { return mMargin; }
   U32 getGlyphCount() const { return U32(mGlyphs.size()); }
   const Glyph& getGlyph(U32 index) const { return mGlyphs[index]; }
   // The glyph index of the character, or NoSheet.
   U16 getCharGlyph(U8 character) const { return mCharMap[character]; }
   U32 getSheetCount() const { return U32(mSheetHeights.size()); }
   U32 getSheetHeight(U32 index) const { return mSheetHeights[index]; }
   GFXTextureObject* getTextureSheet(U32 index) const;
   // Loads the sheet textures; false when any fails (those loaded stay).
   bool loadSheets(const char* cacheDirectory, const char* name, U32 size);
   bool hasSheets() const;

private:
   void fillSheetImages();
   bool isConsistent() const;

   std::vector<U32> mSheetHeights;
   U32 mMargin = 0;
   std::vector<std::unique_ptr<GBitmap>> mSheetImages; // only while generating
   std::vector<GFXTexHandle> mSheets;
   U32 mHeight = 0, mBaseline = 0;
   std::vector<Glyph> mGlyphs;
   U16 mCharMap[256];
};

// The ".gf2" resource reader: null for a refused file.
ResourceInstance* constructFont(Stream& stream);

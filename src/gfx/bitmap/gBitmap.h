// GBitmap: the engine's image in memory. One pixel format, a width and height,
// the pixel bytes of level 0 followed by an optional chain of mip levels in one
// allocation, and a 256-colour palette for palettized images. Bitmaps are
// loaded as resources by extension (".png", ".jpg", ".gif", ".bmp", ".tga",
// ".dbm"), made blank by textures, fonts and lighting, and handed to the
// graphics device as texture data.
//
// Layout of level i: getWidth(i) = max(1, width >> i), likewise the height;
// its bytes start at getBits(i) and hold rows of getWidth(i) x bytes per pixel,
// top row first. At most MaxMipLevels levels exist.
//
// Readers never leave half-made bitmaps: a failed read answers false with a
// console error and keeps the bitmap as it was. Every size read from a file is
// bounded by MaxSide and MaxPixels and by the bytes the file holds.
// Main thread only (like the resource manager that loads them).
#pragma once

#include "core/color.h"
#include "core/resManager.h"
#include "gfx/gfxEnums.h"

#include <memory>

class RectI;
class Point2I;

// The 256 colours of a palettized bitmap.
class GPalette
{
public:
   virtual ~GPalette() = default;

   // The record of ".dbm" files:
   //   | version U32 (1) | palette type U32 | 256 x (r, g, b, a) bytes |
   bool read(Stream& stream);
   bool write(Stream& stream) const;

   U32 mPaletteType = 0;
   ColorI mColors[256];
};

class GBitmap : public ResourceInstance
{
public:
   static constexpr U32 MaxMipLevels = 12;
   // No side above MaxSide and no more than MaxPixels pixels: larger sizes in a
   // file are refused before anything is allocated.
   static constexpr U32 MaxSide = 16384;
   static constexpr U64 MaxPixels = U64(8192) * 8192;

   GBitmap();
   // allocateConstruct: a bitmap allocated as allocateBitmap does.
   GBitmap(U32 width, U32 height, bool withMips = false, GFXFormat format = GFXFormatR8G8B8);
   // copyConstruct: pixels, sizes, levels and the swapped flag; not the palette.
   GBitmap(const GBitmap& other);
   GBitmap(GBitmap&& other) noexcept;
   GBitmap& operator=(GBitmap&& other) noexcept;
   GBitmap& operator=(const GBitmap&) = delete;
   ~GBitmap() override;

   // Bytes per pixel of a bitmap in the format: 1 for A8, P8 and L8, 2 for
   // R5G6B5 and R5G5B5A1, 3 for R8G8B8, 4 for R8G8B8A8 and R8G8B8X8, else 1.
   static U32 bytesPerPixel(GFXFormat format);
   // Whether a bitmap holds the format's pixels whole: A8, P8, L8, R5G6B5,
   // R5G5B5A1, R8G8B8, R8G8B8A8 and R8G8B8X8, the formats listed above. Any
   // other format keeps one byte a pixel, less than its pixels take, so no
   // file may bring one.
   static bool holdsWholePixels(GFXFormat format);
   // Whether buildMipLevels filters the format's levels from the level above
   // (the formats of holdsWholePixels but P8 and R5G6B5, whose levels it
   // cannot average).
   static bool filtersMipLevels(GFXFormat format);
   // Whether a bitmap of that size may exist (see MaxSide, MaxPixels).
   static bool isSizeAllowed(U32 width, U32 height);

   // Stores the format and size and allocates level 0 (and with mips the
   // chain down to 1 x 1, at least two levels, at most MaxMipLevels). The new
   // bytes are 0xFF, or left as they come when the caller writes every one of
   // them itself (fillNew false: the decoders); the leading bytes
   // of an earlier image are kept. A size that is not allowed is a console
   // error: false, and the bitmap is emptied.
   bool allocateBitmap(U32 width, U32 height, bool withMips = false,
                       GFXFormat format = GFXFormatR8G8B8, bool fillNew = true);
   // Frees the pixels and the palette; sizes and level count become 0.
   void deleteImage();

   // --- sizes and pixel memory -------------------------------------------------------
   GFXFormat getFormat() const { return mFormat; }
   U32 getWidth(U32 level = 0) const { return getWidthAtMip(level); }
   U32 getHeight(U32 level = 0) const { return getHeightAtMip(level); }
   U32 getWidthAtMip(U32 level) const;
   U32 getHeightAtMip(U32 level) const;
   U32 getBytesPerPixel() const { return mBytesPerPixel; }
   U32 getNumMipLevels() const { return mNumMipLevels; }
   U32 getByteSize() const { return mByteSize; }
   // Bytes of one level (rows of getWidth(level) pixels); 0 past the last level.
   U32 getSurfaceSize(U32 level) const;
   // First byte of a level; null past the last level.
   U8* getWritableBits(U32 level = 0);
   const U8* getBits(U32 level = 0) const;
   // Pixel (x, y) of a level; the caller keeps x and y inside it.
   U8* getAddress(U32 x, U32 y, U32 level = 0);
   const U8* getAddress(U32 x, U32 y, U32 level = 0) const;
   const GPalette* getPalette() const { return mPalette.get(); }
   void setPalette(std::unique_ptr<GPalette> palette) { mPalette = std::move(palette); }
   bool isRedBlueSwapped() const { return mSwappedRedBlue; }

   // --- pixels of level 0 ------------------------------------------------------------
   // False outside the bitmap, for P8 without palette and for other formats.
   // R5G5B5A1 gives its 5-bit channels unscaled (0-31), alpha 255 or 0.
   bool getColor(U32 x, U32 y, ColorI& out) const;
   // The same checks. A8 and L8 store the alpha; R5G5B5A1 packs the channels
   // as 5-bit values; P8 stores the first palette entry equal to the colour
   // (false when there is none).
   bool setColor(U32 x, U32 y, const ColorI& color);
   // The pixel at (u x (width - 1), v x (height - 1)), read blue first
   // (as a swapped bitmap stores it); (0.5, 0.5, 0.5) below 3 bytes per pixel.
   ColorF sampleColorF(F32 u, F32 v) const;
   // Copies a rectangle of the source's level 0 to point dst of this level 0
   // when both have the same format and the rectangle fits both; else nothing.
   void copyRect(const GBitmap& source, const RectI& sourceRect, const Point2I& dst);

   // --- whole bitmap -----------------------------------------------------------------
   // Exchanges the first and third byte of every 3- and 4-byte pixel of every
   // level and inverts the swapped flag; without force nothing happens when
   // the flag is already set.
   void swapRedBlue(bool force = false);
   // Makes the full chain (when only one level exists) and fills every level
   // from the one above with a box filter (filtersMipLevels; P8 levels become
   // 0, those of other formats stay as allocated); clearBorders zeroes each
   // level's border from level 1 on.
   void buildMipLevels(bool clearBorders = false);

   // --- loading by name ----------------------------------------------------------------
   // The first of base, base.jpg, .png, .gif, .bmp, .tga, .dds the resource
   // manager knows, or null.
   static ResourceObject* findBitmapFile(const char* basePath);
   // A new bitmap (owned by the caller) from the first of those files that
   // loads; when none does the path's last directory is dropped (a/b/c ->
   // a/c) and the search repeats. With computeCrc the file's CRC is recorded
   // (for reloadTextures).
   static GBitmap* loadFromBaseName(const char* basePath, bool computeCrc = false);
   // The file loadFromBaseName tries first (one the resource manager can
   // build a bitmap from), or null.
   static ResourceObject* findLoadableFile(const char* basePath);

   // --- files ------------------------------------------------------------------------
   // ".dbm", all U32 little-endian:
   //   | version (3) | format | byte size | pixel bytes | width | height |
   //   | level count | 12 level offsets (U32_MAX when missing) | palette (P8 only) |
   bool readDump(Stream& stream);
   bool writeDump(Stream& stream) const;

   bool readBMP(Stream& stream);
   bool readGIF(Stream& stream);
   bool readJPEG(Stream& stream);
   // useHeap: libpng's working memory from the heap instead of the
   // frame-temporary allocator. quiet: faults are not reported (a worker
   // thread decoding ahead leaves that to the main thread's load).
   bool readPNG(Stream& stream, bool useHeap = false, bool quiet = false);
   bool readTarga(Stream& stream);

   // A8, R8G8B8 and R8G8B8A8 only. compressHard tries all 120 combinations of
   // level, strategy and filters and writes the smallest result.
   bool writePNG(Stream& stream, bool compressHard = false) const;
   bool writePNGWith(Stream& stream, U32 compressionLevel, U32 strategy, U32 filters) const;
   // R8G8B8 and A8 of at most 4096 rows, with the library's default quality.
   bool writeJPEG(Stream& stream) const;

private:
   // The level offsets and count and the total bytes allocateBitmap makes
   // for a size (which isSizeAllowed keeps within U32).
   static U32 computeLayout(U32 width, U32 height, bool withMips, U32 bytesPerPixel,
                            U32 offsets[MaxMipLevels], U32& levels);
   // Replaces this bitmap's image with the other's (used by the readers,
   // which decode into a scratch bitmap first).
   void takeImage(GBitmap& other);
   void buildMipLevel(U32 level);
   void clearMipBorder(U32 level);

   GFXFormat mFormat = GFXFormatR8G8B8;
   std::unique_ptr<U8[]> mBits;
   U32 mByteSize = 0;
   U32 mWidth = 0;
   U32 mHeight = 0;
   U32 mBytesPerPixel = 3;
   U32 mNumMipLevels = 0;
   U32 mMipLevelOffsets[MaxMipLevels];
   std::unique_ptr<GPalette> mPalette;
   bool mSwappedRedBlue = false;
};

// Resource create functions, registered by extension at start-up: each reads
// a bitmap from the stream; null (after the reader's console error) when the
// file is not one.
ResourceInstance* constructBitmapJPEG(Stream& stream);
ResourceInstance* constructBitmapPNG(Stream& stream);
ResourceInstance* constructBitmapGIF(Stream& stream);
ResourceInstance* constructBitmapDBM(Stream& stream);
ResourceInstance* constructBitmapBMP(Stream& stream);
ResourceInstance* constructBitmapTGA(Stream& stream);

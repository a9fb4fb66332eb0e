// GBitmap's memory, pixel access, mip chains and loading by base name. The
// file formats live in bitmap<Format>.cpp beside this file.
#include "gfx/bitmap/gBitmap.h"

#include "console/console.h"
#include "gfx/bitmapConvert.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

GBitmap::GBitmap()
{
   std::fill(std::begin(mMipLevelOffsets), std::end(mMipLevelOffsets), U32_MAX);
}

// The answer of allocateBitmap is not passed on: a size it refuses leaves this bitmap empty, with
// zero levels.
GBitmap::GBitmap(U32 width, U32 height, bool withMips, GFXFormat format) : GBitmap()
{
   allocateBitmap(width, height, withMips, format);
}

GBitmap::GBitmap(const GBitmap& other)
    : ResourceInstance(), mFormat(other.mFormat), mByteSize(other.mByteSize),
      mWidth(other.mWidth), mHeight(other.mHeight), mBytesPerPixel(other.mBytesPerPixel),
      mNumMipLevels(other.mNumMipLevels), mSwappedRedBlue(other.mSwappedRedBlue)
{
   std::copy(std::begin(other.mMipLevelOffsets), std::end(other.mMipLevelOffsets),
             mMipLevelOffsets);
   if (other.mBits)
   {
      // The copy gets a buffer of its own, so writing to either bitmap leaves the other's pixels
      // alone.
      mBits.reset(new U8[mByteSize]);
      std::memcpy(mBits.get(), other.mBits.get(), mByteSize);
   }
}

GBitmap::GBitmap(GBitmap&& other) noexcept : GBitmap()
{
   takeImage(other);
}

GBitmap& GBitmap::operator=(GBitmap&& other) noexcept
{
   // takeImage ends by emptying its argument, so assigning a bitmap to itself would wipe the image
   // without this test.
   if (this != &other)
      takeImage(other);
   return *this;
}

GBitmap::~GBitmap() = default;

// Hands the image over by moving the buffer, with no pixel copied; what this bitmap held before is
// freed. The PNG and Targa readers decode into a separate bitmap and call this only on success, so
// a failed read leaves the target as it was.
void GBitmap::takeImage(GBitmap& other)
{
   mFormat = other.mFormat;
   mBits = std::move(other.mBits);
   mByteSize = other.mByteSize;
   mWidth = other.mWidth;
   mHeight = other.mHeight;
   mBytesPerPixel = other.mBytesPerPixel;
   mNumMipLevels = other.mNumMipLevels;
   std::copy(std::begin(other.mMipLevelOffsets), std::end(other.mMipLevelOffsets),
             mMipLevelOffsets);
   mPalette = std::move(other.mPalette);
   mSwappedRedBlue = other.mSwappedRedBlue;
   // The buffer has already moved; this zeroes the sizes and the level count as well, so that the
   // other bitmap reads as empty instead of giving offsets into a null buffer.
   other.deleteImage();
}

U32 GBitmap::bytesPerPixel(GFXFormat format)
{
   switch (format)
   {
   case GFXFormatR5G6B5:
   case GFXFormatR5G5B5A1:
      return 2;
   case GFXFormatR8G8B8:
      return 3;
   case GFXFormatR8G8B8A8:
   case GFXFormatR8G8B8X8:
      return 4;
   // One byte is right for A8, L8 and P8, but it is also the answer for formats that
   // holdsWholePixels refuses, where it is no real pixel size.
   default:
      return 1;
   }
}

bool GBitmap::holdsWholePixels(GFXFormat format)
{
   switch (format)
   {
   case GFXFormatA8:
   case GFXFormatP8:
   case GFXFormatL8:
   case GFXFormatR5G6B5:
   case GFXFormatR5G5B5A1:
   case GFXFormatR8G8B8:
   case GFXFormatR8G8B8A8:
   case GFXFormatR8G8B8X8:
      return true;
   default:
      return false;
   }
}

bool GBitmap::filtersMipLevels(GFXFormat format)
{
   // These are the formats for which buildMipLevel calls a halving routine: P8 levels are zeroed
   // there and R5G6B5 levels are left as allocated.
   return holdsWholePixels(format) && format != GFXFormatP8 && format != GFXFormatR5G6B5;
}

bool GBitmap::isSizeAllowed(U32 width, U32 height)
{
   // The product is taken in 64 bits, so two large sides cannot wrap round to a small pixel count.
   // A side of zero passes.
   return width <= MaxSide && height <= MaxSide && U64(width) * height <= MaxPixels;
}

// --- allocation ----------------------------------------------------------------------

bool GBitmap::allocateBitmap(U32 width, U32 height, bool withMips, GFXFormat format,
                             bool fillNew)
{
   if (!isSizeAllowed(width, height))
   {
      Con::errorf("GBitmap::allocateBitmap - %u x %u is larger than a bitmap may be.", width,
                  height);
      // A refusal also drops the image held before, so a caller that gets false has an empty
      // bitmap and not its old one.
      deleteImage();
      return false;
   }
   mFormat = format;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = bytesPerPixel(format);
   const U32 size = computeLayout(width, height, withMips, mBytesPerPixel, mMipLevelOffsets,
                                  mNumMipLevels);
   std::unique_ptr<U8[]> bits(new U8[size]);
   // The old bytes are carried over from the start of the buffer as they are, whatever the new
   // size or format means for them. buildMipLevels relies on this: level 0 lies at offset 0 in
   // both layouts and survives when the chain is added.
   const U32 kept = mBits ? std::min(size, mByteSize) : 0;
   if (kept)
      std::memcpy(bits.get(), mBits.get(), kept);
   // Only the bytes past the kept ones are filled. Without fillNew they hold indeterminate values,
   // so the caller must write each of them before it is read.
   if (fillNew)
      std::memset(bits.get() + kept, 0xFF, size - kept);
   mBits = std::move(bits);
   mByteSize = size;
   return true;
}

// Packs the levels one after another, largest first, with no padding between rows or levels. For 4
// x 2 at 3 bytes a pixel: level 0 at 0 (24 bytes), the 2 x 1 level at 24 (6 bytes), the 1 x 1
// level at 30 (3 bytes), so 3 levels and 33 bytes. The sums are 32-bit and unchecked here;
// allocateBitmap tests the size before calling.
U32 GBitmap::computeLayout(U32 width, U32 height, bool withMips, U32 bytesPerPixel,
                           U32 offsets[MaxMipLevels], U32& levels)
{
   // U32_MAX marks a level that does not exist.
   std::fill(offsets, offsets + MaxMipLevels, U32_MAX);
   levels = 1;
   offsets[0] = 0;
   U32 size = width * height * bytesPerPixel;
   if (!withMips)
      return size;
   // A level is added before the size is tested, so 1 x 1 gets two levels.
   U32 w = width, h = height;
   do
   {
      offsets[levels] = size;
      w = std::max(1u, w >> 1);
      h = std::max(1u, h >> 1);
      size += w * h * bytesPerPixel;
      ++levels;
   } while ((w > 1 || h > 1) && levels < MaxMipLevels);
   return size;
}

void GBitmap::deleteImage()
{
   mBits.reset();
   mPalette.reset();
   mByteSize = 0;
   mWidth = 0;
   mHeight = 0;
   // Zero levels is what the accessors take as empty: getBits then answers null, getSurfaceSize 0
   // and getColor false.
   mNumMipLevels = 0;
   std::fill(std::begin(mMipLevelOffsets), std::end(mMipLevelOffsets), U32_MAX);
}

U32 GBitmap::getWidthAtMip(U32 level) const
{
   // Shifting a 32-bit value by 32 or more is undefined, hence the test. The result is at least 1
   // even for a level the bitmap lacks, so it cannot be used to ask whether a level exists.
   return std::max(1u, level < 32 ? mWidth >> level : 0);
}

U32 GBitmap::getHeightAtMip(U32 level) const
{
   return std::max(1u, level < 32 ? mHeight >> level : 0);
}

U32 GBitmap::getSurfaceSize(U32 level) const
{
   if (level >= mNumMipLevels)
      return 0;
   return getWidthAtMip(level) * getHeightAtMip(level) * mBytesPerPixel;
}

U8* GBitmap::getWritableBits(U32 level)
{
   // The pointer goes stale as soon as allocateBitmap, deleteImage or takeImage replaces the
   // buffer, which includes a buildMipLevels call that adds the chain.
   return level < mNumMipLevels ? mBits.get() + mMipLevelOffsets[level] : nullptr;
}

const U8* GBitmap::getBits(U32 level) const
{
   return level < mNumMipLevels ? mBits.get() + mMipLevelOffsets[level] : nullptr;
}

U8* GBitmap::getAddress(U32 x, U32 y, U32 level)
{
   // Nothing is checked here: the level must exist and x and y must lie inside it. With a width of
   // 10 and 3 bytes a pixel, (2, 3) is at (2 + 3 * 10) * 3 = 96 bytes into the level.
   return getWritableBits(level) + (x + y * getWidthAtMip(level)) * mBytesPerPixel;
}

const U8* GBitmap::getAddress(U32 x, U32 y, U32 level) const
{
   return getBits(level) + (x + y * getWidthAtMip(level)) * mBytesPerPixel;
}

// --- pixels --------------------------------------------------------------------------

bool GBitmap::getColor(U32 x, U32 y, ColorI& out) const
{
   if (x >= mWidth || y >= mHeight || mNumMipLevels == 0)
      return false;
   const U8* p = getAddress(x, y);
   switch (mFormat)
   {
   case GFXFormatA8:
   case GFXFormatL8:
      // The single channel is repeated in all four, alpha included, so setColor, which stores the
      // alpha, puts back the same byte.
      out.set(p[0], p[0], p[0], p[0]);
      return true;
   case GFXFormatP8:
      if (!mPalette)
         return false;
      out = mPalette->mColors[p[0]];
      return true;
   case GFXFormatR5G5B5A1:
   {
      // The channels come out as stored, 0 to 31 and not stretched to 255, while alpha is 0 or
      // 255. The value 0xF83F gives red 31, green 0, blue 31, alpha 255. Building it from bytes,
      // low one first, makes the result independent of the processor's byte order.
      U16 v = U16(p[0] | (p[1] << 8));
      out.set(U8(v >> 11), U8((v >> 6) & 0x1F), U8((v >> 1) & 0x1F), (v & 1) ? 255 : 0);
      return true;
   }
   case GFXFormatR8G8B8:
   case GFXFormatR8G8B8X8:
      out.set(p[0], p[1], p[2], 255);
      return true;
   case GFXFormatR8G8B8A8:
      out.set(p[0], p[1], p[2], p[3]);
      return true;
   default:
      return false;
   }
}

bool GBitmap::setColor(U32 x, U32 y, const ColorI& color)
{
   if (x >= mWidth || y >= mHeight || mNumMipLevels == 0)
      return false;
   U8* p = getAddress(x, y);
   switch (mFormat)
   {
   case GFXFormatA8:
   case GFXFormatL8:
      // Red, green and blue are ignored for one-channel formats.
      p[0] = color.alpha;
      return true;
   case GFXFormatP8:
   {
      if (!mPalette)
         return false;
      const ColorI* colors = mPalette->mColors;
      // Only an exact match counts, alpha included, and the first of equal entries wins. A colour
      // missing from the palette leaves the pixel unchanged and answers false.
      const ColorI* match = std::find(colors, colors + 256, color);
      if (match == colors + 256)
         return false;
      p[0] = U8(match - colors);
      return true;
   }
   case GFXFormatR5G5B5A1:
   {
      // Takes the 0 to 31 range that getColor gives. Higher bits are cut off and not scaled: 32 is
      // stored as 0. Any alpha but zero sets the alpha bit.
      U16 v = U16(((color.red & 0x1F) << 11) | ((color.green & 0x1F) << 6) |
                  ((color.blue & 0x1F) << 1) | (color.alpha ? 1 : 0));
      p[0] = U8(v);
      p[1] = U8(v >> 8);
      return true;
   }
   case GFXFormatR8G8B8:
      p[0] = color.red;
      p[1] = color.green;
      p[2] = color.blue;
      return true;
   case GFXFormatR8G8B8A8:
   case GFXFormatR8G8B8X8:
      p[0] = color.red;
      p[1] = color.green;
      p[2] = color.blue;
      p[3] = color.alpha;
      return true;
   default:
      return false;
   }
}

ColorF GBitmap::sampleColorF(F32 u, F32 v) const
{
   // Formats under 3 bytes a pixel, and empty bitmaps, give a plain mid grey.
   if (mBytesPerPixel < 3 || mNumMipLevels == 0)
      return ColorF(0.5f, 0.5f, 0.5f, 1.0f);
   auto texel = [](F32 t, U32 size) {
      // Picks one texel by rounding down, without blending: 0.5 across 4 texels is 0.5 * 3 = 1.5,
      // so texel 1. Coordinates below 0 or above 1 end at the edge texel.
      F32 at = t * F32(size - 1);
      return at <= 0.0f ? 0u : std::min(U32(at), size - 1);
   };
   const U8* p = getAddress(texel(u, mWidth), texel(v, mHeight));
   // Byte 2 is read as red and byte 0 as blue, the order swapRedBlue leaves, whereas getColor
   // reads byte 0 as red. Stored alpha is ignored.
   return ColorF(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f);
}

void GBitmap::copyRect(const GBitmap& source, const RectI& rect, const Point2I& dst)
{
   auto fits = [](S32 at, S32 extent, U32 size) {
      // The sum is taken in 64 bits so that a large position plus a large extent cannot overflow
      // and seem to fit.
      return at >= 0 && extent >= 0 && S64(at) + extent <= S64(size);
   };
   // A rectangle that sticks out of either bitmap is not clipped: nothing at all is copied, and
   // the caller is not told. Both formats must be equal, since the rows are copied as raw bytes.
   if (source.mFormat != mFormat || rect.extent.y == 0 || !source.mBits || !mBits ||
       !fits(rect.point.x, rect.extent.x, source.mWidth) ||
       !fits(rect.point.y, rect.extent.y, source.mHeight) ||
       !fits(dst.x, rect.extent.x, mWidth) || !fits(dst.y, rect.extent.y, mHeight))
      return;
   const U32 rowBytes = U32(rect.extent.x) * mBytesPerPixel;
   for (S32 row = 0; row < rect.extent.y; ++row)
      std::memcpy(getAddress(U32(dst.x), U32(dst.y + row)),
                  source.getAddress(U32(rect.point.x), U32(rect.point.y + row)), rowBytes);
}

// --- whole-bitmap operations ---------------------------------------------------------

void GBitmap::swapRedBlue(bool force)
{
   // Repeated calls swap once only. With force a second call swaps back and clears the flag.
   if (mSwappedRedBlue && !force)
      return;
   // The flag flips even for formats in which there is nothing to swap.
   mSwappedRedBlue = !mSwappedRedBlue;
   if (mFormat != GFXFormatR8G8B8 && mFormat != GFXFormatR8G8B8A8 &&
       mFormat != GFXFormatR8G8B8X8)
      return;
   U8* end = mBits.get() + mByteSize;
   // One pass covers every mip level, because the levels lie end to end with whole pixels and no
   // padding.
   for (U8* p = mBits.get(); p + mBytesPerPixel <= end; p += mBytesPerPixel)
      std::swap(p[0], p[2]);
}

void GBitmap::buildMipLevels(bool clearBorders)
{
   if (mNumMipLevels == 0)
      return;
   // Adding the chain allocates a new buffer and keeps level 0. A bitmap that already has a chain
   // is refilled in place.
   if (mNumMipLevels == 1)
      allocateBitmap(mWidth, mHeight, true, mFormat);
   // Each level is made from the one before it, so the order must be ascending.
   for (U32 level = 1; level < mNumMipLevels; ++level)
      buildMipLevel(level);
   // The borders wait until the whole chain is built; cleared earlier, their zeros would be
   // averaged into the next smaller level.
   if (clearBorders)
      for (U32 level = 1; level < mNumMipLevels; ++level)
         clearMipBorder(level);
}

void GBitmap::buildMipLevel(U32 level)
{
   const U8* src = getBits(level - 1);
   U8* dst = getWritableBits(level);
   const U32 w = getWidthAtMip(level - 1), h = getHeightAtMip(level - 1);
   switch (mFormat)
   {
   case GFXFormatR8G8B8:
      BitmapRoutines::halveRGB(src, dst, w, h);
      break;
   case GFXFormatR8G8B8A8:
   case GFXFormatR8G8B8X8:
      BitmapRoutines::halveRGBA(src, dst, w, h);
      break;
   case GFXFormatR5G5B5A1:
      BitmapRoutines::halve5551(src, dst, w, h);
      break;
   case GFXFormatA8:
   case GFXFormatL8:
      BitmapRoutines::halveOneChannel(src, dst, w, h);
      break;
   case GFXFormatP8:
      // Palette indices cannot be averaged into a meaningful index, so each pixel of the smaller
      // levels gets index 0.
      std::memset(dst, 0, getSurfaceSize(level));
      break;
   default:
      break; // left as allocated
   }
}

void GBitmap::clearMipBorder(U32 level)
{
   const U32 w = getWidthAtMip(level), h = getHeightAtMip(level);
   U8* bits = getWritableBits(level);
   const U32 rowBytes = w * mBytesPerPixel;
   // With fewer than 3 pixels on a side each pixel touches the border, so the whole level is
   // cleared.
   if (h == 1 || w < 3 || h < 3)
   {
      std::memset(bits, 0, rowBytes * h);
      return;
   }
   std::memset(bits, 0, rowBytes);
   std::memset(bits + rowBytes * (h - 1), 0, rowBytes);
   // Between the cleared top and bottom rows only the first and last pixel of a row go. In a 4 x 4
   // level at 4 bytes a pixel, row 1 loses bytes 16 to 19 and 28 to 31.
   for (U32 y = 1; y + 1 < h; ++y)
   {
      std::memset(bits + y * rowBytes, 0, mBytesPerPixel);
      std::memset(bits + y * rowBytes + rowBytes - mBytesPerPixel, 0, mBytesPerPixel);
   }
}

// --- loading by base name ------------------------------------------------------------

namespace
{
// The order is the priority: the empty extension comes first, so a name that already carries one
// finds its own file, and a .jpg beats a .png of the same name.
const char* const kBitmapExtensions[] = {"", ".jpg", ".png", ".gif", ".bmp", ".tga", ".dds"};
constexpr U32 MaxBitmapPath = 4095;

// The known entry of base + extension, or null (also for paths too long).
ResourceObject* lookupWithExtension(const char* basePath, const char* extension)
{
   char path[MaxBitmapPath + 1];
   // snprintf answers the length the full text needs, so a result of the buffer's size or more
   // means the path was cut and could name a different file.
   if (std::snprintf(path, sizeof(path), "%s%s", basePath, extension) >= S32(sizeof(path)))
      return nullptr;
   return ResManager::get() ? ResManager::get()->lookup(path) : nullptr;
}

// "a/b/c" -> "a/c": the last directory dropped; false without two '/'.
bool dropLastDirectory(std::string& path)
{
   size_t file = path.rfind('/');
   // A slash at position 0 must stop here, or file - 1 would wrap below zero and the next search
   // would cover the whole string.
   if (file == std::string::npos || file == 0)
      return false;
   size_t dir = path.rfind('/', file - 1);
   if (dir == std::string::npos)
      return false;
   path.erase(dir, file - dir);
   return true;
}

// Base names for which no candidate file exists (no extension, no dropped
// directory), remembered while the resource manager's files stay the same:
// screens ask for the same absent pictures (a look that has no art of its own,
// a state picture a kit lacks) every time they wake, and each such question
// costs a dozen look-ups. Not used while missing files are being logged, so
// that the log sees every question. Bounded: a full memory starts afresh.
class MissingBaseNames
{
public:
   static constexpr size_t Capacity = 4096;

   bool usable() const
   {
      ResManager* manager = ResManager::get();
      return manager && !manager->isLoggingMissingFiles();
   }

   bool contains(std::string_view path)
   {
      if (!usable())
         return false;
      forgetIfChanged();
      return mNames.find(path) != mNames.end();
   }

   void add(const std::string& path)
   {
      if (!usable())
         return;
      forgetIfChanged();
      // This is tested before the insertion, so the set never grows past Capacity.
      if (mNames.size() >= Capacity)
         mNames.clear();
      mNames.insert(path);
   }

private:
   void forgetIfChanged()
   {
      // A change in the dictionary may have brought a remembered name into being, so both contains
      // and add drop the old names before they touch the set.
      if (mChangeCount != ResourceDictionary::getChangeCount())
      {
         mNames.clear();
         mChangeCount = ResourceDictionary::getChangeCount();
      }
   }

   // Looked up by view: a question costs no copy of its name.
   struct PathHash
   {
      using is_transparent = void;
      size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
   };
   // Searching by string_view needs both the hash's is_transparent and the typeless
   // std::equal_to<>; with either missing, find would want a std::string.
   std::unordered_set<std::string, PathHash, std::equal_to<>> mNames;
   U32 mChangeCount = 0;
};

MissingBaseNames& missingBaseNames()
{
   static MissingBaseNames names;
   return names;
}

std::string slashedPath(const char* basePath)
{
   std::string path = basePath;
   std::replace(path.begin(), path.end(), '\\', '/');
   return path;
}

// Whether the base name is remembered as absent (copied only when it holds
// a '\\' to turn into '/').
bool knownMissing(const char* basePath)
{
   // Names are remembered with '/' only, so a path with backslashes must be converted first or it
   // would never match.
   if (!std::strchr(basePath, '\\'))
      return missingBaseNames().contains(basePath);
   return missingBaseNames().contains(slashedPath(basePath));
}
} // namespace

// Tries the extensions in the given directory only, and may answer a file without a create
// function, such as a .dds; findLoadableFile does neither. A miss is not remembered here, since a
// file may still exist with a directory dropped.
ResourceObject* GBitmap::findBitmapFile(const char* basePath)
{
   if (!basePath || knownMissing(basePath))
      return nullptr;
   for (const char* extension : kBitmapExtensions)
      if (ResourceObject* entry = lookupWithExtension(basePath, extension))
         return entry;
   return nullptr;
}

namespace
{
// Offers visit the files a base name may name, in the order loading tries
// them (each extension, then again with the last directory dropped), until
// it answers true. Files without a create function (".dds") are textures,
// not bitmaps, and are passed over.
template <class Visit> void visitBitmapFiles(const char* basePath, Visit visit)
{
   if (!basePath || !ResManager::get() || knownMissing(basePath))
      return;
   const std::string base = slashedPath(basePath);
   std::string path = base;
   bool anyFile = false;
   // For "a/b/x" this asks for "a/b/x" and then "a/x", each with all seven extensions, 14 look-ups
   // when nothing is found.
   do
   {
      for (const char* extension : kBitmapExtensions)
      {
         ResourceObject* entry = lookupWithExtension(path.c_str(), extension);
         // Counts files that are passed over or refused by visit too, so a name is remembered as
         // absent only when no candidate exists, not when one failed to load.
         anyFile = anyFile || entry;
         if (entry && ResManager::get()->getCreateFunction(entry->mName) && visit(entry))
            return;
      }
   } while (dropLastDirectory(path));
   // The name as asked for is stored, because path has been shortened by now.
   if (!anyFile)
      missingBaseNames().add(base);
}
} // namespace

GBitmap* GBitmap::loadFromBaseName(const char* basePath, bool computeCrc)
{
   GBitmap* loaded = nullptr;
   visitBitmapFiles(basePath, [&](ResourceObject* entry) {
      ResourceInstance* instance = ResManager::get()->loadInstance(entry, computeCrc);
      // An instance of another type is deleted and the search goes on, as it does after a failed
      // load, so a broken file can be stood in for by a later candidate.
      loaded = dynamic_cast<GBitmap*>(instance);
      if (!loaded)
         delete instance;
      return loaded != nullptr;
   });
   return loaded;
}

ResourceObject* GBitmap::findLoadableFile(const char* basePath)
{
   ResourceObject* found = nullptr;
   visitBitmapFiles(basePath, [&](ResourceObject* entry) {
      // Stops at the first candidate without opening it, so the file found may still fail to
      // decode.
      found = entry;
      return true;
   });
   return found;
}

// --- resource create functions ---------------------------------------------------------

namespace
{
// The reader is a template argument, so each instance is an ordinary function taking only a
// stream. The bitmap is freed when the reader fails and otherwise passes to the caller.
template <bool (GBitmap::*Read)(Stream&)> ResourceInstance* constructWith(Stream& stream)
{
   std::unique_ptr<GBitmap> bitmap(new GBitmap);
   return (bitmap.get()->*Read)(stream) ? bitmap.release() : nullptr;
}
} // namespace

ResourceInstance* constructBitmapJPEG(Stream& stream)
{
   return constructWith<&GBitmap::readJPEG>(stream);
}

ResourceInstance* constructBitmapPNG(Stream& stream)
{
   // readPNG takes more parameters than constructWith allows for. The false asks for
   // frame-temporary memory, which ties this path to the main thread, unlike the preload worker's
   // call.
   std::unique_ptr<GBitmap> bitmap(new GBitmap);
   return bitmap->readPNG(stream, false) ? bitmap.release() : nullptr;
}

ResourceInstance* constructBitmapGIF(Stream& stream)
{
   return constructWith<&GBitmap::readGIF>(stream);
}

ResourceInstance* constructBitmapDBM(Stream& stream)
{
   return constructWith<&GBitmap::readDump>(stream);
}

ResourceInstance* constructBitmapBMP(Stream& stream)
{
   return constructWith<&GBitmap::readBMP>(stream);
}

ResourceInstance* constructBitmapTGA(Stream& stream)
{
   return constructWith<&GBitmap::readTarga>(stream);
}

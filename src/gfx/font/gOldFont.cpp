/*
 * Provides a font in one of two ways, which meet in create: an existing description and its sheets
 * are loaded, or the face is rasterised, written out and read back. Generating has a fixed order,
 * setMargin, then insertGlyph for each character, then pack, because the margin is built into each
 * glyph and pack uses up their pixels. The character map holds indices into the glyph list and
 * each glyph holds the index of its sheet, so neither list may be reordered afterwards. write and
 * read must handle the same fields in the same order, and read ends by checking that these indices
 * and positions agree.
 */
#include "gfx/font/gOldFont.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/platformFont.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

namespace
{
// Two U16 and seven U8 fields: 2 * 2 + 7 = 11 bytes. It must follow any change to the record in
// write and read.
constexpr U32 OldGlyphRecordSize = 11;
// Rasterised fonts stay below this: the codes 32 to 255 give at most 224 glyphs, and each sheet
// holds at least one.
constexpr U32 MaxSheets = 256;
const char* const FallbackFace = "Verdana";

// For example "fonts", "Arial" and 12 give "fonts/Arial_12.gf2". Null parts count as empty, and a
// path too long for the buffer is cut off but still terminated.
std::string descriptionPath(const char* dir, const char* name, U32 size)
{
   char path[1024];
   std::snprintf(path, sizeof(path), "%s/%s_%u.gf2", dir ? dir : "", name ? name : "", size);
   return path;
}

// Without extension when png is false, so that the texture loader finds it.
std::string sheetPath(const char* dir, const char* name, U32 size, U32 sheet, bool png)
{
   char path[1024];
   std::snprintf(path, sizeof(path), "%s/%s_%u_%u%s", dir ? dir : "", name ? name : "", size,
                 sheet, png ? ".png" : "");
   return path;
}

// Saturates instead of wrapping: 300 becomes 255 and -3 becomes 0.
U8 toU8(S32 value)
{
   return U8(std::clamp<S32>(value, 0, 255));
}
} // namespace

GOldFont::GOldFont()
{
   // The map has no initialiser of its own, so without this a character that was never inserted
   // would name a random glyph.
   std::fill(std::begin(mCharMap), std::end(mCharMap), NoSheet);
}

// Defined here because the header only declares GBitmap, and destroying the sheet images needs the
// complete type.
GOldFont::~GOldFont() = default;

// --- generating -------------------------------------------------------------------------

void GOldFont::insertGlyph(U8 character, const U8* pixels, U32 stride, U32 width, U32 height,
                           S32 xOrigin, S32 yOrigin, S32 xAdvance)
{
   // Indices must stay below NoSheet, which means "no glyph" in the map. A glyph beyond that is
   // dropped and its character keeps its old entry.
   if (mGlyphs.size() >= NoSheet)
      return;
   Glyph glyph;
   const U32 m = mMargin;
   glyph.width = toU8(S32(width + 2 * m));
   glyph.height = toU8(S32(height + 2 * m));
   // The origin is a signed pixel offset kept in a byte, as the file holds it.
   glyph.xOrigin = U8(xOrigin + S32(m));
   glyph.yOrigin = toU8(yOrigin + S32(m));
   glyph.xAdvance = toU8(xAdvance);
   if (glyph.width && glyph.height && pixels && width && height)
   {
      glyph.pixels.assign(size_t(glyph.width) * glyph.height, 0);
      // When the size was clamped to 255, the copy is cut to fit behind the leading margin. A
      // width of 300 with margin 2 gives a glyph 255 wide and 253 copied columns, filling columns
      // 2 to 254.
      const U32 rows = std::min<U32>(height, glyph.height - m);
      const U32 cols = std::min<U32>(width, glyph.width - m);
      for (U32 y = 0; y < rows; ++y)
         std::memcpy(&glyph.pixels[size_t(y + m) * glyph.width + m], pixels + size_t(y) * stride,
                     cols);
   }
   // The index is taken before the glyph is added, so it is the new glyph's own. Inserting a
   // character again points the map at the newer glyph; the older one stays in the list.
   mCharMap[character] = U16(mGlyphs.size());
   mGlyphs.push_back(std::move(glyph));
}

void GOldFont::pack(U32 height, U32 baseline)
{
   mHeight = height;
   mBaseline = baseline;
   U32 stripX = 0;
   for (Glyph& glyph : mGlyphs)
   {
      // Widths 10, 12 and 8 give strip positions 0, 10 and 22. The stored value stops at 0xFFFF
      // while the running sum goes on.
      glyph.stripX = U16(std::min<U32>(stripX, 0xFFFF));
      stripX += glyph.width;
   }

   // Indices are sorted, not the glyphs, since the character map refers to positions in mGlyphs.
   // The stable sort keeps glyphs of equal height in insertion order, so the same input gives the
   // same layout.
   std::vector<U32> order(mGlyphs.size());
   std::iota(order.begin(), order.end(), 0);
   std::stable_sort(order.begin(), order.end(),
                    [&](U32 a, U32 b) { return mGlyphs[a].height > mGlyphs[b].height; });
   mSheetHeights.clear();
   U32 x = 0, y = 0, rowHeight = 0;
   for (U32 index : order)
   {
      Glyph& glyph = mGlyphs[index];
      // Glyphs of width 200 and 100 do not share a row, as 300 exceeds 256; the second starts a
      // row below the first. A glyph is at most 255 wide and high, so it fits on an empty sheet.
      if (x + glyph.width > SheetWidth)
      {
         x = 0;
         y += rowHeight;
         rowHeight = 0;
      }
      if (y + glyph.height > SheetWidth)
      {
         mSheetHeights.push_back(SheetWidth);
         x = y = rowHeight = 0;
      }
      // Heights are stored for finished sheets only, so their number is the index of the sheet
      // being filled.
      glyph.sheetIndex = U16(mSheetHeights.size());
      glyph.x = U8(x);
      glyph.y = U8(y);
      x += glyph.width;
      rowHeight = std::max<U32>(rowHeight, glyph.height);
   }
   const U32 used = y + rowHeight;
   // The last sheet is cut down to what it needs: 40 used rows give a height of 64, and 100 give
   // 128. This also runs when there are no glyphs, so a packed font has at least one sheet.
   mSheetHeights.push_back(used < 64 ? 64 : used < 128 ? 128 : 256);
   mSheets.assign(mSheetHeights.size(), GFXTexHandle());
   fillSheetImages();
}

// Each glyph's pixels go straight to its place on its sheet (the strip of
// all glyphs side by side would outgrow a bitmap for large faces or margins).
void GOldFont::fillSheetImages()
{
   mSheetImages.clear();
   for (U32 height : mSheetHeights)
   {
      mSheetImages.push_back(std::make_unique<GBitmap>(SheetWidth, height, false, GFXFormatA8));
      // Glyphs do not cover the whole sheet, so the gaps between them have to be cleared.
      std::memset(mSheetImages.back()->getWritableBits(), 0,
                  mSheetImages.back()->getSurfaceSize(0));
   }
   for (Glyph& glyph : mGlyphs)
   {
      if (glyph.pixels.empty())
         continue;
      GBitmap& sheet = *mSheetImages[glyph.sheetIndex];
      for (U32 r = 0; r < glyph.height; ++r)
         std::memcpy(sheet.getAddress(glyph.x, glyph.y + r),
                     &glyph.pixels[size_t(r) * glyph.width], glyph.width);
      // The pixels now live in the sheet image. Packing the same font a second time would
      // therefore give empty sheets.
      glyph.pixels.clear();
      glyph.pixels.shrink_to_fit();
   }
}

const GBitmap* GOldFont::getSheetImage(U32 index) const
{
   return index < mSheetImages.size() ? mSheetImages[index].get() : nullptr;
}

bool GOldFont::writeSheets(const char* cacheDirectory, const char* name, U32 size) const
{
   if (mSheetImages.empty())
      return false;
   bool ok = true;
   for (U32 sheet = 0; sheet < mSheetImages.size(); ++sheet)
   {
      FileStream stream;
      const std::string path = sheetPath(cacheDirectory, name, size, sheet, true);
      // The earlier result comes last in the condition, so the remaining sheets are still written
      // after one has failed.
      ok = ResourceManager->openForWrite(stream, path.c_str(), Stream::Write) &&
           mSheetImages[sheet]->writePNG(stream) && ok;
   }
   return ok;
}

GOldFont* GOldFont::rasterise(const char* face, U32 size, U32 margin)
{
   if (!face || !*face || size == 0)
      return nullptr;
   std::unique_ptr<PlatformFont> platform(Platform::createPlatformFont(face, size, 0));
   if (!platform)
      return nullptr;
   auto font = std::make_unique<GOldFont>();
   font->setMargin(margin);
   bool anyOutline = false;
   // The codes are Latin-1: code n is the character U+00n.
   for (U32 code = 32; code < 256; ++code)
   {
      const PlatformFont::CharInfo& info = platform->getCharInfo(UTF16(code));
      // A character without a bitmap but with an advance, such as a space, is kept because it
      // moves the pen. One with neither is skipped and stays NoSheet in the map.
      if (info.bitmapData)
         anyOutline = true;
      else if (info.xIncrement == 0)
         continue;
      font->insertGlyph(U8(code), info.bitmapData, info.width, info.bitmapData ? info.width : 0,
                        info.bitmapData ? info.height : 0, info.xOrigin, info.yOrigin,
                        info.xIncrement);
   }
   if (!anyOutline)
      Con::errorf("Error creating font: %s %u", face, size);
   font->pack(platform->getFontHeight(), platform->getFontBaseline());
   return font.release();
}

// --- loading and making ---------------------------------------------------------------------

bool GOldFont::hasSheets() const
{
   // A font without sheets counts as not loaded, and so does one just read, whose handles are
   // still empty.
   if (mSheets.empty())
      return false;
   for (const GFXTexHandle& sheet : mSheets)
      if (!sheet)
         return false;
   return true;
}

GFXTextureObject* GOldFont::getTextureSheet(U32 index) const
{
   return index < mSheets.size() ? mSheets[index].get() : nullptr;
}

bool GOldFont::loadSheets(const char* cacheDirectory, const char* name, U32 size)
{
   mSheets.resize(mSheetHeights.size());
   for (U32 i = 0; i < mSheets.size(); ++i)
   {
      const std::string path = sheetPath(cacheDirectory, name, size, i, false);
      // Sheets that already have a texture are skipped, so a call after a failure continues with
      // those that are still lacking.
      if (!mSheets[i] && !mSheets[i].setFromFile(path.c_str(), &GFXFontTextureProfile))
         return false;
   }
   return true;
}

namespace
{
// The description and, when a device can hold them, its sheet textures.
Resource<GOldFont> loadOldFont(const char* dir, const char* name, U32 size)
{
   Resource<GOldFont> font = ResourceManager->load(descriptionPath(dir, name, size).c_str());
   if (!font)
      return font;
   // Without an active device the description alone is enough, for example to measure text. With
   // one, a sheet that cannot be loaded makes the result empty, and create then generates the font
   // again.
   if (!GFXDevice::getActive() || font->hasSheets() || font->loadSheets(dir, name, size))
      return font;
   return Resource<GOldFont>();
}
} // namespace

Resource<GOldFont> GOldFont::create(const char* face, U32 size, const char* cacheDirectory,
                                    const char* fileName, U32 margin)
{
   if (!ResourceManager)
      return Resource<GOldFont>();
   const char* name = fileName && *fileName ? fileName : face;
   // A stored font is returned with the margin it was made with; the margin argument counts only
   // when the font has to be generated.
   if (Resource<GOldFont> loaded = loadOldFont(cacheDirectory, name, size))
      return loaded;

   // One fallback face; when that fails too there is no font.
   std::unique_ptr<GOldFont> generated(rasterise(face, size, margin));
   // The fallback is saved under the requested name, so later runs load it from there without
   // trying the original face again.
   if (!generated)
      generated.reset(rasterise(FallbackFace, size, margin));
   if (!generated)
   {
      Con::errorf("GOldFont::create - could not make the font '%s' %u, nor its fallback '%s'.",
                  face ? face : "", size, FallbackFace);
      return Resource<GOldFont>();
   }
   const std::string path = descriptionPath(cacheDirectory, name, size);
   FileStream stream;
   if (!ResourceManager->openForWrite(stream, path.c_str(), Stream::Write))
      return Resource<GOldFont>();
   const bool written = generated->write(stream);
   // Closed before the file is read back below, so that the whole description has reached it.
   stream.close();
   if (!written || !generated->writeSheets(cacheDirectory, name, size))
   {
      Con::errorf("GOldFont::create - could not write the font '%s'.", path.c_str());
      return Resource<GOldFont>();
   }
   // What was just written is read back, as a later run would.
   ResourceManager->addWrittenFile(path.c_str());
   // A reload and not a load, since loadOldFont may already have loaded an older description from
   // this path whose sheets were missing.
   Resource<GOldFont> font = ResourceManager->reload(path.c_str());
   if (font && GFXDevice::getActive())
      font->loadSheets(cacheDirectory, name, size);
   return font;
}

// --- the file -------------------------------------------------------------------------------

bool GOldFont::write(Stream& stream) const
{
   stream.write(FileVersion);
   stream.write(mHeight);
   stream.write(mBaseline);
   stream.write(U32(mGlyphs.size()));
   for (const Glyph& glyph : mGlyphs)
   {
      stream.write(glyph.sheetIndex);
      stream.write(glyph.stripX);
      // Fields are written one by one, so padding in Glyph never reaches the file.
      for (U8 value : {glyph.x, glyph.y, glyph.width, glyph.height, glyph.xOrigin, glyph.yOrigin,
                       glyph.xAdvance})
         stream.write(value);
   }
   stream.write(U32(mSheetHeights.size()));
   for (U32 height : mSheetHeights)
      stream.write(height);
   for (U16 entry : mCharMap)
      stream.write(entry);
   stream.write(mMargin);
   return stream.getStatus() == Stream::Ok;
}

bool GOldFont::read(Stream& stream)
{
   U32 version = 0, count = 0;
   if (!stream.read(&version) || version != FileVersion)
      return false;
   stream.read(&mHeight);
   stream.read(&mBaseline);
   // The count is checked against the bytes left before memory is reserved for it: with 1100 bytes
   // left, more than 100 glyphs are refused.
   if (!stream.read(&count) ||
       count > (stream.getStreamSize() - stream.getPosition()) / OldGlyphRecordSize ||
       count >= NoSheet)
      return false;
   mGlyphs.assign(count, Glyph());
   for (Glyph& glyph : mGlyphs)
   {
      stream.read(&glyph.sheetIndex);
      stream.read(&glyph.stripX);
      for (U8* value : {&glyph.x, &glyph.y, &glyph.width, &glyph.height, &glyph.xOrigin,
                        &glyph.yOrigin, &glyph.xAdvance})
         stream.read(value);
   }
   U32 sheets = 0;
   if (!stream.read(&sheets) || sheets > MaxSheets)
      return false;
   mSheetHeights.assign(sheets, 0);
   for (U32& height : mSheetHeights)
      stream.read(&height);
   for (U16& entry : mCharMap)
      stream.read(&entry);
   stream.read(&mMargin);
   // Empty handles, one per sheet, which loadSheets fills later.
   mSheets.assign(sheets, GFXTexHandle());
   // Most reads above are not checked singly; a failure among them shows in the stream's status
   // here. After false the font may be half filled and should be discarded, as constructFont does.
   return stream.getStatus() == Stream::Ok && isConsistent();
}

// Glyphs inside their sheets, map entries naming glyphs, sane sizes.
bool GOldFont::isConsistent() const
{
   for (U32 height : mSheetHeights)
      if (height == 0 || height > SheetWidth)
         return false;
   for (const Glyph& glyph : mGlyphs)
   {
      // A glyph on no sheet has no position to check.
      if (glyph.sheetIndex == NoSheet)
         continue;
      // The byte values are added as int and cannot wrap: x 200 with width 56 just fits in 256,
      // and width 57 is refused.
      if (glyph.sheetIndex >= mSheetHeights.size() || glyph.x + glyph.width > S32(SheetWidth) ||
          glyph.y + glyph.height > S32(mSheetHeights[glyph.sheetIndex]))
         return false;
   }
   for (U16 entry : mCharMap)
      if (entry != NoSheet && entry >= mGlyphs.size())
         return false;
   return mHeight <= 1024 && mBaseline <= 1024 && mMargin <= 255;
}

ResourceInstance* constructFont(Stream& stream)
{
   auto font = std::make_unique<GOldFont>();
   // On success the caller takes ownership; on failure the half-read font is deleted here.
   return font->read(stream) ? font.release() : nullptr;
}

// --- script ---------------------------------------------------------------------------------

ConsoleFunction(generateFont, void, 5, 5, "")
{
   // The script passes face, file name, size and margin, while create takes the file name after
   // the size and directory.
   const S32 size = strToInt(argv[3]);
   const S32 margin = strToInt(argv[4]);
   // Negative values are refused before the casts to U32 below, which would turn them into huge
   // sizes.
   if (size < 0 || margin < 0 || margin > 64)
      return Con::errorf("generateFont - bad size %s or margin %s.", argv[3], argv[4]);
   Resource<GOldFont> font = GOldFont::create(argv[1], U32(size), Con::getVariable(
                                                  "$GUI::fontCacheDirectory"),
                                              argv[2], U32(margin));
}

/*
 * Turns UTF-16 codes into glyph records and packed coverage sheets, and stores the result between
 * runs. Measuring goes through isValidChar, which looks the code up in mRemap and, on a miss the
 * platform font accepts, has createGlyph add pixels, record and map entry together. mRemap holds
 * indices into mCharInfo, and a record with pixels names a sheet in mSheets, so the three must
 * change in step. Sheets are edited as bitmaps in memory and reach the device when getTextureSheet
 * is asked for them. The cache file is written and read in one fixed field order, and an imported
 * strip replaces the sheets while the records keep their indices.
 */
#include "gfx/font/gFont.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/frameTemp.h"
#include "core/unicode.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/platformString.h"
#include "platform/platformThread.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr U32 NoFirstCode = 0x7FFFFFFF;
constexpr U32 CharSetCount = 19; // the names getCharSetName knows
// Limits of a cache file: one glyph per code unit at most; no remap data
// larger than the compression of the whole table can be.
constexpr U32 MaxRemapBytes = GFont::CodeCount * 4 + 1024;
// Two bytes of sheet index and seven one-byte fields; this must follow any change to the record
// layout in write and readGlyphs.
constexpr U32 GlyphRecordSize = 9;

// A one-byte strip as coverage (GFXFormatA8), as the sheets hold it: a
// luminance strip is taken as it is, a palettised one (an image editor's
// grey) through its palette's brightness. False for strips of colour.
bool toCoverage(GBitmap& strip)
{
   if (strip.getFormat() != GFXFormatA8 && strip.getFormat() != GFXFormatL8 &&
       strip.getFormat() != GFXFormatP8)
      return false;
   // Built aside and moved in at the end, because the loop still reads the strip's own pixels and
   // palette.
   GBitmap coverage(strip.getWidth(), strip.getHeight(), false, GFXFormatA8);
   const U8* from = strip.getBits();
   U8* to = coverage.getWritableBits();
   const GPalette* palette = strip.getFormat() == GFXFormatP8 ? strip.getPalette() : nullptr;
   for (U32 i = 0; i < coverage.getSurfaceSize(0); ++i)
   {
      const ColorI c = palette ? palette->mColors[from[i]] : ColorI(0, 0, 0, from[i]);
      // The weights add up to 256, so the shift by 8 keeps the range: white gives 255 * 256 >> 8 =
      // 255, pure red 255 * 77 >> 8 = 76.
      to[i] = palette ? U8((c.red * 77 + c.green * 150 + c.blue * 29) >> 8) : c.alpha;
   }
   strip = std::move(coverage);
   return true;
}

U32 byteLength(const UTF8* text)
{
   return text ? U32(std::strlen(reinterpret_cast<const char*>(text))) : 0;
}
} // namespace

// The map has an entry for every UTF16 value from the start, so look-ups index it without a range
// check.
GFont::GFont() : mRemap(CodeCount, NoGlyph), mMutex(Mutex::create())
{
}

GFont::~GFont()
{
   // A font without a path, such as one refused while being read, is not written. The resource
   // manager is tested because writeToFile opens the file through it.
   if (mCacheFilePath && mChanged && ResourceManager && !writeToFile(mCacheFilePath))
      Con::errorf("GFont - could not write the font cache '%s'.", mCacheFilePath);
   Mutex::destroy(mMutex);
}

// --- creation ---------------------------------------------------------------------------

std::string GFont::getCacheFileName(const char* cacheDirectory, const char* faceName, U32 size,
                                    U32 charset)
{
   char name[1024];
   std::snprintf(name, sizeof(name), "%s/%s %u (%s).uft", cacheDirectory ? cacheDirectory : "",
                 faceName ? faceName : "", size,
                 getCharSetName(charset < CharSetCount ? charset : 0));
   return name;
}

Resource<GFont> GFont::create(const char* faceName, U32 size, const char* cacheDirectory,
                              U32 charset)
{
   // Corrected before the path is built, so that the file name, the platform font and the stored
   // character set agree.
   if (charset >= CharSetCount)
   {
      Con::warnf("GFont::create - unknown character set %u for '%s', using ansi.", charset,
                 faceName ? faceName : "");
      charset = 0;
   }
   if (!ResourceManager)
      return Resource<GFont>();
   const std::string path = getCacheFileName(cacheDirectory, faceName, size, charset);
   Resource<GFont> cached = ResourceManager->load(path.c_str());
   if (cached)
   {
      // The path is not part of the file, so a loaded font gets it here; without it, glyphs added
      // in this run would not be saved by the destructor.
      cached->setCacheFilePath(StringTable::insert(path.c_str()));
      return cached;
   }

   if (PlatformFont* platform = Platform::createPlatformFont(faceName, size, charset))
   {
      GFont* font = createFromPlatform(platform, faceName, size, charset);
      font->setCacheFilePath(StringTable::insert(path.c_str()));
      // On success the resource manager owns the font and the handle comes from a lookup; on
      // failure the font is still ours to delete.
      if (!ResourceManager->add(path.c_str(), font, true))
      {
         delete font;
         return Resource<GFont>();
      }
      return Resource<GFont>(ResourceManager->lookup(path.c_str()));
   }
   // Reached when neither the cache nor the rasteriser served size 0. The second call has a size
   // other than 0, so it cannot recurse again.
   if (size == 0)
      return create(faceName, 16, cacheDirectory, charset);
   return Resource<GFont>();
}

GFont* GFont::createFromPlatform(PlatformFont* platform, const char* faceName, U32 size,
                                 U32 charset)
{
   GFont* font = new GFont;
   font->setPlatformFont(platform);
   font->addSheet();
   font->mFaceName = StringTable::insert(faceName ? faceName : "");
   font->mSize = size;
   font->mCharset = charset;
   font->mHeight = platform->getFontHeight();
   // Ascent and baseline are the same number here, and descent is the rest of the height: a height
   // of 16 with a baseline of 13 leaves 3.
   font->mBaseline = font->mAscent = platform->getFontBaseline();
   font->mDescent = font->mHeight - font->mBaseline;
   // Marks the font for saving even before its first glyph is made.
   font->mChanged = true;
   return font;
}

void GFont::setPlatformFont(PlatformFont* font)
{
   mPlatformFont.reset(font);
}

// --- sheets and glyphs --------------------------------------------------------------------

void GFont::addSheet()
{
   auto bitmap = std::make_unique<GBitmap>(SheetSize, SheetSize, false, GFXFormatA8);
   // Zero is no coverage, so the texels between glyphs stay empty.
   std::memset(bitmap->getWritableBits(), 0, bitmap->getSurfaceSize(0));
   addSheet(std::move(bitmap));
}

void GFont::addSheet(std::unique_ptr<GBitmap> bitmap)
{
   Sheet sheet;
   sheet.bitmap = std::move(bitmap);
   mSheets.push_back(std::move(sheet));
   // The new sheet becomes the packing target with the position at its top left corner. placeGlyph
   // relies on this reset, and read must set its stored position after the sheets are added.
   mCurSheet = S32(mSheets.size()) - 1;
   mCurX = mCurY = 0;
}

// The index must be in range. A glyph covers the last texel when it reaches the sheet's edge both
// ways: offset 250 with width 6 ends at 256 and so takes column 255. Glyphs packed by importStrip
// can do this.
bool GFont::lastTexelFree(U32 index) const
{
   const GBitmap* bitmap = mSheets[index].bitmap.get();
   if (!bitmap || bitmap->getFormat() != GFXFormatA8 || bitmap->getWidth() != SheetSize ||
       bitmap->getHeight() != SheetSize)
      return false;
   for (const CharInfo& info : mCharInfo)
      if (info.bitmapIndex == S16(index) && info.width && info.height &&
          U32(info.xOffset) + info.width >= SheetSize && U32(info.yOffset) + info.height >= SheetSize)
         return false;
   return true;
}

GFXTextureObject* GFont::getTextureSheet(U32 index)
{
   if (index >= mSheets.size() || !GFXDevice::getActive())
      return nullptr;
   Sheet& sheet = mSheets[index];
   if (!sheet.texture)
   {
      // The packer never reaches a sheet's last column or row; where no glyph
      // read from a file lies there either, its last texel is made solid, so
      // that fills can be drawn with the sheet's text (GFXDevice::queueFill).
      const bool solid = lastTexelFree(index);
      // This changes the sheet's bitmap itself, so the solid texel also goes into the cache file
      // when the font is next written.
      if (solid)
         *sheet.bitmap->getAddress(SheetSize - 1, SheetSize - 1) = 255;
      sheet.texture.setFromBitmap(sheet.bitmap.get(), &GFXFontTextureProfile, false);
      sheet.dirty = false;
      if (solid && sheet.texture)
         sheet.texture->mSolidLastTexel = true;
   }
   else if (sheet.dirty)
   {
      // The texture keeps its own copy of the bitmap, which refresh uploads.
      if (GBitmap* kept = sheet.texture.getBitmap())
         std::memcpy(kept->getWritableBits(), sheet.bitmap->getBits(),
                     std::min(kept->getSurfaceSize(0), sheet.bitmap->getSurfaceSize(0)));
      sheet.texture.refresh();
      sheet.dirty = false;
   }
   return sheet.texture;
}

const GBitmap* GFont::getSheetBitmap(U32 index) const
{
   return index < mSheets.size() ? mSheets[index].bitmap.get() : nullptr;
}

// A known code costs one look-up. A code the platform font rejects is not remembered, so it is
// asked about again each time. Without a platform font, just the glyphs already present are valid.
bool GFont::isValidChar(UTF16 code)
{
   if (mRemap[code] != NoGlyph)
      return true;
   if (!mPlatformFont || !mPlatformFont->isValidChar(code))
      return false;
   createGlyph(code);
   return true;
}

// The reference points into mCharInfo, which grows when a glyph is made, so it must not be kept
// across a call that may make another one. Copy the record if it is needed for longer.
const GFont::CharInfo& GFont::getCharInfo(UTF16 code)
{
   static const CharInfo none;
   if (!isValidChar(code))
      return none;
   return mCharInfo[size_t(mRemap[code])];
}

const GFont::CharInfo* GFont::findCharInfo(UTF16 code) const
{
   return mRemap[code] == NoGlyph ? nullptr : &mCharInfo[size_t(mRemap[code])];
}

S32 GFont::getSpaceAdvance()
{
   return isValidChar(' ') ? getCharInfo(' ').xIncrement : 0;
}

void GFont::createGlyph(UTF16 code)
{
   MutexLocker lock(mMutex);
   // A glyph without pixels, as a space may be, skips the packing but still gets a record, because
   // its advance counts in measuring.
   CharInfo info = mPlatformFont->getCharInfo(code);
   if (info.bitmapData)
      placeGlyph(info, info.bitmapData);
   // The pixels now lie in the sheet, so the stored record keeps no pointer to the rasteriser's
   // data.
   info.bitmapData = nullptr;
   mCharInfo.push_back(info);
   // Set after the record is added, so that the entry names an existing one: the first glyph gets
   // index 0.
   mRemap[code] = S32(mCharInfo.size()) - 1;
   mChanged = true;
}

// Packs the glyph at the current position: rows of the font's height, left
// to right, a new row when the glyph does not fit the sheet's width, a new
// sheet when the row does not fit its height.
void GFont::placeGlyph(CharInfo& info, const U8* pixels)
{
   // A glyph taller than the font's height claims its own height, so its rows still end inside the
   // sheet.
   const S32 rowHeight = std::max<S32>(S32(mHeight), info.height);
   S32 nextX = mCurX + info.width;
   S32 nextY = mCurY + rowHeight;
   // Height is tested before width because a full sheet makes the horizontal position meaningless.
   // A position of 256, which importStrip may leave, also ends here.
   if (mSheets.empty() || nextY >= S32(SheetSize))
   {
      addSheet();
      nextX = info.width;
      nextY = rowHeight;
   }
   // With a row height of 20, a glyph 10 wide at (250, 100) would end at 260, so it goes to (0,
   // 120). At (250, 220) the next row would be 240 to 260, past the bottom, and it opens a new
   // sheet instead.
   if (nextX >= S32(SheetSize))
   {
      mCurX = 0;
      mCurY = nextY;
      nextY = mCurY + rowHeight;
      nextX = info.width;
      if (nextY >= S32(SheetSize))
      {
         addSheet();
         nextX = info.width;
      }
   }
   info.bitmapIndex = S16(mCurSheet);
   // The tests above keep both positions below 256, so the narrowing to a byte loses nothing.
   info.xOffset = U8(mCurX);
   info.yOffset = U8(mCurY);
   mCurX = nextX;

   Sheet& sheet = mSheets[size_t(mCurSheet)];
   for (U32 y = 0; y < info.height; ++y)
      std::memcpy(sheet.bitmap->getAddress(info.xOffset, info.yOffset + y),
                  pixels + size_t(y) * info.width, info.width);
   // An existing texture is now out of date; getTextureSheet uploads the sheet again at its next
   // request, so several new glyphs can share one upload.
   sheet.dirty = true;
}

// --- measuring ------------------------------------------------------------------------------

U32 GFont::measure(const UTF16* text, U32 count, bool precise)
{
   if (!text || count == 0)
      return 0;
   U32 width = 0;
   U32 i = 0;
   for (; i < count && text[i]; ++i)
   {
      // A negative advance counts as 0, so the unsigned sum cannot wrap. A tab that has its own
      // glyph is measured by that glyph, and only otherwise as three spaces.
      if (isValidChar(text[i]))
         width += U32(std::max<S32>(0, getCharInfo(text[i]).xIncrement));
      else if (text[i] == '\t')
         width += U32(std::max<S32>(0, getSpaceAdvance())) * 3;
   }
   // The overhang is added only when the loop used all count units; after an early terminator,
   // text[count - 1] is not the last character measured. A last glyph 9 wide with an advance of 7
   // adds 2.
   if (precise && i == count && isValidChar(text[count - 1]))
   {
      const CharInfo& last = getCharInfo(text[count - 1]);
      if (last.xIncrement < last.width)
         width += U32(last.width - last.xIncrement);
   }
   return width;
}

U32 GFont::getStrNWidth(const UTF16* text, U32 count)
{
   return measure(text, count, false);
}

U32 GFont::getStrNWidthPrecise(const UTF16* text, U32 count)
{
   return measure(text, count, true);
}

U32 GFont::getStrWidth(const UTF8* text)
{
   return getStrNWidth(text, byteLength(text));
}

U32 GFont::getStrNWidth(const UTF8* text, U32 bytes)
{
   return measureUtf8(text, bytes, false);
}

U32 GFont::measureUtf8(const UTF8* text, U32 bytes, bool precise)
{
   if (!text || bytes == 0)
      return 0;
   FrameTemp::Mark mark;
   U32 units = 0;
   const UTF16* wide = convertUTF8NtoUTF16Temp(text, bytes, units);
   return measure(wide, units, precise);
}

U32 GFont::getStrWidthPrecise(const UTF8* text)
{
   return getStrNWidthPrecise(text, byteLength(text));
}

U32 GFont::getStrNWidthPrecise(const UTF8* text, U32 bytes)
{
   return measureUtf8(text, bytes, true);
}

// With glyphs 10 wide and a width of 40, "ab cd" stops at d, position 4. With breakOnWhitespace
// the result is 3, just after the space, otherwise 4. A text that fits entirely returns its full
// length whatever spaces it has, and a first character that is too wide returns 0, so a caller
// looping over lines must handle no progress.
U32 GFont::getBreakPos(const UTF8* text, U32 bytes, U32 width, bool breakOnWhitespace)
{
   if (!text || bytes == 0)
      return 0;
   FrameTemp::Mark mark;
   U32 units = 0;
   const UTF16* wide = convertUTF8NtoUTF16Temp(text, bytes, units);
   S32 left = S32(width);
   U32 afterSpace = 0;
   bool sawSpace = false;
   U32 pos = 0;
   for (; pos < units; ++pos)
   {
      // A tab is measured as one space and offers a place to break like one.
      const UTF16 code = wide[pos] == '\t' ? UTF16(' ') : wide[pos];
      if (code == ' ')
      {
         // Noted before the fit test, so a space that itself passes the edge still belongs to the
         // line it ends: "abc d" at a width of 30 gives 4.
         afterSpace = pos + 1;
         sawSpace = true;
      }
      if (!isValidChar(code))
         continue;
      const CharInfo& info = getCharInfo(code);
      // Both the pixels and the advance must fit, since a glyph can be wider than its advance.
      if (left < info.width || left < info.xIncrement)
         break;
      left -= info.xIncrement;
   }
   return sawSpace && breakOnWhitespace && pos < units ? afterSpace : pos;
}

// --- the cache file -------------------------------------------------------------------------

bool GFont::write(Stream& stream)
{
   stream.write(FileVersion);
   stream.writeString(mFaceName ? mFaceName : "");
   // The braced lists in this method hold fields of one type, which fixes how many bytes each
   // value takes. read takes the fields in the same order, so a change here needs the same change
   // there and a new FileVersion.
   for (U32 value : {mSize, mCharset, mHeight, mBaseline, mAscent, mDescent})
      stream.write(value);
   stream.write(U32(mCharInfo.size()));
   for (const CharInfo& info : mCharInfo)
   {
      stream.write(info.bitmapIndex);
      for (U8 value : {info.xOffset, info.yOffset, info.width, info.height})
         stream.write(value);
      for (S8 value : {info.xOrigin, info.yOrigin, info.xIncrement})
         stream.write(value);
   }
   stream.write(U32(mSheets.size()));
   bool sheetsWritten = true;
   // After the first sheet that fails, the rest are skipped; the result is then false whatever the
   // stream's status says.
   for (const Sheet& sheet : mSheets)
      sheetsWritten = sheetsWritten && sheet.bitmap->writePNG(stream);
   stream.write(U32(mCurX));
   stream.write(U32(mCurY));
   // The value -1 of a font without sheets is stored as 0xFFFFFFFF and becomes -1 again when read
   // casts it back.
   stream.write(U32(mCurSheet));

   U32 firstCode = NoFirstCode, lastCode = 0;
   for (U32 code = 0; code < CodeCount; ++code)
      if (mRemap[code] != NoGlyph)
      {
         firstCode = std::min(firstCode, code);
         lastCode = code;
      }
   stream.write(firstCode);
   stream.write(lastCode);
   // Without glyphs, firstCode keeps its large starting value and lastCode is 0, so the comparison
   // fails and no map is written. read makes the same comparison to know whether one follows.
   if (lastCode >= firstCode)
      writeRemap(stream, firstCode, lastCode);
   const bool ok = sheetsWritten && stream.getStatus() == Stream::Ok;
   // Cleared only after success, so a failed write leaves the font marked for another attempt.
   if (ok)
      mChanged = false;
   return ok;
}

// The whole range is stored, gaps included: NoGlyph becomes four bytes of 0xFF. The shifts fix the
// byte order whatever the processor's own order is.
void GFont::writeRemap(Stream& stream, U32 firstCode, U32 lastCode) const
{
   const U32 count = lastCode - firstCode + 1;
   std::vector<U8> raw(size_t(count) * 4);
   for (U32 i = 0; i < count; ++i)
   {
      const U32 value = U32(mRemap[firstCode + i]);
      raw[i * 4] = U8(value >> 24);
      raw[i * 4 + 1] = U8(value >> 16);
      raw[i * 4 + 2] = U8(value >> 8);
      raw[i * 4 + 3] = U8(value);
   }
   uLongf packedSize = compressBound(uLong(raw.size()));
   std::vector<U8> packed(packedSize);
   if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
      packedSize = 0;
   stream.write(U32(packedSize));
   stream.writeBytes(U32(packedSize), packed.data());
}

// On failure the font is left half filled and must be discarded, as constructNewFont does. Most
// single reads are not tested; the stream status at the end covers them, while counts are tested
// at once because they decide how much is read next.
bool GFont::read(Stream& stream)
{
   U32 version = 0;
   if (!stream.read(&version) || version != FileVersion)
      return false;
   char face[256];
   stream.readString(face);
   mFaceName = StringTable::insert(face);
   for (U32* value : {&mSize, &mCharset, &mHeight, &mBaseline, &mAscent, &mDescent})
      stream.read(value);
   U32 glyphCount = 0, sheetCount = 0;
   // Glyphs come before sheets because readSheets limits its count by the sheets the glyph records
   // name.
   if (!stream.read(&glyphCount) || !readGlyphs(stream, glyphCount))
      return false;
   if (!stream.read(&sheetCount) || !readSheets(stream, sheetCount))
      return false;
   U32 curX = 0, curY = 0, curSheet = 0, firstCode = 0, lastCode = 0;
   stream.read(&curX);
   stream.read(&curY);
   stream.read(&curSheet);
   stream.read(&firstCode);
   if (!stream.read(&lastCode))
      return false;
   mCurX = S32(curX);
   mCurY = S32(curY);
   mCurSheet = S32(curSheet);
   // Codes outside the stored range must have no glyph, and readRemap fills in just the range.
   std::fill(mRemap.begin(), mRemap.end(), NoGlyph);
   if (lastCode >= firstCode && !readRemap(stream, firstCode, lastCode))
      return false;
   mChanged = false;
   return stream.getStatus() == Stream::Ok && isConsistent();
}

bool GFont::readGlyphs(Stream& stream, U32 count)
{
   const U32 left = stream.getStreamSize() - stream.getPosition();
   // Tested before the records are allocated, so a false count cannot claim memory: 900 bytes left
   // allow at most 100 records.
   if (count > CodeCount || count > left / GlyphRecordSize)
      return false;
   mCharInfo.assign(count, CharInfo());
   for (CharInfo& info : mCharInfo)
   {
      stream.read(&info.bitmapIndex);
      for (U8* value : {&info.xOffset, &info.yOffset, &info.width, &info.height})
         stream.read(value);
      for (S8* value : {&info.xOrigin, &info.yOrigin, &info.xIncrement})
         stream.read(value);
   }
   return stream.getStatus() == Stream::Ok;
}

// The sheets a font's glyphs lie on: one past the highest sheet a glyph with
// pixels names, and at least the first sheet every font made by the
// rasteriser has. A file that lists more is refused before any is read.
U32 GFont::sheetsUsed() const
{
   S32 highest = 0;
   // Runs before isConsistent, so an index may still be wrong here; a negative one leaves the
   // result at 1.
   for (const CharInfo& info : mCharInfo)
      if (info.width && info.height)
         highest = std::max<S32>(highest, info.bitmapIndex);
   return U32(highest) + 1;
}

bool GFont::readSheets(Stream& stream, U32 count)
{
   // Every sheet holds at least one glyph's worth of data in the file.
   const U32 left = stream.getStreamSize() - stream.getPosition();
   if (count > sheetsUsed() || count > left / 8)
      return false;
   mSheets.clear();
   for (U32 i = 0; i < count; ++i)
   {
      auto bitmap = std::make_unique<GBitmap>();
      // A sheet of another size or format is refused because the packer and the offset checks
      // assume 256 by 256 one-byte texels.
      if (!bitmap->readPNG(stream) || bitmap->getFormat() != GFXFormatA8 ||
          bitmap->getWidth() != SheetSize || bitmap->getHeight() != SheetSize)
         return false;
      addSheet(std::move(bitmap));
   }
   return true;
}

bool GFont::readRemap(Stream& stream, U32 firstCode, U32 lastCode)
{
   U32 packedSize = 0;
   // Bounding lastCode first limits the unpacked table to 65536 * 4 bytes. The caller has already
   // made sure that lastCode is not below firstCode, so the count below is at least 1.
   if (lastCode >= CodeCount || !stream.read(&packedSize) || packedSize > MaxRemapBytes ||
       packedSize > stream.getStreamSize() - stream.getPosition())
      return false;
   std::vector<U8> packed(packedSize);
   if (!stream.readBytes(packedSize, packed.data()))
      return false;
   const U32 count = lastCode - firstCode + 1;
   std::vector<U8> raw(size_t(count) * 4);
   uLongf rawSize = uLongf(raw.size());
   // The length must match too: a shorter result would leave zeros in the table, and each zero
   // would map its code to glyph 0.
   if (uncompress(raw.data(), &rawSize, packed.data(), packedSize) != Z_OK ||
       rawSize != raw.size())
      return false;
   for (U32 i = 0; i < count; ++i)
      mRemap[firstCode + i] = S32(U32(raw[i * 4]) << 24 | U32(raw[i * 4 + 1]) << 16 |
                                  U32(raw[i * 4 + 2]) << 8 | raw[i * 4 + 3]);
   return true;
}

// Whether the numbers read fit each other: glyphs inside their sheets, map
// entries naming glyphs, the packing position inside the current sheet.
bool GFont::isConsistent() const
{
   const S32 sheets = S32(mSheets.size());
   if (mCharset >= CharSetCount || mHeight > SheetSize || mBaseline > mHeight ||
       mAscent > mHeight || mDescent > mHeight || mSize > 1024)
      return false;
   // A position of exactly 256 is valid, as it makes placeGlyph start a new row or sheet. A
   // current sheet of -1 is accepted only when there are no sheets.
   if (mCurX < 0 || mCurX > S32(SheetSize) || mCurY < 0 || mCurY > S32(SheetSize) ||
       mCurSheet >= sheets || (mCurSheet < 0 && !(mCurSheet == -1 && sheets == 0)))
      return false;
   for (const CharInfo& info : mCharInfo)
   {
      // A glyph without pixels is not tied to a sheet, so its index may be -1 or name a sheet that
      // was not stored.
      const bool blank = info.width == 0 || info.height == 0;
      if (info.bitmapIndex < -1 || (!blank && info.bitmapIndex >= sheets) ||
          (!blank && info.bitmapIndex < 0) || info.xOffset + info.width > S32(SheetSize) ||
          info.yOffset + info.height > S32(SheetSize))
         return false;
   }
   // Look-ups index mCharInfo with these entries unchecked, so a wrong one must be caught here.
   for (S32 entry : mRemap)
      if (entry != NoGlyph && (entry < 0 || entry >= S32(mCharInfo.size())))
         return false;
   return true;
}

bool GFont::writeToFile(const char* path)
{
   FileStream stream;
   if (!ResourceManager || !ResourceManager->openForWrite(stream, path, Stream::Write))
      return false;
   return write(stream);
}

// --- strips ----------------------------------------------------------------------------

bool GFont::exportStrip(const char* path, U32 margin, U32 kerning)
{
   // Glyphs keep their height relative to the baseline, so the strip spans from the highest top to
   // the lowest bottom. With a baseline of 12, a glyph with yOrigin 14 and height 16 runs from -2
   // to 14; if no other reaches further, a margin of 1 gives a strip 14 + 2 + 2 = 18 high.
   U32 width = 0;
   S32 minTop = 0, maxBottom = 0;
   for (const CharInfo& info : mCharInfo)
   {
      width += info.width + 2 * margin + kerning;
      const S32 top = S32(mBaseline) - info.yOrigin;
      minTop = std::min(minTop, top);
      maxBottom = std::max(maxBottom, top + info.height);
   }
   const U32 height = U32(maxBottom + S32(2 * margin) - minTop);
   if (mSheets.empty() || !GBitmap::isSizeAllowed(std::max(width, 1u), std::max(height, 1u)))
   {
      Con::errorf("GFont::exportStrip - the font has no glyphs to export.");
      return false;
   }
   GBitmap strip(width, height, false, mSheets[0].bitmap->getFormat());
   std::memset(strip.getWritableBits(), 0, strip.getSurfaceSize(0));
   // A glyph's cell is kerning and margin, then the pixels, then margin. With margin 1, kerning 2
   // and width 8 the cell is 12 wide and the pixels start at 3. importStrip cuts by the same sum,
   // so both calls need the same values.
   S32 x = S32(margin + kerning);
   for (const CharInfo& info : mCharInfo)
   {
      if (info.bitmapIndex < 0 || info.width == 0 || info.height == 0)
         continue;
      // Subtracting minTop moves the highest glyph to row margin, so no destination row is
      // negative.
      strip.copyRect(*mSheets[size_t(info.bitmapIndex)].bitmap,
                     RectI(info.xOffset, info.yOffset, info.width, info.height),
                     Point2I(x, S32(mBaseline + margin) - info.yOrigin - minTop));
      x += S32(2 * margin + info.width + kerning);
   }
   FileStream stream;
   if (!ResourceManager->openForWrite(stream, path, Stream::Write))
   {
      Con::errorf("GFont::exportStrip - failed to open '%s' for writing.", path);
      return false;
   }
   return strip.writePNG(stream);
}

bool GFont::importStrip(const char* path, U32 margin, U32 kerning)
{
   std::unique_ptr<GBitmap> strip(GBitmap::loadFromBaseName(path));
   if (!strip)
   {
      Con::errorf("GFont::importStrip - could not load file '%s'!", path);
      return false;
   }
   // The sheets hold coverage only: an edited strip must stay one channel.
   if (!toCoverage(*strip))
   {
      Con::errorf("GFont::importStrip - '%s' is not a grey image.", path);
      return false;
   }
   // Cut: each glyph's cell of the strip, with its margin and kerning.
   struct Cut
   {
      U32 glyph;
      std::unique_ptr<GBitmap> bitmap;
   };
   // Cells are copied out before the old sheets are dropped, and each remembers its glyph's index
   // because sorting changes their order.
   std::vector<Cut> cuts;
   S32 minTop = 0;
   for (const CharInfo& info : mCharInfo)
      minTop = std::min(minTop, S32(mBaseline) - info.yOrigin);
   U32 x = 0;
   for (U32 i = 0; i < mCharInfo.size(); ++i)
   {
      CharInfo& info = mCharInfo[i];
      // The same glyphs are skipped as in exportStrip, which keeps x in step with the strip's
      // cells.
      if (info.bitmapIndex < 0 || info.width == 0 || info.height == 0)
         continue;
      // Capped at 255 because the record stores width and height in one byte each.
      const U32 w = std::min<U32>(info.width + 2 * margin + kerning, 255);
      const U32 h = std::min<U32>(info.height + 2 * margin, 255);
      auto cell = std::make_unique<GBitmap>(w, h, false, strip->getFormat());
      std::memset(cell->getWritableBits(), 0, cell->getSurfaceSize(0));
      const S32 top = S32(mBaseline) - info.yOrigin - minTop;
      // Clipped to the strip, so an image that was cropped while being edited leaves the missing
      // part of the cell empty.
      const RectI source(S32(x), top, S32(std::min<U32>(w, strip->getWidth() - std::min(x, strip->getWidth()))),
                         std::max(0, std::min(S32(h), S32(strip->getHeight()) - top)));
      if (source.extent.x > 0 && source.extent.y > 0 && top >= 0)
         cell->copyRect(*strip, source, Point2I(0, 0));
      // The record takes over the cell's size, margin and kerning included, so exporting again
      // treats them as part of the glyph.
      info.width = U8(w);
      info.height = U8(h);
      info.xIncrement = S8(std::min<S32>(127, info.xIncrement + S32(kerning)));
      x += w;
      cuts.push_back({i, std::move(cell)});
   }

   // Pack: tallest first, rows left to right, a new sheet when a row would
   // pass the bottom.
   std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
      return a.bitmap->getHeight() > b.bitmap->getHeight();
   });
   // This drops the old textures along with the bitmaps; getTextureSheet makes new ones for the
   // new sheets.
   mSheets.clear();
   mCurX = mCurY = 0;
   mCurSheet = -1;
   U32 rowX = 0, rowY = 0, rowHeight = 0;
   for (Cut& cut : cuts)
   {
      const U32 w = cut.bitmap->getWidth(), h = cut.bitmap->getHeight();
      // A cell may end exactly at 256 here, unlike in placeGlyph: at 200 a width of 56 still fits,
      // one of 57 starts a new row.
      if (rowX + w > SheetSize)
      {
         rowX = 0;
         rowY += rowHeight;
         rowHeight = 0;
      }
      // Comes after the row change, so it tests the row the cell will really use. A cell is at
      // most 255 each way, so it fits an empty sheet.
      if (mSheets.empty() || rowY + h > SheetSize)
      {
         auto sheet = std::make_unique<GBitmap>(SheetSize, SheetSize, false, strip->getFormat());
         std::memset(sheet->getWritableBits(), 0, sheet->getSurfaceSize(0));
         addSheet(std::move(sheet));
         rowX = rowY = rowHeight = 0;
      }
      CharInfo& info = mCharInfo[cut.glyph];
      info.bitmapIndex = S16(mCurSheet);
      info.xOffset = U8(rowX);
      info.yOffset = U8(rowY);
      mSheets.back().bitmap->copyRect(*cut.bitmap, RectI(0, 0, S32(w), S32(h)),
                                      Point2I(S32(rowX), S32(rowY)));
      rowX += w;
      rowHeight = std::max(rowHeight, h);
   }
   // Later glyphs start on a fresh row of the last sheet.
   mCurX = 0;
   // If the rows end at 256, the next glyph made on demand opens a new sheet.
   mCurY = S32(std::min<U32>(rowY + rowHeight, SheetSize));
   mChanged = true;
   return true;
}

void GFont::dumpInfo() const
{
   // Starting first past the last code lets the first mapped code replace it; both ends are
   // printed only when something is mapped.
   U32 mapped = 0, first = CodeCount, last = 0;
   for (U32 code = 0; code < CodeCount; ++code)
      if (mRemap[code] != NoGlyph)
      {
         ++mapped;
         first = std::min(first, code);
         last = code;
      }
   Con::printf("   '%s' %upt", mFaceName ? mFaceName : "", mSize);
   Con::printf("      - %u texture sheets, %u mapped characters.", U32(mSheets.size()), mapped);
   if (mapped)
      Con::printf("      - Codepoints range from 0x%x to 0x%x.", first, last);
   else
      Con::printf("      - No mapped codepoints.");
   Con::printf("      - Platform font is %s.", mPlatformFont ? "present" : "not present");
}

// --- resource and names --------------------------------------------------------------------

std::string getFontCacheFilename(const char* faceName, U32 size)
{
   return GFont::getCacheFileName(Con::getVariable("$GUI::fontCacheDirectory"), faceName, size, 0);
}

ResourceInstance* constructNewFont(Stream& stream)
{
   auto font = std::make_unique<GFont>();
   if (!font->read(stream))
      return nullptr;
   // Made from the face, size and character set just read. It may be null, in which case the font
   // serves its stored glyphs and makes no new ones.
   font->setPlatformFont(Platform::createPlatformFont(font->getFontFaceName(),
                                                      font->getFontSize(),
                                                      font->getFontCharSet()));
   return font.release();
}

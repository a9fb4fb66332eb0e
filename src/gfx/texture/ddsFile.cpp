// DDSFile: header, surfaces, and decoding to R8G8B8A8 bitmaps.
#include "gfx/texture/ddsFile.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "gfx/bitmap/gBitmap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace
{
constexpr U32 DDSMagic = makeFourCC('D', 'D', 'S', ' ');
constexpr U32 HeaderFlagsRequired = 0x1007;
constexpr U32 HeaderPitch = 0x8;
constexpr U32 HeaderMipCount = 0x20000;
constexpr U32 HeaderLinearSize = 0x80000;
constexpr U32 HeaderDepth = 0x800000;
constexpr U32 PixelAlpha = 0x1;
constexpr U32 PixelFourCC = 0x4;
constexpr U32 PixelRGB = 0x40;
constexpr U32 Caps2CubeMap = 0x200;
constexpr U32 Caps2AllFaces = 0xFC00;

// Images are read on the streamed terrain's loader thread and freed on the
// main thread.
std::atomic<U32> gExtantDDSFiles{0};

// Returns false so that readHeader can report and fail in a single return statement.
bool headerError(const char* message)
{
   Con::errorf("DDSFile::readHeader - %s", message);
   return false;
}

// The comparison keeps the unsigned subtraction from wrapping when the position is at or past the
// end.
U32 bytesLeft(Stream& stream)
{
   U32 size = stream.getStreamSize(), at = stream.getPosition();
   return at < size ? size - at : 0;
}

// The levels of a full chain for the size (1 x 1 has one).
U32 chainLength(U32 width, U32 height)
{
   // The longer side decides: 256 x 64 gives bit_width(256) = 9 levels, and 5 x 3 gives 3 (5 x 3,
   // 2 x 1, 1 x 1).
   return U32(std::bit_width(std::max(width, height)));
}

// Chooses by bit count and alpha flag alone; the channel masks play no part. The caller must test
// matched, because the value returned on a miss is itself a valid format.
GFXFormat rgbFormat(U32 bits, bool alpha, bool& matched)
{
   matched = true;
   if (alpha && bits == 32)
      return GFXFormatR8G8B8A8;
   if (alpha && bits == 16)
      return GFXFormatR5G5B5A1;
   if (alpha && bits == 8)
      return GFXFormatA8;
   if (!alpha && bits == 24)
      return GFXFormatR8G8B8;
   if (!alpha && bits == 32)
      return GFXFormatR8G8B8X8;
   if (!alpha && bits == 16)
      return GFXFormatR5G6B5;
   if (!alpha && bits == 8)
      return GFXFormatL8;
   matched = false;
   return GFXFormatR8G8B8A8;
}

// The usual masks of a format, for files that leave theirs at 0.
void defaultMasks(GFXFormat format, U32 masks[4])
{
   static const struct
   {
      GFXFormat format;
      U32 masks[4];
   } kDefaults[] = {
      {GFXFormatR8G8B8A8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
      {GFXFormatR8G8B8X8, {0xFF0000, 0xFF00, 0xFF, 0}},
      {GFXFormatR8G8B8, {0xFF0000, 0xFF00, 0xFF, 0}},
      {GFXFormatR5G6B5, {0xF800, 0x7E0, 0x1F, 0}},
      {GFXFormatR5G5B5A1, {0x7C00, 0x3E0, 0x1F, 0x8000}},
      {GFXFormatA8, {0, 0, 0, 0xFF}},
      {GFXFormatL8, {0xFF, 0, 0, 0}},
   };
   // A format that is not in the table leaves the masks as they were. L8 has its mask in the red
   // slot with green and blue at 0, the pattern decodeLevel takes for luminance.
   for (const auto& entry : kDefaults)
      if (entry.format == format)
         std::copy(entry.masks, entry.masks + 4, masks);
}

// The index in kCodes is added to GFXFormatDXT1, so the five DXT enumerators must stay consecutive
// and in this order: 'DXT3' at index 2 becomes GFXFormatDXT1 + 2.
bool readFourCC(DDSFile& dds, U32 code)
{
   static const U32 kCodes[] = {makeFourCC('D', 'X', 'T', '1'), makeFourCC('D', 'X', 'T', '2'),
                                makeFourCC('D', 'X', 'T', '3'), makeFourCC('D', 'X', 'T', '4'),
                                makeFourCC('D', 'X', 'T', '5')};
   for (U32 i = 0; i < 5; ++i)
      if (code == kCodes[i])
      {
         dds.mFormat = GFXFormat(GFXFormatDXT1 + i);
         return true;
      }
   Con::errorf("DDSFile::readHeader - unknown fourcc = '%c%c%c%c'", char(code), char(code >> 8),
               char(code >> 16), char(code >> 24));
   return false;
}
} // namespace

DDSFile::DDSFile()
{
   ++gExtantDDSFiles;
}

DDSFile::DDSFile(const DDSFile& other)
    : mFlags(other.mFlags), mHeight(other.mHeight), mWidth(other.mWidth), mDepth(other.mDepth),
      mPitchOrLinearSize(other.mPitchOrLinearSize), mMipMapCount(other.mMipMapCount),
      mFormat(other.mFormat), mBytesPerPixel(other.mBytesPerPixel), mFourCC(other.mFourCC)
{
   // A copy has to count itself, since its destructor takes one off like that of any other object;
   // otherwise the unsigned counter would drop below the true number and could wrap.
   ++gExtantDDSFiles;
   std::copy(other.mChannelMasks, other.mChannelMasks + 4, mChannelMasks);
   for (const auto& surface : other.mSurfaces)
   {
      std::unique_ptr<SurfaceData> copy(new SurfaceData);
      for (U32 level = 0; level < surface->mMips.size(); ++level)
      {
         // The size comes from this object's own flags, format and dimensions, so those must be
         // set before the loop runs; the initializer list above does that.
         U32 size = getSurfaceSize(level);
         copy->mMips.push_back(std::unique_ptr<U8[]>(new U8[size]));
         std::memcpy(copy->mMips.last().get(), surface->mMips[level].get(), size);
      }
      mSurfaces.push_back(std::move(copy));
   }
}

DDSFile::~DDSFile()
{
   --gExtantDDSFiles;
}

U32 DDSFile::getExtantCount()
{
   return gExtantDDSFiles.load();
}

U32 DDSFile::getWidth(U32 mipLevel) const
{
   // Shifting a 32-bit value by 32 or more is undefined, hence the test. Sides stop at 1: a width
   // of 20 gives 20, 10, 5, 2, 1 and then 1 for further levels.
   return std::max(1u, mipLevel < 32 ? mWidth >> mipLevel : 0);
}

U32 DDSFile::getHeight(U32 mipLevel) const
{
   return std::max(1u, mipLevel < 32 ? mHeight >> mipLevel : 0);
}

U32 DDSFile::getSurfaceSize(U32 height, U32 width, U32 mipLevel) const
{
   const U32 w = std::max(1u, mipLevel < 32 ? width >> mipLevel : 0);
   const U32 h = std::max(1u, mipLevel < 32 ? height >> mipLevel : 0);
   // mBytesPerPixel and the compressed flag come from readHeader, so sizes mean nothing before the
   // header fields are set.
   if (!(mFlags & CompressedDataFlag))
      return w * h * mBytesPerPixel;
   AssertFatal(isCompressedFormat(mFormat), "DDSFile::getSurfaceSize - invalid compressed texture "
                                            "format, we only support DXT1-5 right now.");
   const U32 blockBytes = mFormat == GFXFormatDXT1 ? 8 : 16;
   // Partial blocks count as whole ones. A 10 x 6 DXT1 level takes 3 x 2 blocks, 48 bytes, and its
   // 2 x 1 level still takes one block of 8.
   return ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
}

U32 DDSFile::getFaceSize() const
{
   U32 bytes = 0;
   for (U32 level = 0; level < mMipMapCount; ++level)
      bytes += getSurfaceSize(level);
   return bytes;
}

U32 DDSFile::getPitch(U32 mipLevel) const
{
   const U32 w = getWidth(mipLevel);
   if (!(mFlags & CompressedDataFlag))
      return w * mBytesPerPixel;
   // The width is rounded up to whole blocks: 10 pixels make 3 blocks, so 24 bytes for DXT1 and 48
   // for the other DXT formats.
   return ((w + 3) / 4) * (mFormat == GFXFormatDXT1 ? 8 : 16);
}

// --- reading ---------------------------------------------------------------------------

bool DDSFile::readHeader(Stream& s)
{
   // Fields are read strictly in file order, with checks in between, so a failure leaves the
   // stream part way through the header and the object's fields partly updated.
   U32 magic = 0, size = 0, flags = 0;
   if (!s.read(&magic) || magic != DDSMagic)
      return headerError("unexpected magic number, wanted 'DDS '!");
   if (!s.read(&size) || size != 124)
      return headerError("incorrect header size. Expected 124 bytes.");
   if (!s.read(&flags) || !(flags & HeaderFlagsRequired))
      return headerError("incorrect surface description flags.");
   if ((flags & HeaderLinearSize) && (flags & HeaderPitch))
      return headerError("encountered both DDSD_LINEARSIZE and DDSD_PITCH!");
   mFlags = 0;
   U32 depth = 0, mips = 0, reserved[11];
   // The reserved words are read just to move the stream on to the pixel format chunk.
   bool read = s.read(&mHeight) && s.read(&mWidth) && s.read(&mPitchOrLinearSize) &&
               s.read(&depth) && s.read(&mips) && s.readBytes(sizeof(reserved), reserved);
   if (!read)
      return headerError("the header is cut short.");
   // Runs before the mip count is clamped and before a level's size is computed, because both
   // build on these two sides.
   if (mWidth == 0 || mHeight == 0 || !GBitmap::isSizeAllowed(mWidth, mHeight))
      return headerError("bad surface size.");
   if (flags & HeaderLinearSize)
      mFlags |= LinearSizeFlag;
   else if (flags & HeaderPitch)
      mFlags |= PitchSizeFlag;
   // The stored depth counts only when its flag is set; otherwise whatever the file holds there is
   // dropped.
   mDepth = (flags & HeaderDepth) ? depth : 0;
   if (flags & HeaderDepth)
      mFlags |= VolumeFlag;
   // A missing count means one level; counts beyond the chain are cut to it.
   mMipMapCount = (flags & HeaderMipCount) ? std::clamp(mips, 1u, chainLength(mWidth, mHeight)) : 1;
   if (flags & HeaderMipCount)
      mFlags |= MipMapsFlag;

   U32 formatSize = 0, formatFlags = 0, bits = 0;
   if (!s.read(&formatSize) || formatSize != 32)
      return headerError("pixel format chunk has unexpected size!");
   read = s.read(&formatFlags) && s.read(&mFourCC) && s.read(&bits);
   for (U32& mask : mChannelMasks)
      read = read && s.read(&mask);
   if (!read)
      return headerError("the header is cut short.");
   if (!(formatFlags & (PixelRGB | PixelFourCC)))
      return headerError("incoherent pixel flags, neither RGB nor FourCC!");
   // RGB is tested first, so a file that sets both pixel format flags is read as RGB and its
   // four-character code is not looked up.
   if (formatFlags & PixelRGB)
   {
      mFlags |= RGBDataFlag;
      Con::printf("RGB Pixel format of DDS:");
      Con::printf("   bitcount = %d (16, 24, 32)", bits);
      Con::printf("   red   mask = %x", mChannelMasks[0]);
      Con::printf("   green mask = %x", mChannelMasks[1]);
      Con::printf("   blue  mask = %x", mChannelMasks[2]);
      const bool alpha = formatFlags & PixelAlpha;
      if (alpha)
         Con::printf("   alpha mask = %x", mChannelMasks[3]);
      else
         Con::printf("   no alpha.");
      bool matched;
      mFormat = rgbFormat(bits, alpha, matched);
      if (!matched)
         return headerError(alpha ? "unable to match alpha RGB format!"
                                  : "unable to match non-alpha RGB format!");
      // The division is exact, as rgbFormat matches only 8, 16, 24 and 32 bits.
      mBytesPerPixel = bits / 8;
      // Without the alpha flag a leftover alpha mask must go: decodeLevel would read the unused
      // byte as alpha and write would set the alpha flag.
      if (!alpha)
         mChannelMasks[3] = 0;
      // Comes after the alpha mask is cleared, so that a file whose only nonzero mask was an
      // unflagged alpha still gets the defaults.
      if (!(mChannelMasks[0] | mChannelMasks[1] | mChannelMasks[2] | mChannelMasks[3]))
         defaultMasks(mFormat, mChannelMasks);
   }
   else
   {
      mFlags |= CompressedDataFlag;
      if (!readFourCC(*this, mFourCC))
         return false;
   }
   // Four caps words and the last reserved word. All five must be consumed, even though only the
   // second is kept, to leave the stream at offset 128, where the surface data starts.
   U32 caps[5];
   for (U32& value : caps)
      if (!s.read(&value))
         return headerError("the header is cut short.");
   mCaps2 = caps[1];
   if (mCaps2 & Caps2CubeMap)
      mFlags |= CubeMapFlag;
   return true;
}

// Needs the mip count, format and sides set by readHeader. On failure the surface keeps the levels
// read so far, and read then discards it.
bool DDSFile::readSurface(Stream& stream, SurfaceData& surface)
{
   for (U32 level = 0; level < mMipMapCount; ++level)
   {
      const U32 size = getSurfaceSize(level);
      // Compared before the allocation, so a header that promises more than the stream holds does
      // not cost a large buffer.
      if (size > bytesLeft(stream))
      {
         Con::errorf("DDSFile::SurfaceData::addNextMip - failed to read mip!");
         return false;
      }
      surface.mMips.push_back(std::unique_ptr<U8[]>(new U8[size]));
      if (!stream.readBytes(size, surface.mMips.last().get()))
      {
         Con::errorf("DDSFile::SurfaceData::addNextMip - failed to read mip!");
         return false;
      }
   }
   return true;
}

bool DDSFile::read(Stream& stream)
{
   // Dropping old surfaces first lets the object be read into again, and means a failed header
   // leaves none behind.
   mSurfaces.clear();
   if (!readHeader(stream))
   {
      Con::errorf("DDSFile::read - error reading header!");
      return false;
   }
   if (mFlags & VolumeFlag)
      return true; // volume slices are not read
   // A cube map stores the faces its caps list (all six when it lists none),
   // in the order +x, -x, +y, -y, +z, -z.
   U32 faces = 1;
   // One bit per face: with 0x0C00 the count is 2. The surface index is therefore a position among
   // the stored faces, which matches the +x to -z order directly only when the six are present.
   if (mFlags & CubeMapFlag)
      faces = std::popcount(mCaps2 & Caps2AllFaces) ? U32(std::popcount(mCaps2 & Caps2AllFaces)) : 6;
   for (U32 face = 0; face < faces; ++face)
   {
      std::unique_ptr<SurfaceData> surface(new SurfaceData);
      if (!readSurface(stream, *surface))
      {
         // Faces already read are dropped too, so a failed read does not leave a partial cube map.
         mSurfaces.clear();
         return false;
      }
      mSurfaces.push_back(std::move(surface));
   }
   return true;
}

bool DDSFile::load(const char* path)
{
   ResManager* manager = ResManager::get();
   Stream* stream = manager ? manager->openStreamByPath(path) : nullptr;
   if (!stream)
   {
      Con::errorf("DDSFile::load - could not open '%s'.", path ? path : "");
      return false;
   }
   bool loaded = read(*stream);
   // The stream is closed whether or not the read worked; the levels were copied into their own
   // buffers, so nothing refers to it afterwards.
   manager->closeStream(stream);
   return loaded;
}

// --- writing ---------------------------------------------------------------------------

bool DDSFile::write(Stream& stream) const
{
   const bool compressed = isCompressedFormat(mFormat);
   const bool cube = (mCaps2 & 0x200) != 0;
   const U32 faces = U32(mSurfaces.size());
   // The first face sets the level count for the whole file, so the other faces must hold at least
   // as many levels.
   const U32 mips = faces ? U32(mSurfaces[0]->mMips.size()) : 0;
   if (!faces || !mips || !mWidth || !mHeight)
   {
      Con::errorf("DDSFile::write - the DDS image holds no data!");
      return false;
   }
   // Exactly one of linear size and pitch is set, since readHeader refuses a header with both.
   U32 flags = 0x1007 | (compressed ? 0x80000 : 0x8);
   if (mips > 1)
      flags |= 0x20000;
   const U32 pitchOrSize = compressed ? getSurfaceSize(0) : getPitch(0);
   // The && chain stops at the first refused write, and ok carries that through the steps below,
   // so nothing more is written after a failure.
   bool ok = stream.writeBytes(4, "DDS ") && stream.write(U32(124)) && stream.write(flags) &&
             stream.write(mHeight) && stream.write(mWidth) && stream.write(pitchOrSize) &&
             stream.write(U32(0)) && stream.write(mips);
   for (U32 i = 0; i < 11; ++i)
      ok = ok && stream.write(U32(0));
   // Pixel format.
   const bool alpha = !compressed && mChannelMasks[3] != 0;
   // Alpha is inferred from the mask, which readHeader zeroes for files without alpha, so the flag
   // survives a read and a write.
   const U32 pixelFlags = compressed ? 0x4 : (0x40 | (alpha ? 0x1 : 0));
   ok = ok && stream.write(U32(32)) && stream.write(pixelFlags) &&
        stream.write(compressed ? mFourCC : U32(0)) &&
        stream.write(compressed ? U32(0) : mBytesPerPixel * 8);
   for (U32 i = 0; i < 4; ++i)
      ok = ok && stream.write(compressed ? U32(0) : mChannelMasks[i]);
   const U32 caps = 0x1000 | (mips > 1 || cube ? 0x400008 : 0);
   ok = ok && stream.write(caps) && stream.write(mCaps2) && stream.write(U32(0)) &&
        stream.write(U32(0)) && stream.write(U32(0));
   // Faces on the outside and levels on the inside, the order in which read takes them back.
   for (U32 face = 0; ok && face < faces; ++face)
      for (U32 level = 0; ok && level < mips; ++level)
         ok = stream.writeBytes(getSurfaceSize(level), mSurfaces[face]->mMips[level].get());
   return ok;
}

// --- decoding --------------------------------------------------------------------------

namespace
{
// A 5:6:5 colour to 8-bit channels, each widened by repeating its top bits.
void expand565(U16 c, U8 out[4])
{
   // Repeating the top bits makes full scale reach 255: red 31 gives 248 | 7 = 255, while red 16
   // gives 128 | 4 = 132.
   const U32 r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
   out[0] = U8((r << 3) | (r >> 2));
   out[1] = U8((g << 2) | (g >> 4));
   out[2] = U8((b << 3) | (b >> 2));
   out[3] = 255;
}

// The colour part of a block: two 5:6:5 end points and 2-bit indices. With
// fourColour false and c0 <= c1 the third colour is the midpoint and the
// fourth transparent black; otherwise the inner two are at 1/3 and 2/3
// (truncated).
void decodeColourBlock(const U8* block, bool allowThreeColour, U8 out[64])
{
   const U16 c0 = U16(block[0] | (block[1] << 8)), c1 = U16(block[2] | (block[3] << 8));
   U8 palette[4][4];
   expand565(c0, palette[0]);
   expand565(c1, palette[1]);
   // The order of the end points selects the mode only for DXT1. The DXT3 and DXT5 decoders pass
   // false, so their blocks keep four colours whichever end point is larger.
   const bool threeColour = allowThreeColour && c0 <= c1;
   for (U32 ch = 0; ch < 3; ++ch)
   {
      const U32 a = palette[0][ch], b = palette[1][ch];
      // With end values 255 and 0, four-colour mode gives 170 and 85, and three-colour mode gives
      // 127 and 0.
      palette[2][ch] = U8(threeColour ? (a + b) / 2 : (2 * a + b) / 3);
      palette[3][ch] = U8(threeColour ? 0 : (a + 2 * b) / 3);
   }
   palette[2][3] = 255;
   palette[3][3] = threeColour ? 0 : 255;
   // The first pixel's index sits in the lowest two bits, and each following pixel's index is two
   // bits higher.
   const U32 indices = U32(block[4]) | (U32(block[5]) << 8) | (U32(block[6]) << 16) |
                       (U32(block[7]) << 24);
   for (U32 i = 0; i < 16; ++i)
      std::memcpy(out + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}
} // namespace

void DXTDecoder::decodeDXT1Block(const U8 block[8], U8 out[64])
{
   decodeColourBlock(block, true, out);
}

void DXTDecoder::decodeDXT3Block(const U8 block[16], U8 out[64])
{
   // The colour half fills in an alpha of 255, so it has to run before the loop that stores the
   // real alpha.
   decodeColourBlock(block + 8, false, out);
   for (U32 i = 0; i < 16; ++i)
   {
      // Two pixels share a byte, the even one in the low half. Multiplying by 17 spreads 0-15 over
      // 0-255: 8 becomes 136 and 15 becomes 255.
      const U32 nibble = (block[i / 2] >> (4 * (i & 1))) & 0xF;
      out[i * 4 + 3] = U8(nibble * 17);
   }
}

void DXTDecoder::decodeDXT5Block(const U8 block[16], U8 out[64])
{
   decodeColourBlock(block + 8, false, out);
   const U32 a0 = block[0], a1 = block[1];
   U8 alphas[8] = {U8(a0), U8(a1)};
   // The order of the end points selects the table. With 255 and 0 there are six steps between
   // them, from 218 down to 36; with 0 and 255 there are four, 51 to 204, and the last two entries
   // are fixed at 0 and 255.
   if (a0 > a1)
      for (U32 i = 1; i < 7; ++i)
         alphas[i + 1] = U8(((7 - i) * a0 + i * a1) / 7);
   else
   {
      for (U32 i = 1; i < 5; ++i)
         alphas[i + 1] = U8(((5 - i) * a0 + i * a1) / 5);
      alphas[6] = 0;
      alphas[7] = 255;
   }
   // Sixteen 3-bit indices fill 48 bits and some straddle two bytes, so the six bytes are joined
   // into one number first.
   U64 bits = 0;
   for (U32 i = 0; i < 6; ++i)
      bits |= U64(block[2 + i]) << (8 * i);
   for (U32 i = 0; i < 16; ++i)
      out[i * 4 + 3] = alphas[(bits >> (3 * i)) & 7];
}

void DXTDecoder::decodeImage(GFXFormat format, const U8* blocks, U32 width, U32 height, U8* rgba)
{
   // Formats other than DXT1 to DXT3 fall through to the DXT5 decoder, so callers must pass a DXT
   // format.
   const U32 blockBytes = format == GFXFormatDXT1 ? 8 : 16;
   U8 pixels[64];
   for (U32 by = 0; by < (height + 3) / 4; ++by)
      for (U32 bx = 0; bx < (width + 3) / 4; ++bx, blocks += blockBytes)
      {
         if (format == GFXFormatDXT1)
            decodeDXT1Block(blocks, pixels);
         else if (format == GFXFormatDXT2 || format == GFXFormatDXT3)
            decodeDXT3Block(blocks, pixels);
         else
            decodeDXT5Block(blocks, pixels);
         // Pixels outside the image are skipped. At a width of 5 there are two blocks per row, and
         // the second supplies one column.
         for (U32 y = 0; y < 4 && by * 4 + y < height; ++y)
            for (U32 x = 0; x < 4 && bx * 4 + x < width; ++x)
               std::memcpy(rgba + ((by * 4 + y) * size_t(width) + bx * 4 + x) * 4,
                           pixels + (y * 4 + x) * 4, 4);
      }
}

namespace
{
// One channel of a packed pixel through its mask, widened to 8 bits.
U8 maskedChannel(U32 value, U32 mask)
{
   if (!mask)
      return 0;
   const U32 shift = U32(std::countr_zero(mask));
   const U32 bits = U32(std::popcount(mask));
   const U32 v = (value & mask) >> shift;
   // Wider channels lose their low bits, and narrower ones are scaled: with mask 0x7E0 the shift
   // is 5 and the width 6 bits, so a field of 32 becomes 32 * 255 / 63 = 129.
   if (bits >= 8)
      return U8(v >> (bits - 8));
   return U8(v * 255 / ((1u << bits) - 1));
}
} // namespace

bool DDSFile::decodeLevel(U32 surface, U32 mipLevel, U8* rgba) const
{
   // Also covers volume files, which are read successfully but hold no surfaces.
   if (surface >= mSurfaces.size() || mipLevel >= mSurfaces[surface]->mMips.size())
      return false;
   const U8* data = mSurfaces[surface]->mMips[mipLevel].get();
   const U32 width = getWidth(mipLevel), height = getHeight(mipLevel);
   if (mFlags & CompressedDataFlag)
   {
      DXTDecoder::decodeImage(mFormat, data, width, height, rgba);
      return true;
   }
   // A lone red mask is luminance; without colour masks the colour is black.
   const bool luminance = mChannelMasks[0] && !mChannelMasks[1] && !mChannelMasks[2];
   for (U32 i = 0, n = width * height; i < n; ++i, data += mBytesPerPixel, rgba += 4)
   {
      // Bytes are joined lowest first, so 10 20 30 FF (hex) becomes 0xFF302010 and a red mask of
      // 0xFF0000 picks out 0x30.
      U32 value = 0;
      for (U32 b = 0; b < mBytesPerPixel; ++b)
         value |= U32(data[b]) << (8 * b);
      rgba[0] = maskedChannel(value, mChannelMasks[0]);
      rgba[1] = luminance ? rgba[0] : maskedChannel(value, mChannelMasks[1]);
      rgba[2] = luminance ? rgba[0] : maskedChannel(value, mChannelMasks[2]);
      rgba[3] = mChannelMasks[3] ? maskedChannel(value, mChannelMasks[3]) : 255;
   }
   return true;
}

bool DDSFile::decompressToBitmap(GBitmap& out, U32 surface) const
{
   if (surface >= mSurfaces.size() || mSurfaces[surface]->mMips.empty())
      return false;
   // A shortened chain counts as no chain: a 256 x 256 file needs 9 levels, and with 8 only level
   // 0 is decoded. The second test keeps a 1 x 1 image from asking for mips.
   const bool withMips = mSurfaces[surface]->mMips.size() >= chainLength(mWidth, mHeight) &&
                         mSurfaces[surface]->mMips.size() > 1;
   // Decoding goes into a local bitmap, so out is left untouched when the allocation fails.
   GBitmap bitmap;
   if (!bitmap.allocateBitmap(mWidth, mHeight, withMips, GFXFormatR8G8B8A8))
      return false;
   for (U32 level = 0; level < bitmap.getNumMipLevels(); ++level)
      decodeLevel(surface, level, bitmap.getWritableBits(level));
   out = std::move(bitmap);
   return true;
}

// The bitmap dump (".dbm"): the bitmap's own memory layout written field by
// field. A read takes only the formats a bitmap holds whole and checks every
// field against the layout allocateBitmap makes for the stored size, format
// and level count, so that no offset or size from the file can reach outside
// the pixel bytes, here or where the texture code reads them.
#include "console/console.h"
#include "gfx/bitmap/bitmapInternal.h"
#include "gfx/bitmap/gBitmap.h"

#include <cstring>

namespace
{
constexpr U32 DumpVersion = 3;
constexpr U32 PaletteVersion = 1;

bool dumpError(const char* reason)
{
   Con::errorf("GBitmap::readDump - %s", reason);
   return false;
}
} // namespace

bool GPalette::read(Stream& stream)
{
   U32 version = 0;
   stream.read(&version); // not compared
   stream.read(&mPaletteType);
   for (ColorI& color : mColors)
      stream.readColorI(&color);
   return stream.getStatus() == Stream::Ok;
}

bool GPalette::write(Stream& stream) const
{
   stream.write(PaletteVersion);
   stream.write(mPaletteType);
   for (const ColorI& color : mColors)
      stream.writeColorI(color);
   return stream.getStatus() == Stream::Ok;
}

bool GBitmap::writeDump(Stream& stream) const
{
   stream.write(DumpVersion);
   stream.write(U32(mFormat));
   stream.write(mByteSize);
   stream.writeBytes(mByteSize, mBits.get());
   stream.write(mWidth);
   stream.write(mHeight);
   stream.write(mNumMipLevels);
   for (U32 offset : mMipLevelOffsets)
      stream.write(offset);
   if (mFormat == GFXFormatP8)
      (mPalette ? *mPalette : GPalette()).write(stream);
   return true;
}

bool GBitmap::readDump(Stream& stream)
{
   U32 version, format, byteSize;
   if (!stream.read(&version) || !stream.read(&format) || !stream.read(&byteSize))
      return dumpError("the header is cut short.");
   if (format >= GFXFormat_COUNT)
      return dumpError("unknown pixel format.");
   if (!holdsWholePixels(GFXFormat(format)))
      return dumpError("the pixel format is not one a bitmap holds whole.");
   if (byteSize > BitmapIO::bytesLeft(stream))
      return dumpError("the pixel bytes are cut short.");
   std::unique_ptr<U8[]> bits(new U8[byteSize]);
   U32 width, height, levels, offsets[MaxMipLevels];
   bool read = stream.readBytes(byteSize, bits.get()) && stream.read(&width) &&
               stream.read(&height) && stream.read(&levels);
   for (U32& offset : offsets)
      read = read && stream.read(&offset);
   if (!read)
      return dumpError("the file is cut short.");
   if (width == 0 || height == 0 || levels == 0 || levels > MaxMipLevels ||
       !isSizeAllowed(width, height))
      return dumpError("bad size or level count.");

   // The stored layout must be the one allocateBitmap makes for it.
   U32 layout[MaxMipLevels], layoutLevels;
   const U32 layoutSize = computeLayout(width, height, levels > 1,
                                        bytesPerPixel(GFXFormat(format)), layout, layoutLevels);
   if (layoutLevels != levels || layoutSize != byteSize ||
       std::memcmp(layout, offsets, sizeof(offsets)) != 0)
      return dumpError("the level layout does not match the size.");
   GBitmap scratch(width, height, levels > 1, GFXFormat(format));
   std::memcpy(scratch.mBits.get(), bits.get(), byteSize);
   if (format == GFXFormatP8)
   {
      std::unique_ptr<GPalette> palette(new GPalette);
      if (!palette->read(stream))
         return dumpError("the palette is cut short.");
      scratch.mPalette = std::move(palette);
   }
   takeImage(scratch);
   return true;
}

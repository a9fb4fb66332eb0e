// Windows bitmap files (".bmp"), uncompressed 8-bit palettized and 24-bit.
//
//   file header (14): | "BM" | file size U32 | reserved 2 x U16 | pixel offset U32 |
//   info header (40 or longer): | header size U32 | width S32 | height S32 |
//     planes U16 | bits per pixel U16 | compression U32 | image size U32 |
//     resolution 2 x S32 | colours used U32 | important colours U32 |
//   palette (8-bit only), at 14 + header size: colours used x (b, g, r, reserved)
//   pixel rows, each padded to a multiple of 4 bytes; bottom row first, or
//   top row first when the height is negative.
//
// The pixels start at the stored offset when it lies past the palette (tools
// that write longer headers rely on it), else right after the palette.
#include "console/console.h"
#include "gfx/bitmap/bitmapInternal.h"
#include "gfx/bitmap/gBitmap.h"

#include <cstdlib>
#include <utility>

namespace
{
struct BmpHeader
{
   U16 type = 0;
   U32 fileSize = 0;
   U16 reserved[2] = {};
   U32 pixelOffset = 0;
   U32 headerSize = 0;
   S32 width = 0;
   S32 height = 0;
   U16 planes = 0;
   U16 bitsPerPixel = 0;
   U32 compression = 0;
   U32 imageSize = 0;
   S32 resolution[2] = {};
   U32 coloursUsed = 0;
   U32 importantColours = 0;
};

bool bmpError(const char* reason)
{
   Con::errorf("GBitmap::readBMP - %s", reason);
   return false;
}

bool readHeader(Stream& s, BmpHeader& h)
{
   return s.read(&h.type) && s.read(&h.fileSize) && s.read(&h.reserved[0]) &&
          s.read(&h.reserved[1]) && s.read(&h.pixelOffset) && s.read(&h.headerSize) &&
          s.read(&h.width) && s.read(&h.height) && s.read(&h.planes) && s.read(&h.bitsPerPixel) &&
          s.read(&h.compression) && s.read(&h.imageSize) && s.read(&h.resolution[0]) &&
          s.read(&h.resolution[1]) && s.read(&h.coloursUsed) && s.read(&h.importantColours);
}

bool readPalette(Stream& stream, U32 count, GPalette& palette)
{
   for (U32 i = 0; i < count; ++i)
   {
      U8 bgrx[4];
      if (!stream.readBytes(4, bgrx))
         return false;
      palette.mColors[i].set(bgrx[2], bgrx[1], bgrx[0], 255);
   }
   return true;
}

bool seekTo(Stream& stream, U64 position)
{
   return position <= stream.getStreamSize() && stream.setPosition(U32(position));
}

// Blue-green-red file pixels to red-green-blue.
void swapFirstAndThird(GBitmap& bitmap)
{
   U8* p = bitmap.getWritableBits();
   for (U32 i = 0, n = bitmap.getWidth() * bitmap.getHeight(); i < n; ++i, p += 3)
      std::swap(p[0], p[2]);
}

// Reads the rows into the bitmap, the file's first row to the last bitmap row
// unless topDown.
bool readRows(Stream& stream, GBitmap& bitmap, bool topDown)
{
   const U32 width = bitmap.getWidth(), height = bitmap.getHeight();
   const U32 rowBytes = width * bitmap.getBytesPerPixel();
   const U32 padding = (4 - rowBytes % 4) % 4;
   U8 pad[4];
   for (U32 row = 0; row < height; ++row)
   {
      U32 target = topDown ? row : height - 1 - row;
      if (!stream.readBytes(rowBytes, bitmap.getAddress(0, target)) ||
          !stream.readBytes(padding, pad))
         return false;
   }
   return true;
}
} // namespace

bool GBitmap::readBMP(Stream& stream)
{
   const U32 start = stream.getPosition();
   BmpHeader header;
   if (!readHeader(stream, header))
      return bmpError("the header is cut short.");
   if (header.headerSize < 40 || header.compression != 0 ||
       (header.bitsPerPixel != 8 && header.bitsPerPixel != 24))
      return bmpError("only uncompressed 8-bit and 24-bit files are read.");
   const U32 width = header.width > 0 ? U32(header.width) : 0;
   const U32 height = U32(std::abs(S64(header.height)));
   if (width == 0 || height == 0 || !isSizeAllowed(width, height))
      return bmpError("bad image size.");

   const bool palettized = header.bitsPerPixel == 8;
   const U64 paletteAt = U64(start) + 14 + header.headerSize;
   U64 pixelsAt = paletteAt;
   std::unique_ptr<GPalette> palette;
   if (palettized)
   {
      U32 count = header.coloursUsed ? header.coloursUsed : 256;
      if (count > 256)
         return bmpError("more than 256 palette colours.");
      palette.reset(new GPalette);
      if (!seekTo(stream, paletteAt) || !readPalette(stream, count, *palette))
         return bmpError("the palette is cut short.");
      pixelsAt += U64(count) * 4;
   }
   if (U64(start) + header.pixelOffset >= pixelsAt)
      pixelsAt = U64(start) + header.pixelOffset;
   const U64 rowBytes = (U64(width) * (header.bitsPerPixel / 8) + 3) & ~U64(3);
   if (!seekTo(stream, pixelsAt) || rowBytes * height > BitmapIO::bytesLeft(stream))
      return bmpError("the pixel rows are cut short.");

   GBitmap scratch(width, height, false, palettized ? GFXFormatP8 : GFXFormatR8G8B8);
   scratch.setPalette(std::move(palette));
   if (!readRows(stream, scratch, header.height < 0))
      return bmpError("the pixel rows are cut short.");
   if (!palettized)
      swapFirstAndThird(scratch);
   takeImage(scratch);
   return true;
}

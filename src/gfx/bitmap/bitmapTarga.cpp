// GBitmap::readTarga: a bitmap from the Targa reader's delivered rows, which
// come bottom row first; the bitmap stores the top row first.
#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/bitmap/libTarga.h"

#include <cstring>

bool GBitmap::readTarga(Stream& stream)
{
   TgaImageInfo info;
   std::unique_ptr<U8[]> pixels = tgaLoadImage(info, stream);
   if (!pixels)
   {
      if (info.error)
         Con::errorf("GBitmap::readTarga - the file is not a readable Targa image (error %d).",
                     info.errorCode);
      else
         Con::errorf("GBitmap::readTarga - only images of 24 or 32 bits a pixel are read; "
                     "8- and 16-bit colour-mapped (palette) images are not.");
      return false;
   }
   const U32 width = U32(info.width), height = U32(info.height);
   GBitmap scratch;
   if (!scratch.allocateBitmap(width, height, false,
                               info.bytesPerPixel == 4 ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8))
      return false;
   const U32 rowBytes = width * U32(info.bytesPerPixel);
   for (U32 row = 0; row < height; ++row)
      std::memcpy(scratch.getAddress(0, height - 1 - row), pixels.get() + U64(row) * rowBytes,
                  rowBytes);
   takeImage(scratch);
   return true;
}

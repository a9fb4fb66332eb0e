// GBitmap::readTarga: a bitmap from the Targa reader, which decodes into the
// bitmap's level 0 top row first (the order a bitmap stores its rows).
#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/bitmap/libTarga.h"

bool GBitmap::readTarga(Stream& stream)
{
   TgaImageInfo info;
   GBitmap scratch;
   // The decoder writes straight into the new bitmap, top row first: no
   // second image-sized buffer and no copy of its rows.
   const auto intoScratch = [&scratch](const TgaImageInfo& image) -> U8*
   {
      if (!scratch.allocateBitmap(U32(image.width), U32(image.height), false,
                                  image.bytesPerPixel == 4 ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8,
                                  false))
         return nullptr;
      return scratch.getAddress(0, 0);
   };
   if (!tgaDecodeImage(info, stream, intoScratch, true))
   {
      if (info.error)
         Con::errorf("GBitmap::readTarga - the file is not a readable Targa image (error %d).",
                     info.errorCode);
      else
         Con::errorf("GBitmap::readTarga - only images of 24 or 32 bits a pixel are read; "
                     "8- and 16-bit colour-mapped (palette) images are not.");
      return false;
   }
   takeImage(scratch);
   return true;
}

// GIF files through giflib: the first image of the file on a bitmap of the
// logical screen's size. The bitmap is R8G8B8A8 when the screen's background
// colour index is not 0 (pixels of that index become transparent black, all
// others opaque), else R8G8B8. Screen pixels the image does not cover keep
// the allocation's 0xFF bytes.
//
// The image is clipped to the screen, interlaced rows are put back in order,
// and an index outside the colour map gives black.
#include "console/console.h"
#include "gfx/bitmap/bitmapInternal.h"
#include "gfx/bitmap/gBitmap.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace
{
bool gifError(const char* reason)
{
   Con::errorf("GBitmap::readGIF - %s", reason);
   return false;
}

// giflib's input callback: the bytes actually read (fewer at the end).
int readGifData(GifFileType* gif, GifByteType* bytes, int length)
{
   Stream* stream = static_cast<Stream*>(gif->UserData);
   U32 count = std::min(U32(std::max(length, 0)), BitmapIO::bytesLeft(*stream));
   return count && stream->readBytes(count, bytes) ? int(count) : 0;
}

struct GifCloser
{
   ~GifCloser()
   {
      int ignored;
      if (gif)
         DGifCloseFile(gif, &ignored);
   }
   GifFileType* gif;
};

// Skips extension records up to the first image descriptor, which it reads.
bool findFirstImage(GifFileType* gif)
{
   for (;;)
   {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR)
         return false;
      if (type == IMAGE_DESC_RECORD_TYPE)
         return DGifGetImageDesc(gif) != GIF_ERROR;
      if (type != EXTENSION_RECORD_TYPE)
         return false;
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
         return false;
      while (block)
         if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
   }
}

// The image's rows of colour indices, in display order.
bool readIndices(GifFileType* gif, U32 width, U32 height, std::vector<GifPixelType>& indices)
{
   indices.resize(size_t(width) * height);
   static const U32 kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
   const U32 passes = gif->Image.Interlace ? 4 : 1;
   for (U32 pass = 0; pass < passes; ++pass)
   {
      const U32 start = passes == 1 ? 0 : kStart[pass], step = passes == 1 ? 1 : kStep[pass];
      for (U32 row = start; row < height; row += step)
         if (DGifGetLine(gif, &indices[size_t(row) * width], int(width)) == GIF_ERROR)
            return false;
   }
   return true;
}

// Writes the image's pixels at its place on the screen, clipped to it.
void placeImage(GBitmap& bitmap, const std::vector<GifPixelType>& indices, U32 width, U32 height,
                const GifImageDesc& desc, const ColorMapObject& map, S32 transparentIndex)
{
   const bool alpha = bitmap.getFormat() == GFXFormatR8G8B8A8;
   const U32 left = U32(std::max(desc.Left, 0)), top = U32(std::max(desc.Top, 0));
   for (U32 y = 0; y < height && top + y < bitmap.getHeight(); ++y)
      for (U32 x = 0; x < width && left + x < bitmap.getWidth(); ++x)
      {
         const int index = indices[size_t(y) * width + x];
         U8* p = bitmap.getAddress(left + x, top + y);
         const GifColorType c =
             index < map.ColorCount ? map.Colors[index] : GifColorType{0, 0, 0};
         const bool clear = alpha && index == transparentIndex;
         p[0] = clear ? 0 : c.Red;
         p[1] = clear ? 0 : c.Green;
         p[2] = clear ? 0 : c.Blue;
         if (alpha)
            p[3] = clear ? 0 : 255;
      }
}
} // namespace

bool GBitmap::readGIF(Stream& stream)
{
   int error = 0;
   GifCloser closer{DGifOpen(&stream, readGifData, &error)};
   GifFileType* gif = closer.gif;
   if (!gif)
      return gifError("not a GIF file.");
   if (!findFirstImage(gif))
      return gifError("no readable image.");
   const U32 screenWidth = U32(std::max(gif->SWidth, 0));
   const U32 screenHeight = U32(std::max(gif->SHeight, 0));
   const GifImageDesc& desc = gif->Image;
   const U32 width = desc.Width > 0 ? U32(desc.Width) : screenWidth;
   const U32 height = desc.Height > 0 ? U32(desc.Height) : screenHeight;
   if (screenWidth == 0 || screenHeight == 0 || width == 0 || height == 0 ||
       !isSizeAllowed(screenWidth, screenHeight) || !isSizeAllowed(width, height))
      return gifError("bad image size.");
   const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
   if (!map)
      return gifError("no colour map.");
   std::vector<GifPixelType> indices;
   if (!readIndices(gif, width, height, indices))
      return gifError("the image data is damaged or cut short.");

   const S32 background = gif->SBackGroundColor;
   GBitmap scratch;
   if (!scratch.allocateBitmap(screenWidth, screenHeight, false,
                               background != 0 ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8))
      return false;
   placeImage(scratch, indices, width, height, desc, *map, background);
   takeImage(scratch);
   return true;
}

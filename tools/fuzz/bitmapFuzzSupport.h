// Shared by the bitmap reader fuzz targets: runs one reader over the input
// and, when it accepts, walks what it made the way the texture code would
// (every pixel, a mip chain of small images, a dump written and read back).
#pragma once

#include "core/memStream.h"
#include "fuzzSupport.h"
#include "gfx/bitmap/gBitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

template <class Read> int fuzzBitmapReader(const uint8_t* data, size_t size, Read read)
{
   quietConsole();
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   GBitmap bitmap;
   if (!read(bitmap, stream))
      return 0;
   // Every pixel of small pictures, the corners of large ones (a few bytes
   // may rightly describe a large, mostly empty screen).
   ColorI color;
   const U32 w = bitmap.getWidth(), h = bitmap.getHeight();
   const bool small = U64(w) * h <= 65536;
   for (U32 y = 0; y < h; y += small ? 1 : std::max(1u, h - 1))
      for (U32 x = 0; x < w; x += small ? 1 : std::max(1u, w - 1))
         bitmap.getColor(x, y, color);
   if (U64(w) * h <= 4096)
   {
      bitmap.buildMipLevels(true);
      MemStream dump(bitmap.getByteSize() + 2048);
      bitmap.writeDump(dump);
      dump.setPosition(0);
      GBitmap back;
      if (!back.readDump(dump))
         abort(); // a dump the bitmap wrote must read back
   }
   return 0;
}

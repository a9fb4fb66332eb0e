// AudioMap: the terrain extent from the mission scripts, the picture, and
// sampling it at world positions.
#include "stormgild/ambience/audioMap.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace Thaumarchs
{
// Maps already loaded read this at each sample, so a later readExtent moves them on the terrain
// too.
AudioMap::Extent AudioMap::sExtent;

namespace
{
// The nearest integer, halves away from zero.
S32 nearest(F64 value)
{
   return S32(std::lround(value));
}

bool isSingleChannel(const GBitmap& bitmap)
{
   // loadPicture copies width bytes per row, which holds only while a pixel is one byte.
   return (bitmap.getFormat() == GFXFormatA8 || bitmap.getFormat() == GFXFormatL8) &&
          bitmap.getBytesPerPixel() == 1;
}
} // namespace

bool AudioMap::readExtent()
{
   const char* info = Con::evaluate("getAtlasSizeInfo();");
   if (!info || !*info)
   {
      Con::errorf("Unable to find the atlas instance for audio maps");
      return false;
   }
   // An answer with one number leaves y at -1, which the check below reports as incomplete.
   F32 x = -1.0f, y = -1.0f;
   std::sscanf(info, "%f %f", &x, &y);
   sExtent.originX = nearest(x);
   sExtent.originY = nearest(y);
   // The origin is the lowest corner: -1024 gives a size of 2048, covering -1024 to 1024.
   sExtent.size = 2 * std::abs(sExtent.originX);
   const bool complete = sExtent.originX != -1 && sExtent.originY != -1 &&
                         sExtent.originX == sExtent.originY;
   // An extent without size cannot place a map: every sample would divide by it.
   if (!complete || sExtent.size == 0)
      Con::errorf("The AtlasInstance are missing key properties");
   return sExtent.size != 0;
}

bool AudioMap::loadPicture(const char* name)
{
   // Emptied first, so each failing return below leaves no old picture behind.
   clear();
   if (sExtent.size == 0)
      return false;
   const std::string path = std::string(Folder) + (name ? name : "");
   std::unique_ptr<GBitmap> bitmap(GBitmap::loadFromBaseName(path.c_str()));
   if (!bitmap || !isSingleChannel(*bitmap) || bitmap->getWidth() == 0 ||
       bitmap->getHeight() == 0)
      return false;
   // The sides are stored in 16 bits. A larger picture is cut to its left columns and bottom rows,
   // not scaled.
   mWidth = U16(std::min<U32>(bitmap->getWidth(), 0xFFFF));
   mHeight = U16(std::min<U32>(bitmap->getHeight(), 0xFFFF));
   mBytes.resize(size_t(mWidth) * mHeight);
   for (U32 row = 0; row < mHeight; ++row)
   {
      const U8* source = bitmap->getAddress(0, mHeight - 1 - row);
      std::copy(source, source + mWidth, mBytes.begin() + ptrdiff_t(row) * mWidth);
   }
   return true;
}

void AudioMap::clear()
{
   mWidth = 0;
   mHeight = 0;
   mBytes.clear();
}

F32 AudioMap::sample(F32 x, F32 y) const
{
   if (!isLoaded() || sExtent.size == 0)
      return 0.0f;
   const F64 size = sExtent.size;
   // With origin -1024, size 2048 and width 256, x = 0 gives column 128, while x = 1024 gives 256,
   // which the clamp below brings back to 255.
   const S32 column = nearest((F64(x) - sExtent.originX) / size * mWidth);
   const S32 row = nearest((F64(y) - sExtent.originY) / size * mHeight);
   return at(U32(std::clamp(column, 0, mWidth - 1)), U32(std::clamp(row, 0, mHeight - 1))) /
          255.0f;
}
} // namespace Thaumarchs

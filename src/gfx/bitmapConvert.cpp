#include "gfx/bitmapConvert.h"

#include <initializer_list>

namespace
{
// The source pixels a destination pixel averages: two for a source one pixel
// wide or tall, else four. Indices are pixel offsets into the source.
struct SourceBlock
{
   U32 index[4];
   U32 count;
};

SourceBlock sourceBlock(U32 x, U32 y, U32 srcWidth, U32 srcHeight)
{
   const U32 x0 = srcWidth == 1 ? 0 : 2 * x;
   const U32 y0 = srcHeight == 1 ? 0 : 2 * y;
   const U32 x1 = x0 + 1 < srcWidth ? x0 + 1 : x0;
   const U32 y1 = y0 + 1 < srcHeight ? y0 + 1 : y0;
   if (srcWidth == 1 || srcHeight == 1) return {{y0 * srcWidth + x0, y1 * srcWidth + x1, 0, 0}, 2};
   return {{y0 * srcWidth + x0, y0 * srcWidth + x1, y1 * srcWidth + x0, y1 * srcWidth + x1}, 4};
}

// Calls write(destination pixel index, its source block) for every pixel of
// the halved image, row by row.
template <typename Write> void forEachHalvedPixel(U32 srcWidth, U32 srcHeight, Write write)
{
   const U32 width = srcWidth > 1 ? srcWidth / 2 : 1;
   const U32 height = srcHeight > 1 ? srcHeight / 2 : 1;
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
         write(y * width + x, sourceBlock(x, y, srcWidth, srcHeight));
}

U16 average5551(const U16* src, const SourceBlock& block)
{
   U16 result = 0;
   const U32 shift = block.count == 4 ? 2 : 1;
   for (U32 channelShift : {11u, 6u, 1u})
   {
      U32 sum = 0;
      for (U32 i = 0; i < block.count; ++i)
         sum += (src[block.index[i]] >> channelShift) & 0x1F;
      result |= U16((sum >> shift) << channelShift);
   }
   return result;
}

// Averages each of the Channels byte channels of the block's pixels, rounding.
template <U32 Channels> void averageBytes(const U8* src, const SourceBlock& block, U8* out)
{
   const U32 shift = block.count == 4 ? 2 : 1;
   const U32 rounding = block.count / 2;
   for (U32 channel = 0; channel < Channels; ++channel)
   {
      U32 sum = rounding;
      for (U32 i = 0; i < block.count; ++i)
         sum += src[block.index[i] * Channels + channel];
      out[channel] = U8(sum >> shift);
   }
}

template <U32 Channels> void halveBytes(const void* src, void* dst, U32 srcWidth, U32 srcHeight)
{
   const U8* in = static_cast<const U8*>(src);
   U8* out = static_cast<U8*>(dst);
   forEachHalvedPixel(srcWidth, srcHeight,
                      [&](U32 index, const SourceBlock& block)
                      { averageBytes<Channels>(in, block, out + index * Channels); });
}
} // namespace

namespace BitmapRoutines
{
HalveFn halve5551 = halve5551Portable;
HalveFn halveRGB = halveRGBPortable;
ConvertFn convertRGBTo5551 = convertRGBTo5551Portable;

void halve5551Portable(const void* src, void* dst, U32 srcWidth, U32 srcHeight)
{
   const U16* in = static_cast<const U16*>(src);
   U16* out = static_cast<U16*>(dst);
   forEachHalvedPixel(srcWidth, srcHeight,
                      [&](U32 index, const SourceBlock& block)
                      { out[index] = average5551(in, block); });
}

void halveRGBPortable(const void* src, void* dst, U32 srcWidth, U32 srcHeight)
{
   halveBytes<3>(src, dst, srcWidth, srcHeight);
}

void halveRGBA(const void* src, void* dst, U32 srcWidth, U32 srcHeight)
{
   halveBytes<4>(src, dst, srcWidth, srcHeight);
}

void halveOneChannel(const void* src, void* dst, U32 srcWidth, U32 srcHeight)
{
   halveBytes<1>(src, dst, srcWidth, srcHeight);
}

void convertRGBTo5551Portable(const U8* src, U16* dst, U32 pixelCount)
{
   // Front to back: pixel i is read (bytes 3i..3i+2) before it is written
   // (bytes 2i, 2i+1), which never overtakes an unread pixel when dst == src.
   for (U32 i = 0; i < pixelCount; ++i)
   {
      const U8* p = src + i * 3;
      dst[i] = U16(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | 1);
   }
}

void select(U32)
{
   halve5551 = halve5551Portable;
   halveRGB = halveRGBPortable;
   convertRGBTo5551 = convertRGBTo5551Portable;
}
} // namespace BitmapRoutines

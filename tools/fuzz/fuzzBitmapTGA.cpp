// libFuzzer target: Targa files through GBitmap's reader.
#include "bitmapFuzzSupport.h"

namespace
{
// A Targa header declares up to the largest bitmap (64 M pixels) in a few
// bytes, and pixel data cut short still loads: such an input spends seconds
// writing a quarter of a gigabyte and reaches no code that a smaller image
// does not. Inputs declaring more than this many pixels but no more than a
// bitmap may hold are skipped; larger sizes still reach the reader, which
// refuses them before it allocates.
constexpr U64 kMostPixelsTried = U64(1) << 20;

bool declaresCostlyImage(const uint8_t* data, size_t size)
{
   if (size < 16)
      return false;
   const U32 width = U32(data[12]) | U32(data[13]) << 8;
   const U32 height = U32(data[14]) | U32(data[15]) << 8;
   return U64(width) * height > kMostPixelsTried && GBitmap::isSizeAllowed(width, height);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (declaresCostlyImage(data, size))
      return -1; // not added to the corpus
   return fuzzBitmapReader(data, size,
                           [](GBitmap& bitmap, Stream& stream) { return bitmap.readTarga(stream); });
}

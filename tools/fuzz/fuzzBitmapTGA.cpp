// libFuzzer target: Targa files through GBitmap's reader.
#include "bitmapFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   return fuzzBitmapReader(data, size,
                           [](GBitmap& bitmap, Stream& stream) { return bitmap.readTarga(stream); });
}

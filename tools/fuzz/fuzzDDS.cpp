// libFuzzer target: DDS files through DDSFile::read; an accepted file is
// decoded on the CPU, every level of every face, as a device without the
// compressed formats would.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   quietConsole();
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   DDSFile dds;
   if (!dds.read(stream))
      return 0;
   for (U32 face = 0; face < dds.mSurfaces.size(); ++face)
   {
      GBitmap bitmap;
      dds.decompressToBitmap(bitmap, face);
   }
   DDSFile copy(dds);
   return 0;
}

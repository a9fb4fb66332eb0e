// libFuzzer target: texture chunk payloads (a format byte and a JPEG, PNG or
// DDS image). An accepted chunk is copied as PNG and written, and four
// copies of it generate a parent.
#include "atlas/resource/atlasTexChunk.h"
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "gfx/bitmap/gBitmap.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   AtlasTexChunk chunk;
   if (!chunk.read(stream))
      return 0;
   std::unique_ptr<AtlasTexChunk> copy(static_cast<AtlasTexChunk*>(chunk.generateCopy(1)));
   MemStream out(1 << 20);
   copy->write(out);
   if (chunk.mBitmap && chunk.mBitmap->getWidth() <= 256 && chunk.mBitmap->getHeight() <= 256)
   {
      std::unique_ptr<AtlasChunk> children[4];
      AtlasChunk* list[4];
      for (U32 i = 0; i < 4; ++i)
         children[i].reset(chunk.generateCopy(-1)), list[i] = children[i].get();
      AtlasTexChunk parent;
      parent.generate(list);
   }
   std::unique_ptr<GBitmap> decoded(
       AtlasTexChunk::decodeImageToBitmap(bytes.empty() ? nullptr : bytes.data() + 1,
                                          bytes.empty() ? 0 : U32(bytes.size() - 1)));
   return 0;
}

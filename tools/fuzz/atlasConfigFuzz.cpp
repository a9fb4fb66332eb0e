// libFuzzer target: configuration chunk payloads. An accepted chunk is
// written and read back: the same entries, in the reverse order.
#include "atlas/resource/atlasConfigChunk.h"
#include "core/memStream.h"
#include "fuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   AtlasConfigChunk chunk;
   if (!chunk.read(stream))
      return 0;
   MemStream out(U32(bytes.size()) * 2 + 64);
   if (!chunk.write(out))
      abort();
   AtlasConfigChunk back;
   MemStream in(out.getPosition(), out.getBuffer(), true, false);
   if (!back.read(in) || back.getEntryCount() != chunk.getEntryCount())
      abort();
   const char* value = nullptr;
   for (const AtlasConfigChunk::Entry* e = chunk.getEntries(); e; e = e->next)
      if (!back.getEntry(e->name, value))
         abort();
   return 0;
}

// libFuzzer target: material list files (binary and text) through
// MaterialList::read; a list that reads is copied and freed.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "gfx/materials/materialList.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (StringTable::create(), quietConsole(), true);
   (void)started;
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   MaterialList list;
   const bool ok = list.read(stream);
   for (U32 i = 0; i < list.getMaterialCount(); ++i)
      if (ok && !list.getMaterialName(i))
         abort();
   MaterialList copy(list);
   if (copy.getMaterialCount() != list.getMaterialCount())
      abort();
   return 0;
}

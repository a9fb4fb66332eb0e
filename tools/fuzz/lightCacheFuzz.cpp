// libFuzzer target: light-cache (".ml") bytes through PersistInfo::read. The
// first input byte picks the light maps' form (odd: the raw engine form, as
// a lighting profile quality other than 0 selects), the rest is the file.
// Whatever the counts and lengths, nothing may read outside the bytes or
// allocate beyond what they can hold; a list that reads and can be written
// again (a terrain's map may be in a form the PNG writer does not take) must
// read back and write the same bytes.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "lighting/lightManager.h"
#include "lighting/persistInfo.h"

#include <cstdlib>
#include <vector>

namespace
{
// The written bytes; empty when the list does not write.
std::vector<U8> writeList(PersistInfo& info)
{
   std::vector<U8> out(1u << 22);
   MemStream stream(U32(out.size()), out.data(), false, true);
   if (!info.write(stream))
      return {};
   out.resize(stream.getPosition());
   return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1 || size > (1u << 18))
      return 0;
   LightManager::prefs().lightingProfileQuality = data[0] & 1;
   std::vector<U8> bytes(data + 1, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   PersistInfo info;
   if (!info.read(stream))
      return 0;
   const std::vector<U8> first = writeList(info);
   if (first.empty())
      return 0;
   MemStream again(U32(first.size()), const_cast<U8*>(first.data()), true, false);
   PersistInfo back;
   if (!back.read(again) || writeList(back) != first)
      abort();
   return 0;
}

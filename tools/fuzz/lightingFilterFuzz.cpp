// Fuzz target: the body of an lxMissionLightingFilterData as a client
// receives it (the first input byte picks the light's colours), then a sun
// and a light object's colours filtered through it. Nothing may crash or
// read outside its buffers; a body cut short sets the stream's error flag;
// a received filter, whatever numbers it carries, leaves every channel of
// a filtered colour within 0..1.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "lighting/lxMissionLightingFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
bool inUnitRange(const ColorF& c)
{
   for (F32 v : {c.red, c.green, c.blue, c.alpha})
      if (!(v >= 0.0f && v <= 1.0f))
         return false;
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1)
      return 0;
   std::vector<U8> bytes(data + 1, data + size);
   const S32 length = S32(bytes.size());
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), length);
   lxMissionLightingFilterData filter;
   filter.unpackData(&stream);
   if (stream.hasError())
      return 0;

   const F32 level = F32(data[0]) / 255.0f;
   ColorF colour(level, 1.0f - level, level * 0.5f, 1.0f);
   ColorF ambient(1.0f - level, level, 0.25f, level);
   lxMissionLightingFilter::applyFilter(filter, colour, ambient);
   if (!inUnitRange(colour) || !inUnitRange(ambient))
      abort();

   // What the filter sends again reads back the same.
   U8 out[64] = {};
   BitStream write(out, sizeof(out));
   filter.packData(&write);
   BitStream read(out, sizeof(out));
   lxMissionLightingFilterData again;
   again.unpackData(&read);
   if (read.hasError() || again.cinematicFilter != filter.cinematicFilter)
      abort();
   return 0;
}

// libFuzzer target: the updates of static scenery as a client reads them.
// The first byte picks the reader: a static shape's update (then written
// back, as a ghost writes what it holds) or a shape constructor's datablock;
// what follows is the bit stream.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/tsStatic.h"
#include "shapes/tsShapeConstructor.h"

#include <vector>

namespace
{
struct GhostStatic : TSStatic
{
   GhostStatic() { mNetFlags |= IsGhost; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1)
      return 0;
   std::vector<U8> bytes(data + 1, data + size);
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), S32(bytes.size()));
   switch (data[0] % 2)
   {
   case 0:
   {
      GhostStatic object;
      object.unpackUpdate(nullptr, &stream);
      U8 out[4096];
      BitStream write(out, sizeof(out));
      object.packUpdate(nullptr, TSStatic::LightingMask, &write);
      break;
   }
   default:
   {
      TSShapeConstructor constructor;
      constructor.unpackData(&stream);
      U8 out[65536];
      BitStream write(out, sizeof(out));
      constructor.packData(&write);
      break;
   }
   }
   return 0;
}

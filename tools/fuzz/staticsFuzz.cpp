// libFuzzer target: the updates of static scenery as a client reads them.
// The first byte picks the reader: 0 a static shape's update (then written
// back, as a ghost writes what it holds), 1 a shape constructor's datablock,
// 2 a trigger's update (written back), 3 a trigger datablock, 4 a trigger
// volume's script text (formatted and parsed again); what follows is the
// bit stream or the text. A bad update sets the packet error, cleared for
// the next input.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/objects/trigger.h"
#include "game/objects/tsStatic.h"
#include "sim/net/netConnection.h"
#include "shapes/tsShapeConstructor.h"

#include <string>
#include <vector>

namespace
{
struct GhostStatic : TSStatic
{
   GhostStatic() { mNetFlags |= IsGhost; }
};
struct GhostTrigger : Trigger
{
   GhostTrigger() { mNetFlags |= IsGhost; }
};

// Parses text as a volume, formats it and parses the result again.
void parseVolume(const U8* data, size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), size);
   Polyhedron volume;
   const char* argv[1] = {text.c_str()};
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, argv);
   const std::string formatted = Con::getData(TypeTriggerPolyhedron, &volume, 0);
   argv[0] = formatted.c_str();
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, argv);
}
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
   switch (data[0] % 5)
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
   case 2:
   {
      GhostTrigger object;
      object.unpackUpdate(nullptr, &stream);
      U8 out[65536];
      BitStream write(out, sizeof(out));
      object.packUpdate(nullptr, Trigger::InitialUpdateMask, &write);
      break;
   }
   case 3:
   {
      TriggerData block;
      block.unpackData(&stream);
      U8 out[256];
      BitStream write(out, sizeof(out));
      block.packData(&write);
      break;
   }
   case 4:
      parseVolume(data + 1, size - 1);
      break;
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
   NetConnection::clearPacketError();
   return 0;
}

// Fuzz target: the precipitation datablock and the precipitation update as a
// client receives them, then the drops fall. The first input byte picks the
// kind (even: a PrecipitationData body, registered and given to a client's
// precipitation; odd: an update read by a registered client object), the
// second the milliseconds between ticks, the third the number of ticks.
// Whatever the sizes, counts and fades, nothing may crash, hang or read
// outside its buffers: a zero box or a huge count is refused, a body cut
// short sets the stream's error flag and is dropped.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/fx/precipitation.h"
#include "platform/platformTimer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class FuzzPrecipitation : public Precipitation
{
public:
   FuzzPrecipitation()
   {
      mNetFlags |= IsGhost;
      mNumDrops = 64;
   }
};

void fall(Precipitation& rain, U32 stepMs, U32 steps)
{
   for (U32 i = 0; i < steps; ++i)
   {
      Platform::advanceTime(stepMs);
      rain.simulateTick(nullptr);
      rain.advanceDrops(Point3F(0, 0, 0), Point3F(0, 1, 0), 0.5f, Platform::getVirtualTime());
      rain.blendTick(0.5f);
   }
}

void runData(BitStream& stream, U32 stepMs, U32 steps)
{
   auto* data = new PrecipitationData;
   data->unpackData(&stream);
   if (stream.hasError() || !data->registerObject())
   {
      delete data;
      return;
   }
   auto* rain = new FuzzPrecipitation;
   rain->setDataBlock(data);
   if (rain->registerObject())
   {
      fall(*rain, stepMs, steps);
      rain->deleteObject();
   }
   else
      delete rain;
   data->deleteObject();
}

void runUpdate(BitStream& stream, U32 stepMs, U32 steps)
{
   auto* rain = new FuzzPrecipitation;
   if (!rain->registerObject())
   {
      delete rain;
      return;
   }
   NetConnection::clearPacketError();
   rain->unpackUpdate(nullptr, &stream);
   fall(*rain, stepMs, steps);
   rain->deleteObject();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 3)
      return 0;
   std::vector<U8> bytes(data + 3, data + size);
   const S32 length = S32(bytes.size());
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), length);
   const U32 stepMs = U32(data[1]) * 40u;
   const U32 steps = 1u + data[2] % 16u;
   if (data[0] % 2 == 0)
      runData(stream, stepMs, steps);
   else
      runUpdate(stream, stepMs, steps);
   return 0;
}

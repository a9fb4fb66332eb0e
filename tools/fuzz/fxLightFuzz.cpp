// Fuzz target: the animated light's datablock, the sun flare's, the volume
// light's and the decal projector's updates as a client receives them,
// then their animations run. The first input byte picks the kind by its
// remainder over 5 (0: an fxLightData body, registered and given to a
// light; 1: an fxSunLight update read by a ghost; 2: a VolumeLight update
// read by a ghost, which rebuilds its shafts; 3: an lxDecalProjector
// update read by a ghost, which replaces its decal; 4: an lxLightObjectData
// body, then a light object's update read by a ghost of that datablock,
// which submits its light for frames and lighting passes), the second and
// third the animation's steps in milliseconds. Whatever the numbers, times, key strings and
// subdivisions, nothing may crash, hang or read outside its buffers; a
// body cut short sets the stream's error flag and is dropped.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/fx/fxLight.h"
#include "game/fx/fxSunLight.h"
#include "game/fx/volumeLight.h"
#include "lighting/lxDecalProjector.h"
#include "lighting/lxLightObject.h"
#include "lighting/lightManager.h"
#include "platform/platformTimer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
U32 sFuzzTicks = 0;

class FuzzSunGhost : public fxSunLight
{
public:
   FuzzSunGhost() { mNetFlags |= IsGhost; }
};

class FuzzVolumeGhost : public VolumeLight
{
public:
   FuzzVolumeGhost() { mNetFlags |= IsGhost; }
};

void runVolume(BitStream& stream)
{
   FuzzVolumeGhost volume;
   NetConnection::clearPacketError();
   volume.unpackUpdate(nullptr, &stream);
   if (volume.getVertexCount() > 65536)
      abort();
}

class FuzzProjectorGhost : public lxDecalProjector
{
public:
   FuzzProjectorGhost() { mNetFlags |= IsGhost; }
};

void runProjector(BitStream& stream)
{
   FuzzProjectorGhost projector;
   NetConnection::clearPacketError();
   projector.unpackUpdate(nullptr, &stream);
}

void runLight(BitStream& stream, U32 stepMs, U32 steps)
{
   auto* data = new fxLightData;
   data->unpackData(&stream);
   if (stream.hasError() || !data->registerObject())
   {
      delete data;
      return;
   }
   fxLight light;
   if (light.setDataBlock(data))
   {
      LightManager manager;
      for (U32 i = 0; i < steps; ++i)
      {
         sFuzzTicks += stepMs;
         light.submitLights(&manager, false);
      }
   }
   data->deleteObject();
}

class FuzzLightObjectGhost : public lxLightObject
{
public:
   FuzzLightObjectGhost() { mNetFlags |= IsGhost; }
};

void runLightObject(BitStream& stream, U32 stepMs, U32 steps)
{
   auto* data = new lxLightObjectData;
   data->unpackData(&stream);
   if (stream.hasError() || !data->registerObject())
   {
      delete data;
      return;
   }
   {
      FuzzLightObjectGhost light;
      NetConnection::clearPacketError();
      if (light.setDataBlock(data))
      {
         light.unpackUpdate(nullptr, &stream);
         LightManager manager;
         for (U32 i = 0; i < steps; ++i)
         {
            sFuzzTicks += stepMs;
            light.submitLights(&manager, (i & 1) != 0);
            light.getGroupLight();
         }
      }
   }
   data->deleteObject();
}

void runSun(BitStream& stream, U32 stepMs, U32 steps)
{
   FuzzSunGhost sun;
   NetConnection::clearPacketError();
   sun.unpackUpdate(nullptr, &stream);
   for (U32 i = 0; i < steps; ++i)
   {
      sun.animateSun(F32(stepMs) / 1000.0f);
      sun.placeFlare(Point3F(0, 0, 0), 1000.0f);
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), Platform::setTickCountSource([] { return sFuzzTicks; }), true);
   (void)started;
   if (size < 3)
      return 0;
   std::vector<U8> bytes(data + 3, data + size);
   const S32 length = S32(bytes.size());
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), length);
   const U32 stepMs = U32(data[1]) * 40u;
   const U32 steps = 1u + data[2] % 16u;
   switch (data[0] % 5)
   {
   case 0:
      runLight(stream, stepMs, steps);
      break;
   case 1:
      runSun(stream, stepMs, steps);
      break;
   case 2:
      runVolume(stream);
      break;
   case 3:
      runProjector(stream);
      break;
   default:
      runLightObject(stream, stepMs, steps);
      break;
   }
   return 0;
}

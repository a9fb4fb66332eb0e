// libFuzzer target: the outdoor scene's updates from a host. The input is a
// list of records (an op byte, a length byte, that many bytes of bit
// stream); the op picks the reader: a sky's ghost update, a sun's, a water
// block's or a decal datablock's network form. Each record is read by a
// client-side object kept across records, as ghosting reads them, which is
// then used: the sky rebuilds its geometry, computes its fog bands and
// advances its fog storms and clouds; the water block plans its grid, casts
// rays and tests points under water; the decal datablock's values are read.
// Nothing may crash, read outside its buffers, loop without end or build a
// grid past its limits.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "sim/decalManager.h"
#include "sim/net/netConnection.h"
#include "terrain/sky.h"
#include "terrain/sun.h"
#include "terrain/waterBlock.h"

#include <cmath>
#include <memory>

namespace
{
volatile F32 gSink;

class FuzzSky : public Sky
{
public:
   FuzzSky() { mNetFlags |= IsGhost; }
};

class FuzzSun : public Sun
{
public:
   FuzzSun() { mNetFlags |= IsGhost; }
};

class FuzzWater : public WaterBlock
{
public:
   FuzzWater() { mNetFlags |= IsGhost; }
};

void useSky(FuzzSky& sky)
{
   sky.updateGeometry();
   F32 sum = 0.0f;
   for (F32 z : {-50.0f, 0.0f, 12.5f, 300.0f})
   {
      const Sky::Bans bans = sky.bansForCamera(z);
      sum += bans.low + bans.high + bans.lowAlpha + bans.capAlpha;
   }
   if (sky.isStormFogOn())
   {
      sky.updateFog();
      if (sky.getRealFog().show)
         sky.updateRealFog();
   }
   const PlaneF planes[4] = {PlaneF(0, 0, 1, 0), PlaneF(0, 0, 1, 0), PlaneF(0, 0, 1, 0), PlaneF(0, 0, 1, 0)};
   for (U32 i = 0; i < Sky::MaxCloudLayers; ++i)
      sum += F32(sky.getCloudLayer(i).render(Sim::getCurrentTime(), i, 3, planes));
   gSink = sum;
}

void useWater(FuzzWater& water)
{
   const WaterBlock::GridPlan& plan = water.getGridPlan();
   if (U64(plan.width) * plan.height > WaterBlock::MaxGridVertices || plan.width > WaterBlock::MaxGridWidth)
      abort(); // a host never gets a grid past the limits
   for (const auto& piece : plan.pieces)
      if (U64(piece.second) * plan.width > 65536)
         abort(); // every piece's indices fit 16 bits
   RayInfo info;
   F32 sum = water.castRay(Point3F(1, 2, 30), Point3F(-4, 8, -30), &info) ? info.t : 0.0f;
   sum += F32(water.isUnderwater(Point3F(0, 0, -1)));
   gSink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   FuzzSky sky;
   FuzzSun sun;
   FuzzWater water;
   DecalData decal;
   forEachRecord(data, size, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      std::vector<U8> copy(bytes, bytes + length);
      BitStream stream(copy.data(), S32(copy.size()));
      NetConnection::clearPacketError();
      switch (op % 4)
      {
      case 0:
         sky.unpackUpdate(nullptr, &stream);
         useSky(sky);
         break;
      case 1:
         sun.unpackUpdate(nullptr, &stream);
         gSink = sun.getLight().direction.x + sun.getSettings().DRLMax;
         break;
      case 2:
         water.unpackUpdate(nullptr, &stream);
         useWater(water);
         break;
      default:
         decal.unpackData(&stream);
         gSink = decal.sizeX + decal.sizeY + F32(decal.lifeSpan) + F32(decal.selfIlluminated);
         break;
      }
   });
   NetConnection::clearPacketError();
   return 0;
}

// Fuzz target: the foliage and shape replicators' updates as a client
// receives them, then a client replication over flat ground. The first
// input byte picks the kind (even: foliage, odd: shapes); the rest is the
// update. Whatever the counts, radii, resolutions and fade bounds, nothing
// may crash, hang or read outside its buffers; an update cut short sets the
// stream's error flag and is dropped. Placements of more than 20,000 ray
// casts are not run (a host may ask for them; they end, only slowly).
#include "core/bitStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "game/fx/fxFoliageReplicator.h"
#include "game/fx/fxShapeReplicator.h"
#include "game/fx/replicatorPlacement.h"
#include "sim/container.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
template <class Base> class FuzzGhost : public Base
{
public:
   FuzzGhost() { this->mNetFlags |= NetObject::IsGhost; }
};

// Terrain at height 0 on the client side.
class FuzzGround : public SceneObject
{
public:
   FuzzGround()
   {
      mTypeMask = TerrainObjectType;
      mNetFlags |= IsGhost;
      mObjBox = Box3F(Point3F(-1e6f, -1e6f, -1), Point3F(1e6f, 1e6f, 0));
      setTransform(MatrixF());
      addToScene();
   }
   ~FuzzGround() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      if (start.z * end.z > 0.0f || start.z == end.z)
         return false;
      info->t = start.z / (start.z - end.z);
      info->object = this;
      info->normal.set(0, 0, 1);
      return true;
   }
};

bool affordable(S32 count, S32 retries)
{
   return S64(count) * Replication::attemptsFor(retries) <= 20000;
}

template <class Replicator, class Fields> void run(BitStream& stream, S32 Fields::*count, S32 Fields::*retries)
{
   auto* ghost = new FuzzGhost<Replicator>;
   NetConnection::clearPacketError();
   ghost->unpackUpdate(nullptr, &stream);
   if (stream.hasError() || !ghost->registerObject())
   {
      delete ghost;
      return;
   }
   if (affordable(ghost->mFields.*count, ghost->mFields.*retries))
      ghost->replicateClient();
   ghost->deleteObject();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), ResManager::create(), true);
   (void)started;
   if (size < 1)
      return 0;
   FuzzGround ground;
   std::vector<U8> bytes(data + 1, data + size);
   const S32 length = S32(bytes.size());
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), length);
   if (data[0] % 2 == 0)
      run<fxFoliageReplicator>(stream, &fxFoliageReplicator::Fields::foliageCount,
                               &fxFoliageReplicator::Fields::foliageRetries);
   else
      run<fxShapeReplicator>(stream, &fxShapeReplicator::Fields::shapeCount,
                             &fxShapeReplicator::Fields::shapeRetries);
   return 0;
}

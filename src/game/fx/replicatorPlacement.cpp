// The seeded ground search of the replicators.
#include "game/fx/replicatorPlacement.h"

#include "math/mQuat.h"
#include "sim/container.h"

#include <cmath>

namespace Replication
{
namespace
{
// Finds a random spot on the ground around an origin by casting vertical rays, and turns such a
// spot into a copy's transform. findSpot draws a point, acceptHit judges what the ray struck, and
// the first hit that also meets the slope limit fills the Spot that copyTransform reads. The
// random generator is the state carried from call to call, so an added or dropped draw shifts the
// results of those after it.
constexpr F32 Pi = 3.14159265f;
constexpr U32 GroundUnderWaterMask = StaticObjectType | TerrainObjectType | InteriorObjectType;

// Whether the surface a ray hit may carry a replication (the water case
// may move the hit to the ground below).
bool acceptHit(Container& container, const Point3F& top, const Point3F& bottom,
               const Surfaces& surfaces, RayInfo* hit)
{
   const U32 type = hit->object ? hit->object->getType() : 0;
   if (((type & TerrainObjectType) && !surfaces.allowOnTerrain) ||
       ((type & InteriorObjectType) && !surfaces.allowOnInteriors) ||
       ((type & StaticTSObjectType) && !surfaces.allowOnStatics) ||
       ((type & WaterObjectType) && !surfaces.allowOnWater))
      return false;
   // The second cast overwrites hit with the ground below, so findSpot then tests the slope of
   // that ground and not of the water.
   if ((type & WaterObjectType) && !surfaces.allowWaterSurface)
      return container.castRay(top, bottom, GroundUnderWaterMask, hit);
   return true;
}
} // namespace

bool findSpot(MRandomLCG& random, Container& container, const Area& area,
              const Surfaces& surfaces, S32 retries, U32 rayMask, Spot* spot)
{
   // The smallest upward part a normal may have: a slope of 30 gives sin(60 degrees) = 0.866, and
   // 90 gives 0, which still refuses surfaces that face down.
   const F32 minUp = std::sin(F32(90 - surfaces.allowedTerrainSlope) * Pi / 180.0f);
   const F32 innerX = F32(U32(area.innerRadiusX)), innerY = F32(U32(area.innerRadiusY));
   const F32 outerX = F32(U32(area.outerRadiusX)), outerY = F32(U32(area.outerRadiusY));
   for (S32 attempt = attemptsFor(retries); attempt > 0; --attempt)
   {
      // The three draws come before any test, so a failed attempt uses up as many as a successful
      // one.
      const F32 rx = innerX + random.nextUnit() * (outerX - innerX);
      const F32 ry = innerY + random.nextUnit() * (outerY - innerY);
      const F32 angle = random.nextUnit() * 2.0f * Pi;
      const F32 x = area.origin.x + std::cos(angle) * rx, y = area.origin.y + std::sin(angle) * ry;
      const Point3F top(x, y, 2000.0f), bottom(x, y, -2000.0f);
      RayInfo hit;
      if (!container.castRay(top, bottom, rayMask, &hit) ||
          !acceptHit(container, top, bottom, surfaces, &hit) || hit.normal.z < minUp)
         continue;
      // hit.t is the fraction of the ray travelled: 0.45 gives a height of 2000 - 4000 x 0.45 =
      // 200.
      spot->point = top + (bottom - top) * hit.t;
      spot->normal = hit.normal;
      return true;
   }
   return false;
}

Point3F drawBetween(MRandomLCG& random, const Point3F& low, const Point3F& high)
{
   Point3F value;
   // Separate statements fix the order of the draws; as arguments of one constructor call they
   // could run in any order.
   value.z = low.z + (high.z - low.z) * random.nextUnit();
   value.y = low.y + (high.y - low.y) * random.nextUnit();
   value.x = low.x + (high.x - low.x) * random.nextUnit();
   return value;
}

MatrixF copyTransform(MRandomLCG& random, const Spot& spot, S32 offsetZ, bool alignToTerrain,
                      const Point3F& alignment, const Point3F& rotateMin, const Point3F& rotateMax)
{
   EulerF rotation;
   // The aligned case draws nothing, so sides sharing a seed must agree on alignToTerrain to stay
   // in step.
   if (alignToTerrain)
      rotation.set(spot.normal.x * alignment.x, spot.normal.y * alignment.y,
                   spot.normal.z * alignment.z);
   else
   {
      const Point3F degrees = drawBetween(random, rotateMin, rotateMax);
      rotation.set(degrees.x * Pi / 180.0f, degrees.y * Pi / 180.0f, degrees.z * Pi / 180.0f);
   }
   MatrixF transform;
   QuatF(rotation).toMatrix(transform);
   Point3F position = spot.point;
   position.z += F32(offsetZ) * 0.01f;
   transform.setPosition(position);
   return transform;
}
} // namespace Replication

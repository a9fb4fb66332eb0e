// The seeded ground search the foliage, shape and tree replicators share.
// Every side that replicates draws from one MRandomLCG seeded the same way,
// so that the draws below must keep their order: per attempt the X radius,
// the Y radius, then the angle; copies then draw rotation (z, y, x) and
// scale (z, y, x).
//
// A spot is a point on the ellipse band between the inner and outer radii
// (used as unsigned numbers: a negative radius counts as 2^32 plus its
// value) around the origin, found by a ray from height 2000 down to -2000
// through the side's container; the hit object's kind must be allowed and
// the surface no steeper than the allowed slope. Water without
// AllowWaterSurface gives the ground under it, or nothing.
//
// Main thread only.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mRandom.h"
#include "console/simObjects/simSet.h"
#include "sim/sceneObject.h"

#include <vector>

class Container;

namespace Replication
{
// The attempts a count of retries gives: at least one, so that no billboard
// or copy is left without a try, and at most MaxAttempts, so that a count
// from a mission or a host cannot hold the main loop in ray casts.
constexpr S32 MaxAttempts = 1000;
inline S32 attemptsFor(S32 retries)
{
   return retries < 1 ? 1 : (retries > MaxAttempts ? MaxAttempts : retries);
}

struct Surfaces
{
   bool allowOnTerrain = true, allowOnInteriors = true, allowOnStatics = true;
   bool allowOnWater = false, allowWaterSurface = false;
   S32 allowedTerrainSlope = 90;

   bool allOff() const { return !allowOnTerrain && !allowOnInteriors && !allowOnStatics && !allowOnWater; }
};

struct Area
{
   Point3F origin;
   S32 innerRadiusX = 0, innerRadiusY = 0, outerRadiusX = 0, outerRadiusY = 0;
};

struct Spot
{
   Point3F point;
   Point3F normal;
};

// The surfaces and area of a replicator's fields (both replicators name
// them alike).
template <class Fields> Surfaces surfacesOf(const Fields& f)
{
   Surfaces surfaces;
   surfaces.allowOnTerrain = f.allowOnTerrain;
   surfaces.allowOnInteriors = f.allowOnInteriors;
   surfaces.allowOnStatics = f.allowOnStatics;
   surfaces.allowOnWater = f.allowOnWater;
   surfaces.allowWaterSurface = f.allowWaterSurface;
   surfaces.allowedTerrainSlope = f.allowedTerrainSlope;
   return surfaces;
}
template <class Fields> Area areaOf(const Fields& f, const Point3F& origin)
{
   Area area;
   area.origin = origin;
   area.innerRadiusX = f.innerRadiusX;
   area.innerRadiusY = f.innerRadiusY;
   area.outerRadiusX = f.outerRadiusX;
   area.outerRadiusY = f.outerRadiusY;
   return area;
}

// The ray masks: the shapes' kinds, and the foliage's (streamed terrain too).
constexpr U32 ShapeRayMask = StaticObjectType | TerrainObjectType | InteriorObjectType | WaterObjectType;
constexpr U32 FoliageRayMask = ShapeRayMask | AtlasObjectType;

// Up to attemptsFor(retries) attempts; false when none found a spot.
bool findSpot(MRandomLCG& random, Container& container, const Area& area,
              const Surfaces& surfaces, S32 retries, U32 rayMask, Spot* spot);

// low + (high - low) x draw per axis, drawn z first, then y, then x.
Point3F drawBetween(MRandomLCG& random, const Point3F& low, const Point3F& high);

// A copy's transform at spot raised by offsetZ / 100: rotated by the
// surface normal times alignment, or by three drawn angles (degrees).
MatrixF copyTransform(MRandomLCG& random, const Spot& spot, S32 offsetZ, bool alignToTerrain,
                      const Point3F& alignment, const Point3F& rotateMin, const Point3F& rotateMax);
// The client objects of class T in set, depth first through inner sets,
// held by safe pointers: a replication's scripts may change the set or
// delete any of them.
template <class T> std::vector<SimObjectPtr<T>> clientMembers(SimSet* set)
{
   std::vector<SimObjectPtr<T>> found;
   const auto collect = [&found](auto& self, SimSet* from, U32 depth) -> void {
      for (SimObject* member : *from)
         if (auto* object = dynamic_cast<T*>(member); object && object->isGhost())
            found.emplace_back(object);
         else if (auto* inner = dynamic_cast<SimSet*>(member); inner && depth < 32)
            self(self, inner, depth + 1);
   };
   if (set)
      collect(collect, set, 0);
   return found;
}
} // namespace Replication

// libFuzzer target: interior files (".dif") through the ".dif" create
// function. An accepted file is walked as its users will walk it: every
// index of every level (BSP children, solid leaves, zones, portals and their
// fans, surfaces and their windings, hulls with their corners, surfaces,
// emit strings and poly-list strings, coordinate bins) is followed into the
// table it names, so that a check the reader missed shows as an
// out-of-range access. Point zones and ray casts run through its box.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"
#include "sim/container.h"

#include <memory>
#include <vector>

namespace
{
// Volatile, so the store at the end of a run has to happen and the table reads that feed the sum
// cannot be optimised away. The value itself is not checked, so a NaN or infinity from file data
// does no harm.
volatile F32 gSink;

// Follows two hops, winding entry to point index to point. The caller's start and count come
// straight from the file's records; a count of 0 reads nothing and gives 0.
F32 windingSum(const Interior& level, U32 start, U32 count)
{
   F32 sum = 0;
   for (U32 i = 0; i < count; ++i)
      sum += level.mPoints[level.mWindings[start + i]].x;
   return sum;
}

F32 walkBsp(const Interior& level)
{
   F32 sum = 0;
   // Goes through the node table in order instead of descending from the root, so nodes that refer
   // to each other in a loop cannot keep it running, and unreachable nodes are visited too.
   for (const Interior::BSPNode& node : level.mBSPNodes)
   {
      sum += level.mPlanes[node.planeIndex & Interior::PlaneIndexMask].d;
      for (U16 child : {node.frontIndex, node.backIndex})
      {
         // The order of the tests matters: without LeafFlag the child is a plain node index, with
         // it SolidLeafFlag picks the solid leaf table, and otherwise the masked bits are a zone
         // number. NoZone is skipped because it stands for no entry in mZones.
         if (!(child & Interior::LeafFlag))
            sum += level.mBSPNodes[child].terminalZone;
         else if (child & Interior::SolidLeafFlag)
         {
            const Interior::BSPSolidLeaf& leaf = level.mBSPSolidLeaves[child & Interior::LeafIndexMask];
            for (U32 i = 0; i < leaf.surfaceCount; ++i)
               sum += level.mSolidLeafSurfaces[leaf.surfaceIndex + i];
         }
         else if ((child & Interior::LeafIndexMask) != Interior::NoZone)
            sum += level.mZones[child & Interior::LeafIndexMask].planeCount;
      }
   }
   return sum;
}

F32 walkZones(const Interior& level)
{
   F32 sum = 0;
   for (const Interior::Zone& zone : level.mZones)
   {
      for (U32 i = 0; i < zone.planeCount; ++i)
         sum += level.mPlanes[level.mZonePlanes[zone.planeStart + i]].d;
      for (U32 i = 0; i < zone.portalCount; ++i)
      {
         const Interior::Portal& portal = level.mPortals[level.mZonePortalList[zone.portalStart + i]];
         sum += level.mZones[portal.zoneFront].flags + level.mZones[portal.zoneBack].flags;
         for (U32 f = 0; f < portal.triFanCount; ++f)
         {
            const Interior::TriFan& fan = level.mWindingIndices[portal.triFanStart + f];
            sum += windingSum(level, fan.windingStart, fan.windingCount);
         }
      }
   }
   // Walked by index because mSurfaceZone and mNormalLMapIndices run parallel to mSurfaces and are
   // read with the same i.
   for (U32 i = 0; i < level.mSurfaces.size(); ++i)
   {
      const Interior::Surface& s = level.mSurfaces[i];
      sum += windingSum(level, s.windingStart, s.windingCount) + level.mSurfaceZone[i] +
             level.mTexGenEQs[s.texGenIndex].planeX.x + level.mLightmaps[level.mNormalLMapIndices[i]]->getWidth();
   }
   return sum;
}

F32 walkHulls(const Interior& level)
{
   const Interior::CollisionSet& set = level.mCollision;
   F32 sum = 0;
   for (const Interior::ConvexHull& hull : set.convexHulls)
   {
      for (U32 i = 0; i < hull.hullCount; ++i)
      {
         sum += level.mPoints[set.hullIndices[hull.hullStart + i]].z;
         // An emit string starts with its corner count, followed by corner numbers relative to
         // hullStart. With hullStart 10, the string 3, 0, 2, 5 reads hullIndices at 10, 12 and 15.
         const U32 at = set.hullEmitStringIndices[hull.hullStart + i];
         const U32 corners = set.convexHullEmitStrings[at];
         for (U32 c = 0; c < corners; ++c)
            sum += level.mPoints[set.hullIndices[hull.hullStart + set.convexHullEmitStrings[at + 1 + c]]].y;
      }
      for (U32 i = 0; i < hull.surfaceCount; ++i)
      {
         // The flag must be tested first: a flagged entry is masked and indexes mNullSurfaces,
         // while an unflagged one indexes mSurfaces as it stands.
         const U32 entry = set.hullSurfaceIndices[hull.surfaceStart + i];
         sum += (entry & Interior::NullSurfaceFlag)
                    ? level.mNullSurfaces[entry & Interior::NullSurfaceMask].windingCount
                    : level.mSurfaces[entry].windingCount;
      }
      // The first value of the string is the number of planes to read from polyListPlanes.
      const U32 planes = set.polyListStrings[hull.polyListStringStart];
      for (U32 i = 0; i < planes; ++i)
         sum += level.mPlanes[set.polyListPlanes[hull.polyListPlaneStart + i] & Interior::PlaneIndexMask].d;
   }
   for (const Interior::CoordBin& bin : level.mCoordBins)
      for (U32 i = 0; i < bin.binCount; ++i)
         sum += set.convexHulls[level.mCoordBinIndices[bin.binStart + i]].minX;
   return sum;
}
// Zones of the box's corners and middle, and rays between opposite corners.
F32 walkQueries(const Interior& level)
{
   const Box3F& box = level.mBoundingBox;
   F32 sum = F32(level.getZoneForPoint(box.getCenter()));
   for (U32 corner = 0; corner < 8; ++corner)
   {
      const Point3F a((corner & 1) ? box.maxExtents.x : box.minExtents.x,
                      (corner & 2) ? box.maxExtents.y : box.minExtents.y,
                      (corner & 4) ? box.maxExtents.z : box.minExtents.z);
      // Mirrors a through the box's centre. Corner 5 (binary 101) has max x, min y, max z, so b
      // gets min x, max y, min z.
      const Point3F b = box.minExtents + box.maxExtents - a;
      sum += F32(level.getZoneForPoint(a));
      // Read only when castRay reports a hit.
      RayInfo info;
      if (level.castRay(a, b, &info))
         sum += info.t + F32(info.face);
   }
   return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   // The comma expression runs its setup in order, once per process, on the first input.
   static bool started = (StringTable::create(), Con::init(), quietConsole(),
                          Con::setVariable("$Con::logBufferEnabled", "0"), true);
   (void)started;
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   // Owns the resource until return; res only borrows it. A null result stays null through the
   // cast and ends the run below.
   std::unique_ptr<ResourceInstance> made(createInteriorResource(stream));
   auto* res = static_cast<InteriorResource*>(made.get());
   if (!res)
      return 0;
   F32 sum = 0;
   for (U32 i = 0; i < res->getNumDetailLevels(); ++i)
   {
      const Interior& level = *res->getDetailLevel(i);
      sum += walkBsp(level) + walkZones(level) + walkHulls(level) + walkQueries(level);
   }
   gSink = sum;
   return 0;
}

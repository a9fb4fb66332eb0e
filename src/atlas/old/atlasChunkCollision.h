// Collision against the resident leaf chunks of a first-generation chunk
// file. A ray descends two height quadtrees: AtlasResourceTracer over the
// leaf chunks (heights from the chunk boxes), then, in each leaf chunk it
// reaches, AtlasGeomTracer over the chunk's collision nodes, ending in
// segment-triangle tests of the cells' triangle lists. A leaf chunk that is
// not resident never blocks a ray.
//
// Script switches: "$AtlasInstance::collideChunkBoxes" makes rays stop at
// the leaf chunk boxes, "$AtlasInstance::collideGeomBoxes" at the collision
// cell boxes.
#pragma once

#include "atlas/resource/atlasCollision.h"
#include "terrain/quadTreeTracer.h"

#include <vector>

class AtlasResource;
class AtlasResourceEntry;
class AtlasResourceInfo;

// Over the leaf chunks: the terrain's unit square, z in world units.
class AtlasResourceTracer : public QuadTreeTracer
{
public:
   explicit AtlasResourceTracer(AtlasResource* resource);

   // Reads the script switches once per cast.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info);

protected:
   F32 getSquareMin(U32 level, const Point2I& position) const override;
   F32 getSquareMax(U32 level, const Point2I& position) const override;
   bool castLeafRay(const Point2I& position, const Point3F& start, const Point3F& end, F32 tStart,
                    F32 tEnd, RayInfo* info) override;

private:
   struct Range
   {
      F32 low, high;
   };

   Range gatherRange(const AtlasResourceEntry* entry);
   U32 labelOf(U32 level, const Point2I& position) const;

   AtlasResource* mResource;
   std::vector<Range> mRange; // by label: the heights of the chunk and all below it
   bool mChunkBoxes = false, mGeomBoxes = false;
};

// Over one leaf chunk's collision cells: the chunk's unit square, z in world
// units.
class AtlasGeomTracer : public QuadTreeTracer
{
public:
   AtlasGeomTracer(AtlasResource* resource, AtlasResourceInfo* info, bool boxes);

   // False at once for a chunk without collision data.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info);

protected:
   F32 getSquareMin(U32 level, const Point2I& position) const override;
   F32 getSquareMax(U32 level, const Point2I& position) const override;
   bool castLeafRay(const Point2I& position, const Point3F& start, const Point3F& end, F32 tStart,
                    F32 tEnd, RayInfo* info) override;

private:
   AtlasResourceInfo* mInfo;
   AtlasResource* mResource;
   F32 mChunkWidth, mChunkHeight; // object-space extent of the chunk
   Point3F mStart, mDirection;
   bool mBoxes; // "$AtlasInstance::collideGeomBoxes"
};

// One triangle of a leaf chunk's collision list, extruded downwards into a
// tetrahedron (the second-generation terrain convex's shape and queries),
// kept on its chunk's convex ring.
class AtlasChunkConvex : public AtlasConvex
{
public:
   static constexpr U32 Type = 6;

   AtlasChunkConvex() { mConvexType = Type; }

   AtlasResourceInfo* mInfo = nullptr; // the chunk that owns it
};

#include "atlas/old/atlasChunkCollision.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "console/console.h"
#include "sim/container.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// --- over the leaf chunks ---------------------------------------------------------------------

AtlasResourceTracer::AtlasResourceTracer(AtlasResource* resource)
    : QuadTreeTracer(U32(resource->mTreeDepth)), mResource(resource),
      mRange(resource->mChunkCount)
{
   if (AtlasResourceEntry* root = resource->getRoot())
      gatherRange(root);
}

// A coarser chunk's mesh holds fewer samples than its children's, so its
// own box may miss heights of the leaves below it; a square of the trace
// spans the heights of all its leaf chunks.
AtlasResourceTracer::Range AtlasResourceTracer::gatherRange(const AtlasResourceEntry* entry)
{
   Range range{entry->mBox.minExtents.z, entry->mBox.maxExtents.z};
   for (const AtlasResourceEntry* child : entry->mChildren)
      if (child)
      {
         const Range below = gatherRange(child);
         range.low = std::min(range.low, below.low);
         range.high = std::max(range.high, below.high);
      }
   mRange[entry->mLabel] = range;
   return range;
}

bool AtlasResourceTracer::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   mChunkBoxes = Con::getBoolVariable("$AtlasInstance::collideChunkBoxes");
   mGeomBoxes = Con::getBoolVariable("$AtlasInstance::collideGeomBoxes");
   return QuadTreeTracer::castRay(start, end, info);
}

U32 AtlasResourceTracer::labelOf(U32 level, const Point2I& position) const
{
   const S32 a = mResource->mTreeDepth - 1 - S32(level);
   return AtlasTOC::nodeIndex(a, position.y >> level, position.x >> level);
}

F32 AtlasResourceTracer::getSquareMin(U32 level, const Point2I& position) const
{
   return mRange[labelOf(level, position)].low;
}

F32 AtlasResourceTracer::getSquareMax(U32 level, const Point2I& position) const
{
   return mRange[labelOf(level, position)].high;
}

bool AtlasResourceTracer::castLeafRay(const Point2I& position, const Point3F& start,
                                      const Point3F& end, F32, F32, RayInfo* info)
{
   AtlasResourceEntry* entry = mResource->getLeaf(position.x, position.y);
   const F32 n = std::ldexp(1.0f, mResource->mTreeDepth - 1);
   if (mChunkBoxes)
   {
      const Box3F box(F32(position.x) / n, F32(position.y) / n, entry->mBox.minExtents.z,
                      F32(position.x + 1) / n, F32(position.y + 1) / n, entry->mBox.maxExtents.z);
      F32 t;
      Point3F normal;
      if (!box.collideLine(start, end, t, normal))
         return false;
      info->t = t;
      info->normal = normal;
      info->object = nullptr;
      return true;
   }
   AtlasResourceInfo* geometry = entry->getGeometry();
   if (!geometry)
      return false; // not resident: the ray passes
   // Into the chunk's unit square: the leaf's square (its box without the
   // box's culling margin), as the box queries place the chunk.
   const F32 x0 = F32(position.x) / n, y0 = F32(position.y) / n;
   auto toChunk = [&](const Point3F& p) { return Point3F((p.x - x0) * n, (p.y - y0) * n, p.z); };
   AtlasGeomTracer tracer(mResource, geometry, mGeomBoxes);
   return tracer.castRay(toChunk(start), toChunk(end), info);
}

// --- inside one leaf chunk --------------------------------------------------------------------

AtlasGeomTracer::AtlasGeomTracer(AtlasResource* resource, AtlasResourceInfo* info, bool boxes)
    : QuadTreeTracer(U32(resource->mCollisionDepth)), mInfo(info),
      mResource(resource), mChunkWidth(resource->mLeafChunkSize),
      mChunkHeight(resource->mLeafChunkSize), mBoxes(boxes)
{
}

bool AtlasGeomTracer::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (!mInfo->hasCollision())
      return false;
   mStart = start;
   mDirection = end - start;
   return QuadTreeTracer::castRay(start, end, info);
}

F32 AtlasGeomTracer::getSquareMin(U32 level, const Point2I& position) const
{
   const S32 a = mResource->mCollisionDepth - 1 - S32(level);
   return F32(mInfo->getNode(a, position.x >> level, position.y >> level).minHeight) *
          mResource->mVerticalScale;
}

F32 AtlasGeomTracer::getSquareMax(U32 level, const Point2I& position) const
{
   const S32 a = mResource->mCollisionDepth - 1 - S32(level);
   return F32(mInfo->getNode(a, position.x >> level, position.y >> level).maxHeight) *
          mResource->mVerticalScale;
}

bool AtlasGeomTracer::castLeafRay(const Point2I& position, const Point3F& start,
                                  const Point3F& end, F32 tStart, F32 tEnd, RayInfo* info)
{
   const F32 grid = F32(mResource->mCollisionGridSize);
   if (mBoxes)
   {
      const Box3F box(F32(position.x) / grid, F32(position.y) / grid,
                      getSquareMin(0, position), F32(position.x + 1) / grid,
                      F32(position.y + 1) / grid, getSquareMax(0, position));
      F32 t;
      Point3F normal;
      if (!box.collideLine(start, end, t, normal) || t < tStart || t > tEnd)
         return false;
      info->t = t;
      info->normal = normal;
      info->object = nullptr;
      return true;
   }
   // Only hits within this cell's stretch of the ray count: a triangle that
   // reaches into a later cell may be hit there behind a nearer triangle of
   // that cell, which the later cell's own test finds first.
   constexpr F32 slack = 1e-5f;
   F32 best = FLT_MAX;
   Point3F hit[3];
   const std::vector<U16>& list = mInfo->mColList;
   for (U32 at = mInfo->getCellStart(position.x, position.y); list[at] != AtlasResourceInfo::ListEnd;
        ++at)
   {
      Point3F corner[3];
      mInfo->getTriangle(list[at], corner);
      F32 t;
      Point2F weights;
      if (!castRayTriangle(mStart, mDirection, corner[0], corner[1], corner[2], t, weights))
         continue;
      if (t < best && t >= tStart - slack && t <= tEnd + slack)
      {
         best = t;
         for (U32 k = 0; k < 3; ++k)
            hit[k] = corner[k];
      }
   }
   if (best == FLT_MAX)
      return false;
   // The corners span 0..1 across the chunk: scaled by the chunk's edge
   // they are the triangle as the terrain object places it.
   const Point3F scale(mChunkWidth, mChunkHeight, 1.0f);
   for (Point3F& p : hit)
      p.set(p.x * scale.x, p.y * scale.y, p.z);
   Point3F normal = mCross(hit[1] - hit[0], hit[2] - hit[0]);
   normal.normalize();
   info->t = best;
   info->normal = normal;
   info->object = getCurrentAtlasInstance();
   return true;
}

// The container's ray casts. A cast tests the overflow bin's objects, then
// walks the bins the segment crosses:
//   - a segment within one bin column (x extent below 1024): that column's
//     bins from the lowest y bin to the highest;
//   - else one within one bin row: that row's bins;
//   - else slab by slab along x, each slab ending at a multiple of 64: the
//     slab's bin column, the bins between the segment's y at its ends.
// An object is tested once per cast (the sequence key), after its world box
// passed the segment test, by its own castRay in unscaled object space.
// The box test reads the reference's box first, so the objects a ray passes
// by are never touched; one that passes is tested on its world box.
//
// The slab walk runs in double precision over whole slabs, so a segment far
// from the origin still advances; one longer than MaxRaySlabs slabs visits
// every bin once instead, which finds the same objects.
#include "sim/container.h"

#include "math/mMathFn.h"
#include "math/mPlane.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr F32 NoHit = 2.0f;
constexpr F64 MaxRaySlabs = 64.0;

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The world normal of a hit: the plane (normal, 0) carried by the object's
// scaled transform.
void normalToWorld(RayInfo& hit)
{
   PlaneF plane(hit.normal.x, hit.normal.y, hit.normal.z, 0.0f);
   mTransformPlane(hit.object->getTransform(), hit.object->getScale(), plane, plane);
   hit.normal = plane.getNormal();
}

// start and end in the object's unscaled object space.
void toObjectSpace(const SceneObject* object, const Point3F& start, const Point3F& end,
                   Point3F& objStart, Point3F& objEnd)
{
   const Point3F& scale = object->getScale();
   object->getWorldTransform().mulPoint(start, objStart);
   object->getWorldTransform().mulPoint(end, objEnd);
   objStart.set(objStart.x / scale.x, objStart.y / scale.y, objStart.z / scale.z);
   objEnd.set(objEnd.x / scale.x, objEnd.y / scale.y, objEnd.z / scale.z);
}

} // namespace

// The state of one cast while it walks the bins.
struct Container::RayWalk
{
   // The segment against world boxes, with its reciprocal direction taken
   // once. A box that the segment only grazes may pass (the object's own cast
   // decides), one it clearly misses does not.
   class SegmentFilter
   {
   public:
      SegmentFilter(const Point3F& start, const Point3F& end) : mStart(start), mEnd(end)
      {
         for (U32 axis = 0; axis < 3; ++axis)
            mInverse[axis] = 1.0f / (end[axis] - start[axis]);
      }
      bool mayHit(const Box3F& box) const
      {
         F32 first = 0.0f, last = 1.0f;
         for (U32 axis = 0; axis < 3; ++axis)
         {
            const F32 s = mStart[axis], e = mEnd[axis];
            const F32 min = box.minExtents[axis], max = box.maxExtents[axis];
            const bool rising = s < e;
            if (rising ? (max < s || e < min) : (max < e || s < min))
               return false;
            // Only a moving coordinate reaches these (mInverse is finite).
            if (rising ? s < min : max < s)
               first = std::max(first, ((rising ? min : max) - s) * mInverse[axis]);
            if (rising ? max < e : e < min)
               last = std::min(last, ((rising ? max : min) - s) * mInverse[axis]);
         }
         return last >= first - kGraze;
      }

   private:
      static constexpr F32 kGraze = 1e-4f;
      Point3F mStart;
      Point3F mEnd;
      F32 mInverse[3];
   };

   Point3F start;
   Point3F end;
   SegmentFilter filter;
   U32 mask;
   bool swapPlayerBoxes;
   RayInfo* nearest;      // castRay: the nearest hit so far
   Vector<RayInfo>* hits; // castRayAll: every hit
   F32 currentT;
   U32 key;
   U32 binVisits;

   // The reference's box, then its object's world box, against the segment.
   bool mayHit(const BinRef* ref) const
   {
      return filter.mayHit(ref->box) && filter.mayHit(ref->object->mWorldBox);
   }
   // False when the cast has visited the object already; marks it visited.
   bool claim(SceneObject* object)
   {
      if (object->mContainerSeqKey == key)
         return false;
      object->mContainerSeqKey = key;
      return true;
   }
   void test(SceneObject* object);
};

void Container::RayWalk::test(SceneObject* object)
{
   if (!(object->getType() & mask) || object->mCollisionCount)
      return;
   const bool swap = swapPlayerBoxes && (object->getType() & PlayerObjectType);
   if (swap)
      object->swapRayCastBox();
   Point3F objStart, objEnd;
   toObjectSpace(object, start, end, objStart, objEnd);
   RayInfo local;
   const bool hit = object->castRay(objStart, objEnd, &local);
   if (swap)
      object->swapRayCastBox();
   if (!hit || (!hits && !(local.t < currentT)))
      return;
   if (!local.object)
      local.object = object;
   local.point = start + (end - start) * local.t;
   if (hits)
      hits->push_back(local);
   else
   {
      *nearest = local;
      currentT = local.t;
   }
}

void Container::walkBin(RayWalk& walk, U32 bin)
{
   ++walk.binVisits;
   for (const BinRef* ref = mBins[bin].nextInBin; ref; ref = ref->nextInBin)
      if (walk.mayHit(ref) && walk.claim(ref->object))
         walk.test(ref->object);
}

// A vertical segment lies in one bin: of that bin, only the references in
// its point's cell and the wide ones can hold the point (container.h), and
// they are taken in the bin's order.
void Container::walkVerticalRay(RayWalk& walk)
{
   const U32 x = getCell(walk.start.x), y = getCell(walk.start.y);
   const U32 bin = (y / CellsPerBin) * BinsPerAxis + x / CellsPerBin;
   ++walk.binVisits;
   mRayRefs.clear();
   for (BinRef* ref = mWide[bin]; ref; ref = ref->nextWide)
      mRayRefs.push_back(ref);
   if (mCells)
      for (const CellNode* node = mCells[y * CellsPerAxis + x]; node; node = node->next)
         mRayRefs.push_back(node->ref);
   std::sort(mRayRefs.begin(), mRayRefs.end(), [](const BinRef* a, const BinRef* b) { return a->stamp > b->stamp; });
   for (const BinRef* ref : mRayRefs)
      if (walk.mayHit(ref) && walk.claim(ref->object))
         walk.test(ref->object);
}

// A segment that is not finite meets nothing.
void Container::walkRay(RayWalk& walk)
{
   if (!isFinite(walk.start) || !isFinite(walk.end))
      return;
   for (const BinRef* ref = mOverflow.nextInBin; ref; ref = ref->nextInBin)
      if (walk.claim(ref->object))
         walk.test(ref->object);
   if (walk.start.x == walk.end.x && walk.start.y == walk.end.y)
      return walkVerticalRay(walk);

   // The segment with x increasing.
   const bool flip = walk.start.x > walk.end.x;
   const Point3F& from = flip ? walk.end : walk.start;
   const Point3F& to = flip ? walk.start : walk.end;
   const F32 yMin = std::min(from.y, to.y), yMax = std::max(from.y, to.y);
   U32 xFirst, xLast, yFirst, yLast;
   getBinRange(from.x, to.x, xFirst, xLast);
   getBinRange(yMin, yMax, yFirst, yLast);

   if (to.x - from.x < WrapSize && xFirst == xLast)
   {
      for (U32 y = yFirst; y <= yLast; ++y)
         walkBin(walk, (y % BinsPerAxis) * BinsPerAxis + xFirst % BinsPerAxis);
      return;
   }
   if (yMax - yMin < WrapSize && yFirst == yLast)
   {
      for (U32 x = xFirst; x <= xLast; ++x)
         walkBin(walk, (yFirst % BinsPerAxis) * BinsPerAxis + x % BinsPerAxis);
      return;
   }

   const F64 x0 = from.x, x1 = to.x, y0 = from.y;
   const F64 slope = (F64(to.y) - y0) / (x1 - x0);
   const F64 firstSlab = std::floor(x0 / BinSize);
   const F64 slabCount = std::floor(x1 / BinSize) - firstSlab + 1.0;
   if (slabCount > MaxRaySlabs)
   {
      for (U32 bin = 0; bin < BinCount; ++bin)
         walkBin(walk, bin);
      return;
   }
   // A slab [64 k, 64 (k + 1)) lies in one bin column; its end belongs to
   // the next slab, which starts there.
   for (F64 slab = 0.0; slab < slabCount; slab += 1.0)
   {
      const F64 column = firstSlab + slab;
      const F64 a = std::max(x0, column * BinSize);
      const F64 b = std::min(x1, (column + 1.0) * BinSize);
      const F64 ya = y0 + (a - x0) * slope, yb = y0 + (b - x0) * slope;
      const U32 x = U32(S64(column) & S64(BinsPerAxis - 1));
      U32 syFirst, syLast;
      getBinRange(F32(std::min(ya, yb)), F32(std::max(ya, yb)), syFirst, syLast);
      for (U32 y = syFirst; y <= syLast; ++y)
         walkBin(walk, (y % BinsPerAxis) * BinsPerAxis + x);
   }
}

bool Container::castRay(const Point3F& start, const Point3F& end, U32 mask, RayInfo* info,
                        bool swapPlayerBoxes)
{
   const RayWalk::SegmentFilter filter(start, end);
   RayWalk walk = {
       start, end, filter, mask, swapPlayerBoxes, info, nullptr, NoHit, nextSequenceKey(), 0};
   walkRay(walk);
   mLastRayBinVisits = walk.binVisits;
   if (walk.currentT == NoHit)
      return false;
   normalToWorld(*info);
   return true;
}

bool Container::castRayAll(const Point3F& start, const Point3F& end, U32 mask,
                           Vector<RayInfo>& hits, bool swapPlayerBoxes)
{
   const U32 before = hits.size();
   const RayWalk::SegmentFilter filter(start, end);
   RayWalk walk = {
       start, end, filter, mask, swapPlayerBoxes, nullptr, &hits, NoHit, nextSequenceKey(), 0};
   walkRay(walk);
   mLastRayBinVisits = walk.binVisits;
   for (U32 i = before; i < hits.size(); ++i)
      normalToWorld(hits[i]);
   return hits.size() > before;
}

bool Container::castRayCoarse(const Point3F& start, const Point3F& end, U32 mask, RayInfo* info)
{
   F32 currentT = NoHit;
   for (SceneObject* object = getFirstObject(); object; object = getNextObject(object))
   {
      if (!(object->getType() & mask) || object->mCollisionCount)
         continue;
      Point3F objStart, objEnd;
      toObjectSpace(object, start, end, objStart, objEnd);
      RayInfo local;
      if (!object->castRayCoarse(objStart, objEnd, &local) || !(local.t < currentT))
         continue;
      *info = local;
      info->point = start + (end - start) * local.t;
      currentT = local.t;
   }
   return currentT != NoHit;
}

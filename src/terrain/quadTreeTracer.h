// QuadTreeTracer: casts a ray through a height quadtree, a square tree whose
// every square knows the lowest and highest height beneath it. The cast
// visits only the squares the ray crosses, in order along the ray, skips
// those whose height range the ray passes over or under, and hands each
// leaf it reaches to the owner's exact test; the first leaf that reports a
// hit ends the cast. The streamed terrain's tracers derive from it.
//
// Square positions are in leaf units (a square of level L covers 2^L x 2^L
// leaves; level depth - 1 is the root). Ray points are in the tree's
// normalised space: the tree spans 0..1 in x and y, z is height in the
// units of the square heights. The cast keeps its stack on the C stack
// (three entries per level and one more) and allocates nothing.
//
// triBoxOverlap: the separating-axis test of a triangle against an
// axis-aligned box (Akenine-Moller's fast triangle-box overlap test).
#pragma once

#include "math/mPoint.h"
#include "sim/container.h"

class QuadTreeTracer
{
public:
   // Deeper trees than this are refused (their leaves would not fit S32).
   static constexpr U32 MaxDepth = 31;

   explicit QuadTreeTracer(U32 depth) : mTreeDepth(depth) {}
   virtual ~QuadTreeTracer() = default;

   // True at the first leaf along the ray whose castLeafRay reports a hit.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info);
   U32 getTreeDepth() const { return mTreeDepth; }

protected:
   virtual F32 getSquareMin(U32 level, const Point2I& position) const = 0;
   virtual F32 getSquareMax(U32 level, const Point2I& position) const = 0;
   // The exact test of the segment within one leaf, between the parameters
   // tStart and tEnd of the whole ray; true on a hit, with info filled.
   virtual bool castLeafRay(const Point2I& position, const Point3F& start, const Point3F& end,
                            F32 tStart, F32 tEnd, RayInfo* info) = 0;

   U32 mTreeDepth;
};

bool triBoxOverlap(const Point3F& boxCenter, const Point3F& boxHalfSize, const Point3F& v0,
                   const Point3F& v1, const Point3F& v2);

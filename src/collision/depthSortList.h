// DepthSortList: the receivers of a shadow. It collects the polygons in a
// box aligned with a light (list space: x and z across the light, y the
// depth from the light's side of the box), keeps those facing the light,
// orders them nearest first, splitting polygons where no order exists, and
// cuts a caster's outline into pieces, each lying on the polygon it falls
// on first.
//
// Ordering is lazy: depthPartition sorts by nearest depth once, then
// settles one sort position at a time (sortNext), as far as the outline
// needs. A settled position's polygon is in front of every later one
// wherever their outlines overlap. Polygons of interiors (polyFlags bit 0)
// hide what lies behind them; the others let the outline through.
//
// The list's polygons are the ClippedPolyList's; splits append to them (a
// split piece keeps its polygon's record). Main thread only.
#pragma once

#include "collision/clippedPolyList.h"

class DepthSortList : public ClippedPolyList
{
public:
   struct PolyExtents
   {
      F32 xMin, xMax, yMin, yMax, zMin, zMax;
   };

   DepthSortList();

   // The light's view (the base transform) and the box's full extents: the
   // list keeps x in [-hx, hx], y in [0, 2 hy], z in [-hz, hz] (h: half).
   void set(const MatrixF& view, const Point3F& extents);
   void clear() override;
   // The inverse of the current list transform and the kept box.
   bool getMapping(MatrixF* mat, Box3F* box) override;
   // A polygon begun before and never ended is dropped.
   void begin(U32 material, U32 surfaceKey) override;
   // Drops a polygon not facing the light; keeps the clipped rest with its
   // extents and a place in the order.
   void end() override;

   // The outline (list space, a convex polygon wound as the list's
   // polygons) cut into pieces on the polygons it falls on: each piece is
   // a copy of its polygon's record whose vertexStart and vertexCount index
   // points, which lie on that polygon's plane.
   void depthPartition(const Point3F* outline, U32 count, Vector<PolyListPoly>& pieces,
                       Vector<Point3F>& points);

   // Orders the polygons by nearest depth; depthPartition runs it when
   // needed.
   void sort();

   // The polygons in their current order (settled first).
   const Vector<U32>& getSortOrder() const { return mPolyIndexList; }
   const Vector<PolyExtents>& getExtents() const { return mPolyExtentsList; }

   Vector<PolyExtents> mPolyExtentsList;
   Vector<U32> mPolyIndexList;
   Point3F mExtent;

private:
   enum SplitMode
   {
      Split, // both sides must keep a polygon, or nothing changes
      Clip,  // a side with nothing strictly on it is empty
   };

   // Settles the next sort position; false when none is left.
   bool sortNext();
   // Takes the polygon at the current position as the reference.
   void setReference();
   // Resolves an overlap of the reference with the polygon at position i;
   // the position the scan goes on after.
   U32 handleOverlap(U32 i);
   // Moves the polygon at position i in front of the reference; the scan
   // goes on behind it.
   U32 moveInFront(U32 i);
   // Whether the outlines of polygons a and b (in x and z) overlap.
   bool overlap(U32 a, U32 b) const;
   // Whether some vertex of the polygon lies more than 0.01 on the given
   // side (1 in front, -1 behind) of the plane.
   bool anyVertexBeyond(const PolyListPoly& poly, const PlaneF& plane, F32 side) const;
   PolyExtents getPolyExtents(const PolyListPoly& poly) const;

   // Splits poly by the plane n . p = k into front and back (appended
   // index ranges; vertexCount 0 for an empty side). In split mode false
   // (both empty, no vertex added) unless both sides keep a polygon.
   bool splitPoly(const PolyListPoly& poly, const Point3F& normal, F32 k, PolyListPoly& front,
                  PolyListPoly& back, SplitMode mode);
   // Cuts the piece by the edges of polygon p: the part inside p is
   // emitted, the parts outside go to aside.
   void clipPoly(const PolyListPoly& p, const PolyListPoly& piece, Vector<PolyListPoly>& aside,
                 Vector<PolyListPoly>& pieces, Vector<Point3F>& points);
   // A split piece as a polygon of the list, with fresh extents.
   U32 appendPolygon(const PolyListPoly& poly);
   // Drops a polygon begun and not ended (the extents run parallel to the
   // ended ones).
   void dropOpenPolygon();

   Point3F vertexPoint(const PolyListPoly& poly, U32 k) const
   {
      return mVertexList[mIndexList[poly.vertexStart + k]].point;
   }

   // The first position not yet settled; -1 before sorting.
   S32 mBase = -1;
   // The reference polygon of the position being settled.
   U32 mBasePoly = 0;
   // The last position a reordering or split touched: later positions are
   // still in order of nearest depth.
   S32 mMaxTouched = 0;
   // Moves made at this position by the last resort rule, and whether the
   // last resolution here was a move.
   U32 mMoves = 0;
   bool mLastWasMove = false;

   // Working storage of the partition and the splits.
   Vector<PolyListPoly> mPending, mNextPending, mDropped;
   Vector<U32> mFrontIndices, mBackIndices;
};

// TerrainConvex: the convex of one terrain square (or of one half of a
// concave square) for the support-mapping collision of the working lists.
//
// Corners in the block's object space: point 0 = (x, y), 1 = (x, y + 1),
// 2 = (x + 1, y + 1), 3 = (x + 1, y), with unwrapped grid coordinates and
// the heights of the wrapped grid points. A concave square becomes two
// convexes, halfA and the other half, whose `square` fields point at each
// other. Every terrain convex sits on TerrainBlock::getConvexList().
#pragma once

#include "collision/convex.h"

class TerrainBlock;

class TerrainConvex : public Convex
{
public:
   TerrainConvex() { mConvexType = TerrainConvexType; }
   // Copies everything but square and halfA, which the caller sets.
   explicit TerrainConvex(const TerrainConvex& other);

   Box3F getBoundingBox() const override { return box; }
   Box3F getBoundingBox(const MatrixF&, const Point3F&) const override { return box; }
   Point3F support(const Point3F& direction) const override;
   void getFeatures(const MatrixF& matrix, const Point3F& direction,
                    ConvexFeature* feature) override;
   void getPolyList(AbstractPolyList* list) override;

   // The indices into point of the vertices this convex emits.
   U32 getVertexSet(const U32** indices) const;

   TerrainConvex* square = nullptr;
   bool halfA = true;
   bool mainDiagonal = false;
   U32 squareId = 0;
   U32 material = 0;
   Point3F point[4];
   Point3F normal[2];
   Box3F box;
};

// InteriorConvex: one convex hull of an interior's detail level as a piece
// of the engine's convex collision. Made on demand by
// Interior::createConvexes for the placed object that owns the level;
// the hull's corners, emit strings and poly-list string answer the
// support, feature and polygon queries.
#pragma once

#include "collision/convex.h"

class Interior;

class InteriorConvex : public Convex
{
public:
   InteriorConvex() { mConvexType = InteriorConvexType; }

   // The hull's bounds scaled component-wise, then carried by matrix.
   Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const override;
   Box3F getBoundingBox() const override;
   // The hull corner farthest along direction; the earlier corner on ties.
   Point3F support(const Point3F& direction) const override;
   // The support corner's emit string: its corners carried by matrix, its
   // edges and its faces as triangles.
   void getFeatures(const MatrixF& matrix, const Point3F& direction,
                    ConvexFeature* feature) override;
   // The hull's poly-list string: its planes, the points of the planes the
   // list wants, and the polygons on those planes.
   void getPolyList(AbstractPolyList* list) override;

   Interior* mInterior = nullptr;
   U32 mHullIndex = 0;
   Box3F mBox; // the hull's bounds, interior space

private:
   // The position of the support corner in the hull's run of corners.
   U32 supportCorner(const Point3F& direction) const;
};

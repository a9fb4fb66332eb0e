// Collision against a streamed terrain's leaf geometry chunks, in the
// chunk's own space (the terrain object carries queries into it).
//
// A leaf chunk's collision data (AtlasGeomChunk::generateCollision) is a grid
// of n x n cells (n = 2^(depth-1)) over the chunk's horizontal extent, each
// listing the triangles that overlap it, and a quadtree of minimum and
// maximum heights whose leaves are the cells. Three queries use it:
// - AtlasGeomChunk::buildCollisionInfo in polygon mode clips the triangles
//   against a box into a polygon list;
// - in convex mode it makes one AtlasConvex per triangle near a box for the
//   engine's convex collision (a triangle extruded down into a tetrahedron);
// - AtlasGeomChunkTracer casts a ray through the height quadtree and tests
//   the triangles of the cells the ray crosses.
#pragma once

#include "collision/convex.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "terrain/quadTreeTracer.h"

class AtlasGeomChunk;

// The segment start + t * direction (0 <= t <= 1) against the triangle
// (p, q, r), either facing (Moller-Trumbore, determinant tolerance 1e-5).
// On a hit: t and the barycentric pair (b.x towards q, b.y towards r).
bool castRayTriangle(const Point3F& start, const Point3F& direction, const Point3F& p,
                     const Point3F& q, const Point3F& r, F32& t, Point2F& barycentric);

// Whether the box (minimum, maximum) and the triangle overlap.
bool boxOverlapsTriangle(const Point3F& boxMin, const Point3F& boxMax, const Point3F& a,
                         const Point3F& b, const Point3F& c);

// One terrain triangle extruded downwards into a tetrahedron: the three
// corners and an apex two units below the triangle's centre along its
// normal. Lives on its chunk's convex ring.
class AtlasConvex : public Convex
{
public:
   static constexpr U32 Type = 7;

   AtlasConvex() { mConvexType = Type; }

   // The stored box (chunk space); a caller that asks for it carried by a
   // matrix is told that this convex answers only in its object's space.
   Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const override;
   // The stored box carried into the world by the owner's transform and scale.
   Box3F getBoundingBox() const override;
   Point3F support(const Point3F& v) const override;
   void getFeatures(const MatrixF& matrix, const Point3F& direction,
                    ConvexFeature* feature) override;
   void getPolyList(AbstractPolyList* list) override;

   AtlasGeomChunk* mChunk = nullptr; // not owned
   U16 mTriangleOffset = 0;          // the triangle's first index in the index list
   Point3F mPoint[3];
   Point3F mApex;
   Point3F mNormal;
   Box3F mBox;
};

// A ray through one chunk's collision quadtree.
class AtlasGeomChunkTracer : public QuadTreeTracer
{
public:
   explicit AtlasGeomChunkTracer(AtlasGeomChunk* chunk);

   // Chunk-space start and end; false at once for a chunk without collision.
   // On a hit the ray info's t and normal are set; the texture coordinate
   // of the hit is getHitTexCoord.
   bool cast(const Point3F& start, const Point3F& end, RayInfo* info);
   const Point2F& getHitTexCoord() const { return mHitTexCoord; }

protected:
   F32 getSquareMin(U32 level, const Point2I& position) const override;
   F32 getSquareMax(U32 level, const Point2I& position) const override;
   bool castLeafRay(const Point2I& position, const Point3F& start, const Point3F& end, F32 tStart,
                    F32 tEnd, RayInfo* info) override;

private:
   U32 nodeOf(U32 level, const Point2I& position) const;

   AtlasGeomChunk* mChunk;
   Point3F mDirection, mStart, mEnd; // chunk space
   Point3F mScale, mOffset;          // chunk space to the unit square
   Point2F mHitTexCoord;
   bool mBoxMode = false; // $AtlasInstance2::rayCollisionDebugLevel == 1
};

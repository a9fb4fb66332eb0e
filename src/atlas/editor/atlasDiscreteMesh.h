// AtlasDiscreteMesh: the plain, editable form of one geometry chunk's mesh,
// in which the terrain tools build, merge and clean meshes before a geometry
// chunk takes them over: separate arrays of positions, normals, texture
// coordinates and (optionally) morph data, and a 16-bit index list, three
// indices per triangle.
//
// Ownership: the arrays are the mesh's own (freed with it) unless
// mOwnsArrays is false, when it only borrows another object's arrays.
//
// Limits: indices are 16 bits, so a mesh holds at most 65,536 vertices;
// combine refuses more. weld compares vertices pairwise (quadratic time),
// which is meant for chunk-sized meshes. Any thread, one mesh per thread.
#pragma once

#include "math/mBox.h"
#include "math/mPoint.h"
#include "platform/types.h"

#include <vector>

class AtlasDiscreteMesh
{
public:
   static constexpr U32 MaxVertices = 65536;

   AtlasDiscreteMesh() = default;
   ~AtlasDiscreteMesh();
   AtlasDiscreteMesh(const AtlasDiscreteMesh&) = delete;
   AtlasDiscreteMesh& operator=(const AtlasDiscreteMesh&) = delete;

   // Allocates vertexCount vertices and indexCount indices (zeroed; the
   // morph arrays with hasMorph), releasing what the mesh held.
   void allocate(U32 vertexCount, U32 indexCount, bool hasMorph = false);

   // Every texture coordinate becomes (offsetU + scaleU u, offsetV + scaleV v).
   void transformTexCoords(F32 scaleU, F32 offsetU, F32 scaleV, F32 offsetV);
   // The box of all positions; an empty mesh gives the inverted box
   // (minimum +3.4028235e38, maximum -3.4028235e38).
   Box3F computeBounds(Box3F& box) const;
   // Builds this (empty) mesh from the parts in order: their vertices one
   // after the other, each part's indices raised by the vertices before it;
   // no morph data. False, with an error, when the parts hold more vertices
   // than 16-bit indices reach (nothing is combined then).
   bool combine(const std::vector<const AtlasDiscreteMesh*>& parts);
   // Replaces every index i by table[i]; the table has one entry per vertex
   // (another size is refused with an assertion and changes nothing). An
   // index past the table is left as it is.
   void remap(const std::vector<U16>& table);
   // Merges coincident vertices by remapping indices: each vertex maps to
   // the first vertex of its group (positions within positionTolerance and
   // texture coordinates within texCoordTolerance of that first vertex).
   // The vertex arrays keep their size. Answers the vertices killed.
   U32 weld(F32 positionTolerance, F32 texCoordTolerance);
   // Mesh reduction is not part of this engine: reports so, gives null.
   AtlasDiscreteMesh* decimate(U32 target);

   U32 mVertexCount = 0;
   Point3F* mPos = nullptr;
   Point3F* mNormal = nullptr;
   Point2F* mTexCoord = nullptr;
   bool mHasMorph = false;
   Point3F* mPosMorphOffset = nullptr; // towards the position in the next coarser level
   Point2F* mTexMorphOffset = nullptr; // carried along with the morph offsets
   U32 mIndexCount = 0;
   U16* mIndex = nullptr;
   bool mOwnsArrays = true;

private:
   void release();
};

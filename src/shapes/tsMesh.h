// The meshes of a shape as its file stores them. Each mesh record is read
// from the shape's three streams (tsShapeAlloc.h) into the shape's memory
// block; its arrays point into that block. Meshes are plain records of the
// four kinds below, told apart by mKind; they own nothing and are never
// destroyed one by one.
//
// Standard record (stream of each field in brackets; own = stored only by a
// mesh without a parent, which otherwise shares its parent's array):
//   guard; [32] numFrames numMatFrames parentMesh; bounds (6 F32) centre
//   (3 F32) radius (S32); numVerts + own verts (3 F32); numTVerts + own
//   tverts (2 F32); own normals (3 F32 per vertex) and, from version 22, own
//   [8] encoded normals (one byte per vertex, not kept); numPrimitives +
//   [16] start, numElements + [32] material word per primitive; numIndices +
//   [16] indices; numMergeIndices + [16] merge indices; vertsPerFrame;
//   flags; guard.
// Skin: the standard record, then numInitVerts + own initial verts and
//   normals (+ encoded bytes); numInitTransforms + own 16 F32 each;
//   numWeights + own vertex, bone and weight arrays; numNodeIndices + own
//   node indices; guard.
// Decal: (below version 20: guard, 15 words skipped) numPrimitives and the
//   primitives; numIndices and the indices; (below 20: 3 words, guard)
//   numStartPrimitives + that many S32; from version 19 two arrays of
//   numStartPrimitives x 4 F32; materialIndex; guard.
// Sorted: the standard record; numClusters + 8 words each; start clusters,
//   first vertices, vertex counts and first texture coordinates, each
//   preceded by its count; always-write-depth word; guard.
//
// Everything a mesh indexes with is checked as it is read: primitive ranges
// lie within the indices, indices and merge indices name vertices, a skin's
// weights name its initial vertices and bones, cluster links name clusters.
#pragma once

#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class TSShapeAlloc;

struct TSDrawPrimitive
{
   enum : U32
   {
      Triangles = 0x00000000,
      Strip = 0x40000000,
      Fan = 0x80000000,
      TypeMask = 0xC0000000,
      NoMaterial = 0x10000000,
      MaterialMask = 0x0FFFFFFF,
   };
   S16 start;
   S16 numElements;
   U32 matIndex; // kind in bits 30-31, NoMaterial, the material index
};

// The arrays of one mesh that meshes naming it as parent share, by mesh
// number; filled while a shape is assembled.
struct TSMeshShared
{
   enum Array : U32
   {
      Verts,
      TVerts,
      Norms,
      InitVerts,
      InitNorms,
      InitTransforms,
      VertexIndex,
      BoneIndex,
      Weight,
      NodeIndex,
      ArrayCount,
   };
   struct Entry
   {
      void* data = nullptr;        // what the mesh uses
      const S32* stream = nullptr; // the values in the file
      S32 count = 0;               // elements
   };
   bool present = false; // a mesh other than a decal mesh was read
   bool kept = false;
   Entry arrays[ArrayCount];
};

// What assembling one mesh needs to know.
struct TSMeshReadContext
{
   TSShapeAlloc* alloc;
   S32 version;
   S32 meshNumber;
   bool skip;
   Vector<TSMeshShared>* shared;
   S32 parentMesh = -1; // of the mesh being read
};

class TSMesh
{
public:
   enum Kind : U32
   {
      StandardMeshType = 0,
      SkinMeshType = 1,
      DecalMeshType = 2,
      SortedMeshType = 3,
   };

   // Reads a mesh of the kind (any other kind: none, nothing read) and
   // answers it: in the shape's block while filling and kept, else null.
   static TSMesh* assembleMesh(U32 kind, TSMeshReadContext& context);

   // Triangles the mesh draws: numElements - 2 per strip or fan,
   // numElements / 3 per list (sorted meshes: along the front links from
   // cluster 0).
   S32 getNumPolys() const;
   // Merge indices: how many vertices the instances blend (merge buffer).
   S32 getNumMergeIndices() const { return numMergeIndices; }

   U32 mKind = StandardMeshType;
   U32 meshType = 0; // the file's mesh flags (bit 31 billboard, 28 encoded normals)
   S32 numFrames = 0;
   S32 numMatFrames = 0;
   S32 parentMesh = -1;
   Box3F mBounds;
   Point3F mCenter;
   F32 mRadius = 0.0f;
   S32 numVerts = 0;
   const Point3F* verts = nullptr;
   S32 numTVerts = 0;
   const Point2F* tverts = nullptr;
   const Point3F* norms = nullptr;
   S32 numPrimitives = 0;
   const TSDrawPrimitive* primitives = nullptr;
   S32 numIndices = 0;
   const U16* indices = nullptr;
   S32 numMergeIndices = 0;
   const U16* mergeIndices = nullptr;
   S32 vertsPerFrame = 0;
   S32 mergeBufferStart = 0; // set by the shape's init
};

class TSSkinMesh : public TSMesh
{
public:
   S32 numInitVerts = 0;
   const Point3F* initialVerts = nullptr;
   const Point3F* initialNorms = nullptr;
   S32 numInitTransforms = 0;
   const MatrixF* initialTransforms = nullptr;
   S32 numWeights = 0;
   const S32* vertexIndex = nullptr; // into the initial vertices
   const S32* boneIndex = nullptr;   // into nodeIndex
   const F32* weight = nullptr;
   S32 numNodeIndices = 0;
   const S32* nodeIndex = nullptr; // shape nodes (checked by the shape)
};

class TSDecalMesh : public TSMesh
{
public:
   S32 numStartPrimitives = 0;
   const S32* startPrimitive = nullptr;
   const Point4F* texgenS = nullptr;
   const Point4F* texgenT = nullptr;
   S32 materialIndex = 0;
};

class TSSortedMesh : public TSMesh
{
public:
   struct Cluster
   {
      S32 startPrimitive;
      S32 endPrimitive;
      Point3F normal;
      F32 k;
      S32 frontCluster; // negative: none
      S32 backCluster;
   };
   S32 numClusters = 0;
   const Cluster* clusters = nullptr;
   S32 numStartClusters = 0;
   const S32* startCluster = nullptr;
   S32 numFirstVerts = 0;
   const S32* firstVerts = nullptr;
   S32 numFrameVerts = 0;
   const S32* frameVerts = nullptr;
   S32 numFirstTVerts = 0;
   const S32* firstTVerts = nullptr;
   bool alwaysWriteDepth = false;
};

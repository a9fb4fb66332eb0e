// The meshes of a shape as its file stores them. Each mesh record is read
// from the shape's three streams (tsShapeAlloc.h) into the shape's memory
// block; its arrays point into that block. Meshes are of the four kinds
// below, told apart by mKind (and by their virtual operations).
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
//
// Beyond the record, a mesh owns its device buffers (a vertex buffer of the
// 76-byte layout below and a primitive buffer holding its indices and one
// draw record per primitive), its tangents and, once a ray has been cast at
// it, its convex hull. The shape destroys each mesh in place when it goes.
//
// Process-wide state: the instance being drawn or queried sets the node
// transforms, its mesh object's vertex buffer, the merge factor, the object
// scale and alpha before it calls a mesh; meshes never nest.
#pragma once

#include "core/vector.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class AbstractPolyList;
class SceneObject;
class TSMaterialList;
class TSShapeAlloc;
struct ConvexFeature;
struct RayInfo;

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
   enum Flags : U32
   {
      Billboard = 0x80000000,
      HasEncodedNormals = 0x10000000,
   };
   // The vertex buffer's layout: position, normal, texture coordinate, a
   // second one (0, 0), tangent, binormal, normal again.
   static constexpr U32 VertexFormat = 0x01500512;
   static constexpr U32 VertexSize = 76;

   TSMesh() = default;
   TSMesh(const TSMesh&) = default;
   TSMesh& operator=(const TSMesh&) = delete;
   virtual ~TSMesh();

   // Reads a mesh of the kind (any other kind: none, nothing read) and
   // answers it: in the shape's block while filling and kept, else null.
   static TSMesh* assembleMesh(U32 kind, TSMeshReadContext& context);

   // --- drawing ---------------------------------------------------------------------------
   // Files one render instance per primitive into the bins.
   virtual void render(S32 frame, S32 matFrame, TSMaterialList* materials);
   // Binds the buffers and draws every primitive at once (no materials).
   virtual void drawGeometry();
   // Brings deformed vertices up to date (a skin's update); the arguments
   // are those of render and are not used by the meshes here.
   virtual void refreshDeformation(S32 frame, S32 matFrame, TSMaterialList* materials,
                                   const MatrixF* transform, F32 alpha);
   // The buffer render and drawGeometry use: the mesh's own, or for a skin
   // the one of the mesh object instance being drawn.
   virtual GFXVertexBufferHandle& getVertexBuffer();

   // --- collision -------------------------------------------------------------------------
   // Adds the frame's triangles, one surface key each (counter advanced).
   virtual bool buildPolyList(S32 frame, AbstractPolyList* list, U32& surfaceKey);
   // Appends the frame's vertices (through mat), faces and edges.
   virtual void getFeatures(S32 frame, const MatrixF& mat, const Point3F& scale,
                            ConvexFeature* feature, TSMaterialList* materials);
   // The frame's vertex farthest along v when farther than *currMaxDP.
   virtual void support(S32 frame, const Point3F& v, F32* currMaxDP, Point3F* currSupport);
   // Against the convex hull: the entering plane's t, normal and material.
   virtual bool castRay(S32 frame, const Point3F& start, const Point3F& end, RayInfo* info);
   // Against the front faces: distance, point, material, texture coordinate.
   virtual bool castRayRendered(S32 frame, const Point3F& start, const Point3F& end,
                                RayInfo* info);
   virtual bool buildConvexHull();
   // Box, centre and radius of frame (every vertex for -1) through transform.
   virtual void computeBounds(const MatrixF& transform, Box3F& bounds, S32 frame,
                              Point3F* center, F32* radius);

   // Triangles the mesh draws: numElements - 2 per strip or fan,
   // numElements / 3 per list (sorted meshes: along the front links from
   // cluster 0).
   S32 getNumPolys() const;

   // --- shared state around drawing and queries ---------------------------------------------
   static const MatrixF* smNodeTransforms;                // of the instance; a skin reads them
   static GFXVertexBufferHandle* smMeshObjectVertexBuffer; // null during a collision query
   static F32 smMergeFactor;
   static Vector<Point3F> smMergeVerts; // sized by the instance to the shape's merge buffer
   static Vector<Point2F> smMergeTVerts;
   static const Point3F* smObjectScale; // null when none
   static F32 smAlpha;
   // The object whose shape is drawn next (its render instances name it).
   static void setRenderObject(SceneObject* object);
   static SceneObject* getRenderObject();

   // Moves the merge vertices of frame 0 towards their targets by the merge
   // factor, saving them first; restoreVertexMerge puts them back.
   void applyVertexMerge();
   void restoreVertexMerge();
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

protected:
   GFXVertexBufferHandle mVertexBuffer;
   GFXPrimitiveBufferHandle mPrimitiveBuffer;
   bool mDynamic = false; // rewritten every frame (skins)
};

class TSSkinMesh : public TSMesh
{
public:
   void render(S32 frame, S32 matFrame, TSMaterialList* materials) override;
   void refreshDeformation(S32 frame, S32 matFrame, TSMaterialList* materials,
                           const MatrixF* transform, F32 alpha) override;
   GFXVertexBufferHandle& getVertexBuffer() override;
   bool buildPolyList(S32 frame, AbstractPolyList* list, U32& surfaceKey) override;
   bool castRay(S32 frame, const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool buildConvexHull() override;
   void computeBounds(const MatrixF& transform, Box3F& bounds, S32 frame, Point3F* center,
                      F32* radius) override;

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
   void render(S32 frame, S32 matFrame, TSMaterialList* materials) override;
   bool buildPolyList(S32 frame, AbstractPolyList* list, U32& surfaceKey) override;
   bool castRay(S32 frame, const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool buildConvexHull() override;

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

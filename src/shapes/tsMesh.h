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
   U16 start; // the file's S16 words, taken as unsigned
   U16 numElements;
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
   // The first vertex of frame, or null when the mesh has no such frame
   // (whatever a file says the frame's size and count are).
   const Point3F* frameVertices(S32 frame) const;
   // Box, centre and radius of frame (every vertex for -1) through transform.
   virtual void computeBounds(const MatrixF& transform, Box3F& bounds, S32 frame,
                              Point3F* center, F32* radius);

   // Writes the record back through TSShapeAlloc's writing mode (the
   // converted primitives; encoded normals from the normal table).
   virtual void writeRecord(TSShapeAlloc& alloc) const;

   // --- set-up ------------------------------------------------------------------------------
   // After the record is read into the shape: old files' bounds, tangents
   // and (skins aside) the device buffers.
   void finishAssembly(S32 version);
   // computeBounds of every vertex, untransformed, into the mesh's own.
   void computeBoundsAll();
   // Fills (and creates when absent or too small) the vertex buffer, and the
   // primitive buffer once; nothing without vertices or a device.
   void createVertexBuffers();
   void createTangents();
   // The table row nearest the normal (largest dot product, first wins).
   static U8 encodeNormal(const Point3F& normal);
   static const Point3F& getNormalTableEntry(U8 index);
   // Keeps the translation, makes the rotation the identity (scaled by the
   // object scale when one is set).
   static void faceCamera(MatrixF& matrix);
   // Tangent and handedness of each vertex (empty until computed).
   const Vector<Point3F>& getTangents() const { return mTangents; }
   const Vector<Point4F>& getTangentsW() const { return mTangentsW; }
   const Vector<Point3F>& getHullNormals() const { return mPlaneNormals; }
   const Vector<F32>& getHullConstants() const { return mPlaneConstants; }
   const Vector<U32>& getHullMaterials() const { return mPlaneMaterials; }
   S32 getPlanesPerFrame() const { return mPlanesPerFrame; }
   GFXPrimitiveBufferHandle& getPrimitiveBuffer() { return mPrimitiveBuffer; }
   bool isDynamic() const { return mDynamic; }

   // Calls fn(a, b, c) for the triangles of a strip of n indices: (0, 1, 2),
   // (2, 1, 3), (2, 3, 4), ... (each new index replaces the older of the
   // two kept, first a), leaving out those with a repeated index.
   template <class Fn> static void walkStrip(const U16* idx, S32 n, Fn&& fn);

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
   // Names the object whose shape draws while the scope lives, then the
   // one named before: no mesh drawn later reads an object since deleted.
   class RenderObjectScope
   {
   public:
      explicit RenderObjectScope(SceneObject* object) : mPrevious(getRenderObject()) { setRenderObject(object); }
      ~RenderObjectScope() { setRenderObject(mPrevious); }
      RenderObjectScope(const RenderObjectScope&) = delete;
      RenderObjectScope& operator=(const RenderObjectScope&) = delete;

   private:
      SceneObject* mPrevious;
   };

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

   // Calls fn(a, b, c, primitive) for every triangle of frame's primitives:
   // lists by triples, anything else as a strip without its degenerate
   // triangles (indices are those of the frame's vertices).
   template <class Fn> void forEachTriangle(Fn&& fn) const;

protected:
   // Fills the vertex buffer from these arrays (numVerts each).
   void fillVertexBuffer(GFXVertexBufferHandle& buffer, const Point3F* positions,
                         const Point3F* normals, const Point3F* tangents, S32 count);
   void createTangentsFrom(const Point3F* positions, const Point3F* normals, S32 count);
   // Whether both device buffers exist (made now when missing).
   bool buffersReady();
   void writePrimitives(TSShapeAlloc& alloc) const;
   static void writeNormals(TSShapeAlloc& alloc, const Point3F* normals, S32 count);
   void writeStandard(TSShapeAlloc& alloc, const Point3F* vertices, S32 vertexCount,
                      const Point3F* normals, S32 perFrame) const;

   GFXVertexBufferHandle mVertexBuffer;
   GFXPrimitiveBufferHandle mPrimitiveBuffer;
   bool mDynamic = false; // rewritten every frame (skins)
   Vector<Point3F> mTangents;
   Vector<Point4F> mTangentsW;
   // The convex hull, built on first use: planes of every frame in turn.
   Vector<Point3F> mPlaneNormals;
   Vector<F32> mPlaneConstants;
   Vector<U32> mPlaneMaterials; // of frame 0's planes
   S32 mPlanesPerFrame = 0;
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
   void writeRecord(TSShapeAlloc& alloc) const override;

   // Deforms the initial vertices by the bones (smNodeTransforms) into the
   // shared scratch the mesh's vertex and normal arrays then name, and
   // refills the current mesh object's vertex buffer when one is set.
   void updateSkin();

   // The deformed tangents while the mesh's arrays name the skin scratch.
   const Point3F* getSkinnedTangents() const;

   const Point3F* fileVerts = nullptr; // the standard part's arrays as read
   const Point3F* fileNorms = nullptr;
   S32 fileNumVerts = 0;
   S32 fileVertsPerFrame = 0;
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
   void writeRecord(TSShapeAlloc& alloc) const override;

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

template <class Fn> void TSMesh::forEachTriangle(Fn&& fn) const
{
   for (S32 p = 0; p < numPrimitives; ++p)
   {
      const TSDrawPrimitive& prim = primitives[p];
      const U16* idx = indices + prim.start;
      const S32 n = prim.numElements;
      if ((prim.matIndex & TSDrawPrimitive::TypeMask) == TSDrawPrimitive::Triangles)
      {
         for (S32 i = 0; i + 2 < n; i += 3)
            fn(idx[i], idx[i + 1], idx[i + 2], prim);
         continue;
      }
      walkStrip(idx, n, [&fn, &prim](U16 a, U16 b, U16 c) { fn(a, b, c, prim); });
   }
}

template <class Fn> void TSMesh::walkStrip(const U16* idx, S32 n, Fn&& fn)
{
   if (n < 3)
      return;
   U16 a = idx[0], b = idx[1];
   bool replaceA = true;
   for (S32 i = 2; i < n; ++i)
   {
      const U16 c = idx[i];
      if (a != b && b != c && a != c)
         fn(a, b, c);
      (replaceA ? a : b) = c;
      replaceA = !replaceA;
   }
}

// AtlasInstance: the scene object of the first-generation chunk terrain. It
// names a chunk file (".chu"), a tiled texture file (".tqt") and a material.
// The host keeps every leaf chunk resident for collision; a client's copy
// streams chunks and tiles through the shared AtlasResource, picks each
// frame which chunks to draw (AtlasInstanceEntry, one per chunk) and draws
// them front to back with "AtlasMaterial" (or the material it names).
//
// Network update (every update carries all of it, after NetObject's bits):
//   the object-to-world transform (16 floats), chunkFile, tqtFile and
//   materialName (strings of at most 255 bytes), hidden (one flag).
// The files stay those of onAdd: a later change of a name is kept only.
//
// Shader inputs of the chunk draw (vertex registers): c0-c3 projection x
// world, transposed; c44 (-x, -y, 1/s) of the chunk whose tile is bound on
// stage 0 (object xy * c44.z + c44.xy is the tile coordinate); c45 the
// drawn chunk's centre x, y and half extent; c46.x its morph factor. The
// vertex is (x, y in -1..1 over the chunk, height, morph delta, 0).
//
// Main thread only; the entry code reads the object and its resource
// through the context (setCurrentAtlasInstance / Resource), set around
// every call into the chunk tree and cleared afterwards.
#pragma once

#include "atlas/old/atlasInstanceEntry.h"
#include "core/resManager.h"
#include "gfx/materials/sceneRenderData.h"
#include "sceneGraph/frustumCuller.h"
#include "sim/sceneObject.h"

#include <memory>
#include <vector>

class AtlasResource;
class MatInstance;

class AtlasInstance : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(AtlasInstance);

   // Static, atlas and static-rendered object.
   static constexpr U32 TypeMask = 0x04000081;
   static constexpr F32 LodDistance = 100.0f;
   static constexpr F32 TextureDistance = 90.0f;
   // The planes the chunk walk tests: the side planes and the far distance.
   static constexpr S32 RenderPlaneMask = FrustumCuller::SidePlanesMask | FrustumCuller::FarMask;

   AtlasInstance();
   ~AtlasInstance() override;
   static void registerFields();
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone,
                      bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // Builds one entry per chunk of the resource (the object's resource
   // from now on) and takes the root box as the object box.
   void attachResource(AtlasResource* resource);
   // Requests the root chunk (a client's first wish, right after onAdd).
   void warmUpRoot(F32 priority);
   // Gives back every reference the entries hold on the shared chunks.
   void releaseChunks();
   // One frame's LOD and residency decisions from the culler's camera
   // (initialised from the state unless "$AtlasInstance::lockCamera" is
   // set) and the viewpoint in object space.
   void updateLod(SceneState* state, const MatrixF& objectTransform);
   void updateLodFrom(const Point3F& viewpoint);
   // Draws the chosen chunks with the material and scene data.
   void renderChunks(const SceneRenderData& sceneData, MatInstance* material);
   // Unloads every chunk's geometry and texture.
   void purge();
   // The last frame's drawn chunks, and how many of them had a tile bound.
   U32 getDrawnChunks() const { return mDrawnChunks; }
   U32 getDrawnTextured() const { return mDrawnTextured; }
   // The chunk walk's notes: a tile was bound; a chunk was drawn.
   void noteTileBound() { mTileBound = true; }
   void noteChunkDrawn()
   {
      ++mDrawnChunks;
      mDrawnTextured += mTileBound ? 1 : 0;
   }

   // --- what the chunk walk reads ------------------------------------------------------------
   U16 computeLod(const Box3F& box) const;
   S32 computeTextureLevel(const Box3F& box) const;
   FrustumCuller& getCuller() { return mCuller; }
   const Point3F& getViewpoint() const { return mViewpoint; }
   AtlasResource* getResource() const { return mResource; }
   // Levels of this depth and deeper have no tile (0 without a tile file).
   S32 getTileDepth() const;
   AtlasInstanceEntry* getEntry(U32 i) { return i < mEntries.size() ? &mEntries[i] : nullptr; }
   AtlasInstanceEntry* getRootEntry() { return getEntry(0); }
   const SceneRenderData& getDrawSceneData() const { return mDrawSceneData; }
   MatInstance* getDrawMaterial() const { return mDrawMaterial; }
   MatInstance* getMaterial() const { return mMaterial.get(); }
   StringTableEntry getChunkFile() const { return mChunkFile; }
   StringTableEntry getTQTFile() const { return mTQTFile; }
   StringTableEntry getMaterialName() const { return mMaterialName; }
   bool isHidden() const { return mHidden; }

   // Script variables.
   static bool smShowChunkBounds, smRenderWireframe, smLockCamera, smCollideChunkBoxes,
       smCollideGeomBoxes, smSynchronousLoad;

private:
   // onAdd's steps: the client's material; the shared resource, its
   // streams open and this object counted (null, with an error, on failure).
   bool createMaterial();
   AtlasResource* openResource();
   void setContext();
   static void clearContext();
   void fillSceneData(SceneState* state, SceneRenderData& data) const;
   void setUpDevice();

   SceneState* mLastPreparedState = nullptr;
   U32 mLastPreparedKey = 0;
   std::unique_ptr<MatInstance> mMaterial; // the client's copy only
   Resource<AtlasResource> mHandle;
   AtlasResource* mResource = nullptr;
   StringTableEntry mChunkFile;
   StringTableEntry mTQTFile;
   StringTableEntry mMaterialName;
   F32 mLodDistance = LodDistance;
   F32 mTextureDistance = TextureDistance;
   bool mHidden = false;
   std::vector<AtlasInstanceEntry> mEntries; // parallel to the resource's entry array
   FrustumCuller mCuller;
   Point3F mViewpoint = Point3F(0.0f, 0.0f, 0.0f);
   SceneRenderData mDrawSceneData;
   MatInstance* mDrawMaterial = nullptr;
   U32 mDrawnChunks = 0, mDrawnTextured = 0;
   bool mTileBound = false;
   S32 mFrameCount = 0; // frames this object drew: the loader's service clock
};

// AtlasClipMapBatcher: the per-frame render lists of a streamed terrain.
// The level-of-detail walk queues every chunk it draws; the batcher works out
// which clip-map levels the chunk needs (two to four), whether it is near
// enough for the detail texture, fogged, or reached by dynamic lights, files
// it in the matching lists and draws the lists in four passes: the clip-map
// base pass (per level count, nearest first), detail, dynamic light and fog.
//
// Vertex shader registers the passes set: c22 fog (fog pass), c49 the
// chunk's morph, c50 onward one register per level used (coarsest first) in
// the base pass, c50 the detail constants in the detail pass. The terrain
// object sets c0-c3, c12-c15, c20 and c46 before and undoes every state
// change after, through the device's render-state log.
//
// The light pass draws each chunk once more for every point and spot light
// that reaches it, added over the picture, through the script materials
// "AtlasDynamicLightingMaterial" ("AtlasDynamicLightingMaskMaterial" for a
// light with a mask cube); without them it reports and skips itself.
//
// Records come from a pool released whole each frame; the lists keep their
// storage, so a frame allocates nothing once warm. Main thread only.
#pragma once

#include "atlas/runtime/atlasClipMap.h"
#include "core/chunkedAllocator.h"
#include "math/mBox.h"
#include "math/mMatrix.h"

class AtlasGeomChunk;
class GFXTextureObject;
class LightManager;
class AtlasResourceGeomStub;
class SceneObject;
class SceneState;

// A world box enclosing the box transformed by the matrix.
Box3F atlasTransformBox(const Box3F& box, const MatrixF& matrix);

class AtlasClipMapBatcher
{
public:
   static constexpr S32 PoolBlockSize = 16376;
   static constexpr F32 FogThreshold = 1.0f / 256.0f;
   // A chunk is drawn with two to four clip-map levels; one list per count.
   static constexpr U32 MinLevels = 2;
   static constexpr U32 MaxLevels = 4;
   static constexpr U32 LevelListCount = MaxLevels - MinLevels + 1;

   struct QueuedChunk
   {
      U8 firstLevel;
      U8 lastLevel;
      U8 levelCount;
      F32 nearDistance;
      F32 morph;
      AtlasGeomChunk* chunk;
   };

   AtlasClipMapBatcher();

   // Keeps the pointers, empties the lists and releases the records. The
   // object's render transform places chunks in the world (lights); the
   // scene state gives the fog (none: no fog).
   void init(AtlasClipMap* clipMap, SceneState* state, SceneObject* object);
   // The detail pass's texture (the terrain object's).
   void setDetailTexture(GFXTextureObject* texture) { mDetailTexture = texture; }
   void queue(const Point3F& camera, AtlasResourceGeomStub* stub, F32 morph);
   void sort();
   void render();

   void renderClipMap();
   void renderDetail();
   void renderLight();
   void renderFog();

   // The list of chunks drawn with that many levels (2, 3 or 4; any other
   // count has an empty list); detail, fog and light lists.
   const Vector<QueuedChunk*>& getLevelList(U32 count) const;
   const Vector<QueuedChunk*>& getDetailList() const { return mDetailList; }
   const Vector<QueuedChunk*>& getFogList() const { return mFogList; }
   const Vector<QueuedChunk*>& getLightList() const { return mLightList; }
   // Without a clip map (texturing failed) chunks are drawn untextured.
   const Vector<QueuedChunk*>& getUntexturedList() const { return mUntexturedList; }

   F32 mDetailDistance = 40.0f;
   F32 mDetailFadeStart = 30.0f;
   F32 mDetailScale = 128.0f;

private:
   void setMorph(const QueuedChunk& record);
   // Leaves the lights that reach the box (in the object's space) in the
   // light manager's best-light list; the caller clears it.
   void findLights(LightManager& lights, const Box3F& bounds, S32 maxLights) const;

   AtlasClipMap* mClipMap = nullptr;
   SceneState* mState = nullptr;
   ChunkedAllocator mPool{PoolBlockSize};
   Vector<QueuedChunk*> mLevelLists[LevelListCount]; // by level count - MinLevels
   Vector<QueuedChunk*> mDetailList;
   Vector<QueuedChunk*> mFogList;
   Vector<QueuedChunk*> mLightList;
   Vector<QueuedChunk*> mUntexturedList;
   SceneObject* mObject = nullptr;
   GFXTextureObject* mDetailTexture = nullptr;
};

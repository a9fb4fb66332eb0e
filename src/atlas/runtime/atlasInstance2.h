// AtlasInstance2: the scene object that places a streamed terrain (one
// ".atlas" file) into a mission. Ghosted to every client and always in
// scope. Host and clients open the file, mirror its first geometry TOC and
// keep every leaf chunk resident, so rays, polygon lists and convex
// collision work everywhere; clients also texture the terrain through a clip
// map fed by the "unique" or the "blender" image cache (the file's "schema"
// configuration) and draw it each frame through the batcher, after choosing
// the chunks' level of detail and recentring the clip map under the camera.
//
// Network update (every update carries all of it, after NetObject's bits):
// detailTex and atlasFile as strings of at most 255 bytes, lightMapSize as 4
// raw bytes, the object-to-world transform as 16 floats, the scale as 3.
//
// File names from the host are used only when they are relative names below
// the data root without "..", a drive or a leading separator, with the
// expected extension. Main thread only.
#pragma once

#include "atlas/core/atlasFile.h"
#include "atlas/runtime/atlasClipMapBatcher.h"
#include "atlas/runtime/atlasInstanceTOC.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "sim/sceneObject.h"

#include <memory>

class AtlasClipMap;
class AtlasResourceGeomStub;

class AtlasInstance2 : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(AtlasInstance2);
   static constexpr U32 TypeMask = 0x14000081;
   static constexpr S32 DefaultLightMapSize = 1024;
   // How long onAdd waits for the clip map's texels before it gives up
   // (a texture chunk that never arrives must not stop the game).
   static U32 smClipMapFillTimeoutMs;

   AtlasInstance2();
   ~AtlasInstance2() override;

   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   // The light map's colour under a ray's hit: the hit in render object
   // space over the object box's width and depth (each kept in 0..1); false
   // while the light map has no bitmap.
   bool sampleLightMap(const RayInfo& hit, ColorF* colour) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;

   // The leaf stubs of the geometry TOC, x then y; nothing before onAdd.
   void collectLeafChunks(Vector<AtlasResourceGeomStub*>& out) const;
   // Refills the clip map once (or four times, timed) and reports the time.
   void purgeClipmap(bool timed);

   // A name the host gave is opened only when it is a relative name without
   // "..", drive or leading separator, ending in one of the extensions
   // (";"-separated; an empty entry accepts a name without extension).
   static bool isSafeFileName(const char* name, const char* extensions);
   // The light map's edge: a power of two 16 ... 4096, else 1024.
   static S32 sanitizeLightMapSize(S32 size);

   AtlasInstanceGeomTOC* getGeomTOC() const { return mGeomTOC.get(); }
   AtlasClipMap* getClipMap() const { return mClipMap.get(); }
   AtlasFile* getFile() const { return mFile.getObject(); }
   AtlasClipMapBatcher& getBatcher() { return mBatcher; }
   GFXTextureObject* getLightMap() const { return mLightMap; }
   // A light map made elsewhere (the lighting's cache keeps its bitmap).
   void setLightMap(const GFXTexHandle& lightMap) { mLightMap = lightMap; }
   S32 getLightMapSize() const { return mLightMapSize; }
   void setLightMapDirty() { mLightMapDirty = true; }
   StringTableEntry getAtlasFileName() const { return mAtlasFileName; }
   StringTableEntry getDetailTexName() const { return mDetailTexName; }

   // Script variables.
   static S32 smRayCollisionDebugLevel;
   static S32 smRenderChunkBoundsDebugLevel;
   static bool smLockFrustrum;
   static bool smRenderWireframe;
   static bool smRenderDebugTextures;

private:
   void setUpTexturing();
   bool fillClipMap();
   // Camera position in object space, as the culler sees it.
   Point3F objectSpaceCamera(SceneState* state) const;
   void recenterClipMap(const Point3F& camera);

   SceneState* mLastPreparedState = nullptr;
   U32 mLastPreparedKey = 0;
   Resource<AtlasFile> mFile;
   std::unique_ptr<AtlasInstanceGeomTOC> mGeomTOC;
   GFXTexHandle mDetailTex;
   StringTableEntry mDetailTexName;
   StringTableEntry mAtlasFileName;
   std::unique_ptr<AtlasClipMap> mClipMap;
   AtlasClipMapBatcher mBatcher;
   bool mLightMapDirty = false;
   S32 mLightMapSize = DefaultLightMapSize;
   GFXTexHandle mLightMap;
};

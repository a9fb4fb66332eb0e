// The lighting pass's proxies of a streamed terrain: one per chunk of the
// deepest level of the terrain's geometry tree, each lighting a square
// light map of its own and copying it into its place in the terrain's
// light-map bitmap, and one for the terrain as a whole that keeps that
// bitmap in the cache file. Main thread only.
#pragma once

#include "lighting/lxLightMap.h"
#include "lighting/sceneLighting.h"

class AtlasInstance2;
class AtlasResourceGeomStub;
class GBitmap;

class SceneLighting::AtlasChunkProxy : public SceneLighting::ObjectProxy
{
public:
   // The chunk belongs to the terrain's geometry tree; the proxy uses it
   // only while the terrain lives.
   AtlasChunkProxy(AtlasInstance2* terrain, AtlasResourceGeomStub* chunk);
   ~AtlasChunkProxy() override;

   // False unless the chunk's world box passes the relight filter; the
   // first light accepted makes and prepares the chunk's light map.
   bool prepareLight(SceneLight* light) override;
   void applyLight(SceneLight* light) override;
   // Copies the light map into the terrain's light-map bitmap at (column x
   // N, row x N) and flags the texture for upload; then drops the map.
   void finishLighting(bool commit) override;
   U32 getValidationCrc() override { return 1; }
   // The terrain's light-map proxy keeps the result.
   bool restoreFromChunk(PersistInfo::PersistChunk*) override { return true; }
   bool storeToChunk(PersistInfo::PersistChunk*) override { return true; }

   // The edge of this chunk's light map: the terrain's light-map size over
   // 2 to the chunk's level.
   U32 getMapSize() const { return mMapSize; }
   const Box3F& getWorldBox() const { return mWorldBox; }
   bool hasLightMap() const { return mLightMap != nullptr; }

private:
   AtlasInstance2* terrain() const;

   AtlasResourceGeomStub* mChunk;
   U32 mMapSize = 0;
   Box3F mWorldBox;
   std::unique_ptr<lxAtlasLightMap> mLightMap;
};

class SceneLighting::AtlasLightMapProxy : public SceneLighting::ObjectProxy
{
public:
   explicit AtlasLightMapProxy(AtlasInstance2* terrain);

   U32 getValidationCrc() override { return 1; }
   // A copy of the terrain's light-map bitmap; false without one.
   bool storeToChunk(PersistInfo::PersistChunk* chunk) override;
   // A persistent texture from a copy of the stored bitmap becomes the
   // terrain's light map; false (relight) unless the bitmap is the
   // terrain's light-map size square, red, green, blue and alpha.
   bool restoreFromChunk(PersistInfo::PersistChunk* chunk) override;

   // Makes sure the terrain's light map is a kept bitmap of lightMapSize
   // square, red, green, blue and alpha (white until lit), so that the chunks have
   // somewhere to copy to. Null without a texture manager.
   static GBitmap* ensureLightMapBitmap(AtlasInstance2* terrain);
   // Whether a bitmap fits as the terrain's light map.
   static bool fitsTerrain(const GBitmap& bitmap, const AtlasInstance2& terrain);
};

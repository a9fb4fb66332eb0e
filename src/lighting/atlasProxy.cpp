// The streamed terrain's lighting proxies: its chunks' light maps and the
// light-map bitmap the cache file keeps.
#include "lighting/atlasProxy.h"

#include "atlas/core/atlasResourceStub.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/runtime/atlasInstance2.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "math/mathUtils.h"

#include <algorithm>
#include <cstring>

namespace
{
// Lights a streamed terrain chunk by chunk and keeps the result in one light-map bitmap that
// covers the whole terrain. For a chunk, prepareLight builds a temporary light map from the
// chunk's geometry, which geometryOf copies into the form the map takes; applyLight adds one light
// to it, and finishLighting merges it into the terrain's bitmap and drops it. The light-map proxy
// works on that shared bitmap as a whole: it creates a white one where none fits, and copies it to
// and from the cache's chunk.
lxAtlasChunkGeometry geometryOf(const AtlasGeomChunk& chunk)
{
   lxAtlasChunkGeometry g;
   g.positions.reserve(chunk.mVert.size());
   g.texCoords.reserve(chunk.mVert.size());
   for (const AtlasGeomChunk::Vertex& v : chunk.mVert)
   {
      g.positions.push_back(v.point);
      g.texCoords.push_back(v.texCoord);
   }
   g.indices = chunk.mIndex;
   g.localBox = chunk.mBounds;
   g.texStart.set(chunk.mTCRect[0], chunk.mTCRect[1]);
   g.texExtent.set(chunk.mTCRect[2], chunk.mTCRect[3]);
   return g;
}
} // namespace

// --- chunk proxy -------------------------------------------------------------------------------

SceneLighting::AtlasChunkProxy::AtlasChunkProxy(AtlasInstance2* terrain, AtlasResourceGeomStub* chunk)
    : ObjectProxy(terrain), mChunk(chunk)
{
   // The clamp keeps the shift below valid, as shifting a U32 by a negative count or by 32 or more
   // is undefined. With a light map of 1024, level 0 gets 1024 lexels a side and level 2 gets 256.
   // A size shifted down to 0 gets no map in prepareLight.
   const S32 level = chunk ? std::clamp(chunk->mLevel, 0, 31) : 0;
   mMapSize = U32(terrain->getLightMapSize()) >> level;
   const Box3F local = chunk ? chunk->mBounds : terrain->getObjBox();
   mTransformBox(local, terrain->getTransform(), mWorldBox);
}

SceneLighting::AtlasChunkProxy::~AtlasChunkProxy() = default;

AtlasInstance2* SceneLighting::AtlasChunkProxy::terrain() const
{
   // The casts are unchecked; they hold because the constructor accepts only an AtlasInstance2.
   // Callers test the result for null.
   return static_cast<AtlasInstance2*>(static_cast<SceneObject*>(object));
}

bool SceneLighting::AtlasChunkProxy::prepareLight(SceneLight* /*light*/)
{
   if (!terrain() || !LightManager::relightFilterAllows(mWorldBox, false))
      return false;
   // Built at the first light that passes the filter and then shared by the later ones. A chunk
   // whose geometry is not loaded gets no map, yet the method still returns true, and applyLight
   // and finishLighting then pass over it.
   if (!mLightMap && mChunk && mChunk->mChunk && mMapSize > 0)
   {
      mLightMap = std::make_unique<lxAtlasLightMap>(mMapSize, mMapSize, terrain(),
                                                    geometryOf(*mChunk->mChunk));
      // The grid: centred on the chunk, one lexel a step of its width and
      // depth over N, in the world.
      const MatrixF& toWorld = terrain()->getTransform();
      const Box3F& box = mChunk->mBounds;
      toWorld.mulPoint(box.getCenter(), mLightMap->origin);
      // A chunk 256 units wide with 128 lexels gets a step of 2 units. The steps are directions,
      // so they are transformed as vectors, without the translation that the origin receives.
      mLightMap->stepX.set((box.maxExtents.x - box.minExtents.x) / F32(mMapSize), 0, 0);
      mLightMap->stepY.set(0, (box.maxExtents.y - box.minExtents.y) / F32(mMapSize), 0);
      toWorld.mulVectorInPlace(mLightMap->stepX);
      toWorld.mulVectorInPlace(mLightMap->stepY);
      mLightMap->prepare();
   }
   return true;
}

void SceneLighting::AtlasChunkProxy::applyLight(SceneLight* light)
{
   if (mLightMap && terrain())
      mLightMap->lightLexels(light);
}

void SceneLighting::AtlasChunkProxy::finishLighting(bool commit)
{
   AtlasInstance2* target = terrain();
   if (commit && mLightMap && target && mChunk)
   {
      if (GBitmap* bitmap = target->getLightMap() ? target->getLightMap()->getBitmap() : nullptr)
      {
         // The chunk's grid position times its size gives its corner in the whole map: with 256
         // lexels a side, chunk (2, 1) starts at (512, 256).
         mLightMap->mergeLighting(bitmap, S32(U32(mChunk->mX) * mMapSize),
                                  S32(U32(mChunk->mY) * mMapSize));
         target->setLightMapDirty();
      }
   }
   // Dropped with or without a commit, so the next lighting starts from a fresh map.
   mLightMap.reset();
}

// --- light-map proxy ---------------------------------------------------------------------------

SceneLighting::AtlasLightMapProxy::AtlasLightMapProxy(AtlasInstance2* terrain) : ObjectProxy(terrain)
{
}

bool SceneLighting::AtlasLightMapProxy::fitsTerrain(const GBitmap& bitmap, const AtlasInstance2& terrain)
{
   const U32 size = U32(terrain.getLightMapSize());
   return bitmap.getWidth() == size && bitmap.getHeight() == size && bitmap.getFormat() == GFXFormatR8G8B8A8;
}

GBitmap* SceneLighting::AtlasLightMapProxy::ensureLightMapBitmap(AtlasInstance2* terrain)
{
   GFXTextureObject* texture = terrain->getLightMap();
   GBitmap* kept = texture ? texture->getBitmap() : nullptr;
   // A bitmap that fits is returned as it is, with its lighting kept; only a missing or unfit one
   // is replaced.
   if (kept && fitsTerrain(*kept, *terrain))
      return kept;
   const U32 size = U32(terrain->getLightMapSize());
   auto* bitmap = new GBitmap(size, size, false, GFXFormatR8G8B8A8);
   // Four bytes a texel, all 255: opaque white. The size_t cast keeps the product from wrapping in
   // 32 bits.
   std::memset(bitmap->getWritableBits(), 255, size_t(size) * size * 4);
   GFXTexHandle handle;
   if (!handle.setFromBitmap(bitmap, &GFXDefaultPersistentProfile, true))
      return nullptr;
   terrain->setLightMap(handle);
   return handle.getBitmap();
}

bool SceneLighting::AtlasLightMapProxy::storeToChunk(PersistInfo::PersistChunk* chunk)
{
   auto* terrain = static_cast<AtlasInstance2*>(static_cast<SceneObject*>(object));
   auto* stored = dynamic_cast<PersistInfo::TerrainChunk*>(chunk);
   GBitmap* bitmap = terrain && terrain->getLightMap() ? terrain->getLightMap()->getBitmap() : nullptr;
   if (!stored || !bitmap)
      return false;
   ObjectProxy::storeToChunk(chunk);
   // A deep copy, so lighting the terrain later does not change what the chunk holds.
   stored->lightMap = std::make_unique<GBitmap>(*bitmap);
   return true;
}

bool SceneLighting::AtlasLightMapProxy::restoreFromChunk(PersistInfo::PersistChunk* chunk)
{
   auto* terrain = static_cast<AtlasInstance2*>(static_cast<SceneObject*>(object));
   auto* stored = dynamic_cast<PersistInfo::TerrainChunk*>(chunk);
   // A stored map whose size no longer matches the terrain's light map is refused here, before
   // anything is changed.
   if (!terrain || !stored || !stored->lightMap || !fitsTerrain(*stored->lightMap, *terrain))
      return false;
   GFXTexHandle handle;
   // The texture gets its own copy, and the chunk keeps its bitmap. The terrain is touched only
   // after this succeeds, so a failure leaves its present light map in place.
   if (!handle.setFromBitmap(new GBitmap(*stored->lightMap), &GFXDefaultPersistentProfile, true))
      return false;
   ObjectProxy::restoreFromChunk(chunk);
   terrain->setLightMap(handle);
   return true;
}

// The clip-map batcher's lists and passes.
#include "atlas/runtime/atlasClipMapBatcher.h"

#include "atlas/core/atlasResourceStub.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

// Returns the axis-aligned box around the transformed box. All eight corners have to go through
// the matrix, because after a rotation the old minimum and maximum corners need not be the
// extremes. Turned a quarter about z, a box from (0, 0, 0) to (2, 1, 1) comes back as x -1 to 0, y
// 0 to 2, z 0 to 1.
Box3F atlasTransformBox(const Box3F& box, const MatrixF& matrix)
{
   // Starts inside out, so the first corner sets both the minimum and the maximum.
   Box3F out(Point3F(F32_MAX, F32_MAX, F32_MAX), Point3F(-F32_MAX, -F32_MAX, -F32_MAX));
   for (U32 corner = 0; corner < 8; ++corner)
   {
      // Each bit of the corner number picks one axis: corner 5 (binary 101) takes the maximum x,
      // the minimum y and the maximum z.
      Point3F p((corner & 1) ? box.maxExtents.x : box.minExtents.x,
                (corner & 2) ? box.maxExtents.y : box.minExtents.y,
                (corner & 4) ? box.maxExtents.z : box.minExtents.z);
      matrix.mulPointInPlace(p);
      out.minExtents.setMin(p);
      out.maxExtents.setMax(p);
   }
   return out;
}

namespace
{
// Clears the four stages that the largest level count uses, so no level texture stays bound after
// a pass, when an image cache may render into it.
void unbindStages(GFXDevice* device)
{
   for (U32 stage = 0; stage < 4; ++stage)
      device->setTexture(stage, nullptr);
}

// The limit is read from the console variable at each call, so a change takes effect at once.
// Unset or empty gives 16; text that is not a number gives 0, which keeps chunks out of the light
// list; a fraction is cut, so "2.7" gives 2.
S32 maxDynamicLights()
{
   const char* value = Con::getVariable("$pref::LightManager::lxAtlasMaxDynamicLights");
   return value && *value ? S32(std::atof(value)) : 16;
}
} // namespace

AtlasClipMapBatcher::AtlasClipMapBatcher() = default;

// Starts a new set of chunks. The lists hold bare pointers into the pool, so they are emptied
// together with it: a record from before this call must not be used afterwards. The three pointers
// are kept without ownership and have to outlive the passes; queue copes with each being null.
void AtlasClipMapBatcher::init(AtlasClipMap* clipMap, SceneState* state, SceneObject* object)
{
   mClipMap = clipMap;
   mState = state;
   mObject = object;
   for (Vector<QueuedChunk*>& list : mLevelLists)
      list.clear();
   mDetailList.clear();
   mFogList.clear();
   mLightList.clear();
   mUntexturedList.clear();
   mPool.recycleBlocks();
}

// Files one chunk under every pass that needs it. All the lists share a single pool record, so the
// distance, morph and level range are worked out once. A stub without a loaded chunk is left out
// silently.
void AtlasClipMapBatcher::queue(const Point3F& camera, AtlasResourceGeomStub* stub, F32 morph)
{
   AtlasGeomChunk* chunk = stub ? stub->mChunk : nullptr;
   if (!chunk)
      return;
   Point3F nearest, farthest;
   Point2F texMin, texMax;
   chunk->calculatePoints(camera, nearest, farthest, texMin, texMax);
   const F32 nearDistance = (camera - nearest).len();
   const F32 farDistance = (camera - farthest).len();
   // Corners become origin and extent, the form calculateClipStackLevels takes: (0.25, 0.5) to
   // (0.5, 1.0) turns into {0.25, 0.5, 0.25, 0.5}.
   const F32 texRect[4] = {texMin.x, texMin.y, texMax.x - texMin.x, texMax.y - texMin.y};
   const AtlasClipMap::LevelRange levels =
       mClipMap ? mClipMap->calculateClipStackLevels(nearDistance, farDistance, texRect)
                : AtlasClipMap::LevelRange{0, 1};

   QueuedChunk* record = static_cast<QueuedChunk*>(mPool.alloc(sizeof(QueuedChunk)));
   // Both ends of the range count: levels 3 to 5 are three levels. The signed value is kept for
   // the range check below, since the record's copy is narrowed to a byte.
   const S32 count = levels.last - levels.first + 1;
   *record = {U8(levels.first), U8(levels.last), U8(count), nearDistance, morph, chunk};

   // Fog is judged at the farthest point, with the height difference taken in both directions;
   // exceeding the threshold in either one is enough. Without a scene state no chunk is fogged.
   if (mState && (mState->fogFactor(farDistance, farthest.z - camera.z) > FogThreshold ||
                  mState->fogFactor(farDistance, camera.z - farthest.z) > FogThreshold))
      mFogList.push_back(record);
   // The nearest point decides, so a chunk that only partly reaches into the detail range is still
   // drawn with detail.
   if (nearDistance < mDetailDistance)
      mDetailList.push_back(record);
   if (mObject)
      if (LightManager* lights = LightManager::of(mObject))
      {
         const S32 maxLights = maxDynamicLights();
         if (maxLights > 0)
         {
            // This search only answers whether some light reaches the chunk. Its result sits in
            // the light manager, not in the record, so renderLight has to search again for each
            // chunk.
            findLights(*lights, stub->mBounds, maxLights);
            if (!lights->getBestLights().empty())
               mLightList.push_back(record);
            // The manager's list is shared, so it is emptied before the next chunk or any other
            // user searches.
            lights->clearBestLights();
         }
      }
   // Checked after the other lists are filled, so a terrain without a clip map still gets its
   // detail, light and fog passes.
   if (!mClipMap)
   {
      mUntexturedList.push_back(record);
      return;
   }
   if (count < S32(MinLevels) || count > S32(MaxLevels))
   {
      Con::errorf("AtlasClipMapBatcher::queue - got unexpected level count of %d", count);
      return;
   }
   mLevelLists[count - MinLevels].push_back(record);
}

// An unsupported count gives a shared empty list instead of an index outside the array. The
// reference shows the live list, which the next init empties.
const Vector<AtlasClipMapBatcher::QueuedChunk*>& AtlasClipMapBatcher::getLevelList(U32 count) const
{
   static const Vector<QueuedChunk*> none;
   if (count < MinLevels || count > MaxLevels)
      return none;
   return mLevelLists[count - MinLevels];
}

// Near chunks go first, so that the depth test can reject hidden pixels of those behind them.
// Equal distances keep their queue order. Only the textured level lists are sorted; the other
// lists stay in the order of queueing.
void AtlasClipMapBatcher::sort()
{
   for (Vector<QueuedChunk*>& list : mLevelLists)
      std::stable_sort(list.begin(), list.end(),
                       [](const QueuedChunk* a, const QueuedChunk* b)
                       { return a->nearDistance < b->nearDistance; });
}

// The order matters because each later pass blends with what is already in the frame: detail
// scales the base colour, light is added after that and so is not scaled by detail, and fog comes
// last to cover them all.
void AtlasClipMapBatcher::render()
{
   renderClipMap();
   renderDetail();
   renderLight();
   renderFog();
}

// The lights are compared with a world-space box, so the chunk's object-space bounds pass through
// the object's render transform first. Needs a non-null mObject; the result is left in the manager
// until clearBestLights.
void AtlasClipMapBatcher::findLights(LightManager& lights, const Box3F& bounds, S32 maxLights) const
{
   lights.findBestLightsForBox(mObject, atlasTransformBox(bounds, mObject->getRenderTransform()),
                               maxLights);
}

// Vertex constant 49 holds the morph for all the shader passes, so it must be set again before
// each chunk is drawn or the chunk takes the previous one's morph. The passes' own constants start
// at 50, or at 22 for fog.
void AtlasClipMapBatcher::setMorph(const QueuedChunk& record)
{
   const F32 morph[4] = {record.morph, 0.0f, 0.0f, 0.0f};
   GFXDevice::getActive()->setVertexShaderConstF(49, morph, 1);
}

void AtlasClipMapBatcher::renderClipMap()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   if (!mClipMap)
   {
      // No texturing: the chunks' shapes in the fixed-function state the
      // terrain object set up.
      for (const QueuedChunk* record : mUntexturedList)
         record->chunk->render();
      return;
   }
   for (U32 stage = 0; stage < 4; ++stage)
   {
      // Wrapping is what makes the toroidal level textures work: a window that runs past the
      // texture's edge continues at the opposite side.
      device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressWrap);
      device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressWrap);
      device->setSamplerStateCached(stage, GFXSAMPMagFilter, GFXTextureFilterLinear);
      device->setSamplerStateCached(stage, GFXSAMPMinFilter, GFXTextureFilterLinear);
      device->setSamplerStateCached(stage, GFXSAMPMipFilter, GFXTextureFilterLinear);
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPModulate);
   }
   const bool debugTextures = Con::getBoolVariable("$AtlasInstance2::renderDebugTextures");
   const F32 size = F32(mClipMap->getSize()), half = 0.5f * size;
   // Chunks are grouped by level count because each count has its own shader, which is then set
   // once per group.
   for (U32 count = MinLevels; count <= MaxLevels; ++count)
   {
      const Vector<QueuedChunk*>& list = getLevelList(count);
      if (list.empty())
         continue;
      device->setShader(mClipMap->getShader(count));
      for (const QueuedChunk* record : list)
      {
         F32 constants[4][4];
         for (S32 j = record->firstLevel; j <= record->lastLevel; ++j)
         {
            // Stages run opposite to levels: the coarsest level of the chunk is always on stage 0.
            // For levels 2 to 4, level 4 goes to stage 0, level 3 to stage 1 and level 2 to stage
            // 2.
            const U32 stage = U32(record->lastLevel - j);
            const AtlasClipMap::ClipStackEntry& entry = mClipMap->getEntry(U32(j));
            // The centre of the texels the level holds (its window may lag
            // behind the centre asked for, or be held inside the level), in
            // widths of the level texture.
            constants[stage][0] = (F32(entry.mOriginColumn) + half) / size;
            // With a size of 512 and an origin row of 768 this gives (768 + 256) / 512 = 2.0. The
            // value may exceed 1, as it counts texture widths from the start of the level.
            constants[stage][1] = (F32(entry.mOriginRow) + half) / size;
            constants[stage][2] = entry.mScale;
            constants[stage][3] = 0.0f;
            device->setTexture(stage, debugTextures ? entry.mDebugTexture.get() : entry.mLevelTexture.get());
         }
         // One register per level, from 50 up to 53 at four levels; only the rows filled above are
         // sent.
         device->setVertexShaderConstF(50, &constants[0][0], record->levelCount);
         setMorph(*record);
         record->chunk->render();
      }
   }
   unbindStages(device);
}

void AtlasClipMapBatcher::renderDetail()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   GFXShader* shader = atlasFindShader("AtlasShaderDetail");
   if (!shader)
   {
      Con::errorf("AtlasClipMapBatcher::renderDetail - no shader 'AtlasShaderDetail' present!");
      return;
   }
   device->setShader(shader);
   // The second value is the reciprocal of the fade length, so the two distances must differ. A
   // start of 50 and a distance of 150 give 0.01, and (d - 50) * 0.01 runs from 0 to 1 across the
   // fade.
   const F32 constants[4] = {mDetailFadeStart, 1.0f / (mDetailDistance - mDetailFadeStart),
                             mDetailScale, 0.0f};
   device->setVertexShaderConstF(50, constants, 1);
   device->setTexture(0, mDetailTexture);
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressWrap);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressWrap);
   device->setRenderState(GFXRSAlphaBlendEnable, true);
   // These two factors together give twice the product of the detail and frame colours: a detail
   // value of 0.5 leaves the frame as it was, darker values darken it and brighter ones brighten
   // it.
   device->setRenderState(GFXRSSrcBlend, GFXBlendDestColor);
   device->setRenderState(GFXRSDestBlend, GFXBlendSrcColor);
   for (const QueuedChunk* record : mDetailList)
   {
      setMorph(*record);
      record->chunk->render();
   }
   device->setRenderState(GFXRSAlphaBlendEnable, false);
   device->setRenderState(GFXRSAlphaTestEnable, false);
   unbindStages(device);
   device->disableShaders();
}

void AtlasClipMapBatcher::renderLight()
{
   // Nothing is lit without chunks in reach of a light; the materials are
   // looked up only then, so a terrain in a scene without dynamic lights
   // does not report missing materials every frame.
   GFXDevice* device = GFXDevice::getActive();
   LightManager* lights = LightManager::of(mObject);
   if (mLightList.empty() || !device || !lights)
      return;
   Material* material = dynamic_cast<Material*>(Sim::findObject("AtlasDynamicLightingMaterial"));
   if (!material)
   {
      Con::errorf("AtlasClipMapBatcher::renderLight - no material 'AtlasDynamicLightingMaterial' "
                  "found, skipping light rendering and spamming the console.");
      return;
   }
   Material* maskMaterial =
       dynamic_cast<Material*>(Sim::findObject("AtlasDynamicLightingMaskMaterial"));
   if (!maskMaterial)
   {
      Con::errorf("AtlasClipMapBatcher::renderLight - no material 'AtlasDynamicLightingMaskMaterial' "
                  "found, skipping light rendering and spamming the console.");
      return;
   }
   SceneRenderData data;
   if (mState)
      data.camPos = mState->getCameraPosition();
   data.objTrans = mObject->getRenderTransform();
   // Both instances are built once per pass and shared by all chunks and lights; they are freed on
   // every way out of the function.
   const std::unique_ptr<MatInstance> plain(MatInstance::constructFromMaterial(material));
   const std::unique_ptr<MatInstance> masked(MatInstance::constructFromMaterial(maskMaterial));
   plain->init(data, AtlasGeomChunk::VertexFormat);
   masked->init(data, AtlasGeomChunk::VertexFormat);
   const S32 maxLights = maxDynamicLights();
   for (const QueuedChunk* record : mLightList)
   {
      // Fills the manager's list anew for this chunk, with the limit read once for the whole pass.
      findLights(*lights, record->chunk->mBounds, maxLights);
      device->setTexture(0, nullptr);
      for (SceneLight* light : lights->getBestLights())
      {
         // Only point and spot lights are drawn here; other types are skipped though they count
         // towards the limit.
         if (light->type != SceneLight::Point && light->type != SceneLight::Spot)
            continue;
         // The light's range scale and falloff volume for its model.
         data.dynamicLight = LightManager::prepareDynamicLight(light);
         data.light = *light;
         setMorph(*record);
         MatInstance* instance = light->maskCube ? masked.get() : plain.get();
         // A material may need several passes, and the chunk is drawn once for each. The blend
         // states are set after setupPass so that they are the ones in force for the draw,
         // whatever the pass chose.
         while (instance->setupPass(data))
         {
            // Each light adds its share over what the base pass drew.
            device->setRenderState(GFXRSAlphaBlendEnable, true);
            device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
            device->setRenderState(GFXRSDestBlend, GFXBlendOne);
            device->setRenderState(GFXRSAlphaTestEnable, true);
            device->setRenderState(GFXRSAlphaFunc, GFXCmpGreater);
            device->setRenderState(GFXRSAlphaRef, 0);
            record->chunk->render();
         }
         data.dynamicLight = nullptr;
      }
      lights->clearBestLights();
   }
}

void AtlasClipMapBatcher::renderFog()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   GFXShader* shader = atlasFindShader("AtlasShaderFog");
   if (!shader)
   {
      Con::errorf("AtlasClipMapBatcher::renderFog - no shader 'AtlasShaderFog' present!");
      return;
   }
   device->setShader(shader);
   F32 fog[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   if (gClientSceneGraph)
   {
      // The fog distance, the visible distance and the visible distance scaled by this scene
      // state's modifier; without a state the last two are equal.
      fog[0] = gClientSceneGraph->getFogDistance();
      fog[1] = gClientSceneGraph->getVisibleDistance();
      fog[2] = gClientSceneGraph->getVisibleDistance() *
               (mState ? mState->getVisibleDistanceMod() : 1.0f);
      device->setTexture(0, gClientSceneGraph->getFogTexture());
   }
   device->setVertexShaderConstF(22, fog, 1);
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);
   device->setRenderState(GFXRSAlphaBlendEnable, true);
   // Ordinary blending by alpha: the fog colour replaces the frame in proportion to its alpha. The
   // alpha test below drops pixels with an alpha under 2 of 255, where the fog would hardly show.
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setRenderState(GFXRSAlphaTestEnable, true);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreaterEqual);
   device->setRenderState(GFXRSAlphaRef, 2);
   for (const QueuedChunk* record : mFogList)
   {
      setMorph(*record);
      record->chunk->render();
   }
   device->setRenderState(GFXRSAlphaBlendEnable, false);
   device->setRenderState(GFXRSAlphaTestEnable, false);
   unbindStages(device);
}

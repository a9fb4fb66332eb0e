// The mission lighting pass: start, the steps, progress, the cache file and
// the end of the pass.
#include "lighting/sceneLighting.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "atlas/runtime/atlasInstance2.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lighting/atlasProxy.h"
#include "lighting/interiorProxy.h"
#include "lighting/lightManager.h"
#include "lighting/lxPlanarLightMap.h"
#include "lighting/terrainProxy.h"
#include "platform/platformFile.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cstring>

namespace
{
F32 gLightingProgress = 0.0f;
bool gTerminateLighting = false;
std::string gCompletionCallback;
// Held through a SimObjectPtr, so it reads as null once the pass is deleted, by whatever route.
SimObjectPtr<SceneLighting> gCurrentPass;
U32 gMissionCrc = 0xFFFFFFFF;
// Taken when a pass is constructed; finishPass refreshes the interior textures only if the
// preference still has this value.
bool gVertexLightingAtStart = false;
SceneLighting::InteriorProxyFactory gInteriorProxyFactory = nullptr;

bool vertexLighting()
{
   return Con::getBoolVariable("$pref::Interior::VertexLighting", false);
}

const char* const kRule = "//-----------------------------------------------";

bool cacheLightingEnabled()
{
   return Con::getBoolVariable("$pref::sceneLighting::cacheLighting", true);
}

// lightScene reaches the pass through the game's hook.
const bool kHookInstalled = [] {
   setSceneLightingFn(&SceneLighting::startSceneLighting);
   return true;
}();
} // namespace

void lxSceneLightingProcessEvent::run(SimObject* object)
{
   if (auto* pass = dynamic_cast<SceneLighting*>(object))
      pass->processEvent(mStep, mIndex, mSubIndex);
}

// --- process-wide ------------------------------------------------------------------------------

U32 SceneLighting::now()
{
   return Platform::getTickCount();
}

void SceneLighting::setInteriorProxyFactory(InteriorProxyFactory factory)
{
   gInteriorProxyFactory = factory;
}

SceneLighting* SceneLighting::getCurrentPass()
{
   return gCurrentPass;
}

F32 SceneLighting::getProgress()
{
   return gLightingProgress;
}

SceneLighting::SceneLighting()
{
   (void)kHookInstalled;
   // Bound again by every pass: a restarted console has forgotten them.
   Con::addVariable("SceneLighting::lightingProgress", &gLightingProgress);
   Con::addVariable("SceneLighting::terminateLighting", &gTerminateLighting);
   gVertexLightingAtStart = vertexLighting();
}

SceneLighting::~SceneLighting()
{
   // litObjects holds raw pointers into the proxies that sceneObjects owns, so it is emptied
   // first. This also covers a pass that failed to register and was deleted directly.
   litObjects.clear();
   sceneObjects.clear();
}

void SceneLighting::onRemove()
{
   // A pass can be deleted between two slices of an Atlas chunk, while drawing is off; without
   // this call the device would stay blocked.
   setRenderingOff(false);
   litObjects.clear();
   sceneObjects.clear();
   // A pass that a newer one replaced leaves the newer one's progress.
   SceneLighting* current = gCurrentPass;
   if (!current || current == this)
   {
      gLightingProgress = 0.0f;
      gCurrentPass = nullptr;
   }
   Parent::onRemove();
}

bool SceneLighting::startSceneLighting(const char* callback, U32 flags)
{
   if (SceneLighting* running = gCurrentPass)
   {
      Con::errorf("SceneLighting:: forcing restart of lighting!");
      gCurrentPass = nullptr;
      running->deleteObject();
   }
   auto* pass = new SceneLighting;
   if (!pass->registerObject())
   {
      Con::errorf("SceneLighting:: Unable to register SceneLighting object!");
      delete pass;
      return false;
   }
   gCompletionCallback = callback ? callback : "";
   GameConnection* connection = GameConnection::getConnectionToServer();
   if (!connection)
   {
      // Nothing else would ever delete the object or call back.
      Con::errorf("SceneLighting:: no GameConnection");
      pass->deleteObject();
      finishPass(true);
      return false;
   }
   connection->addObject(pass);
   gLightingProgress = 0.0f;
   // Set before lightMission because finishPass takes the cache file name from gCurrentPass, also
   // when lightMission returns false.
   gCurrentPass = pass;
   gTerminateLighting = false;
   gMissionCrc = U32(connection->getMissionCRC());

   SimObjectPtr<SceneLighting> alive = pass;
   // False covers a cache hit as well as a failure: in both cases no step will run, so the pass is
   // ended and deleted here.
   if (pass->lightMission(flags))
      return true;
   finishPass(true);
   // The callback may have deleted the pass, or started another.
   if (SceneLighting* still = alive)
      still->deleteObject();
   return false;
}

void SceneLighting::finishPass(bool refreshInteriors)
{
   SceneLighting* pass = gCurrentPass;
   LightCache::purgeCacheFiles(pass ? pass->cacheFileName.c_str() : "");
   lxPlanarLightMap::clearShadowCasters();
   const bool vertex = vertexLighting();
   // A preference changed during the pass leaves both branches out. With it unchanged, vertex
   // lighting purges the textures and light-map lighting refreshes them.
   if (refreshInteriors && vertex == gVertexLightingAtStart)
   {
      if (vertex)
         InteriorLightMapManager::get().purgeTextures();
      else
         InteriorLightMapManager::get().refreshAllTextures();
   }
   if (!gCompletionCallback.empty())
   {
      // The script may start another pass, which assigns gCompletionCallback; the copy keeps the
      // characters valid until executef returns.
      const std::string callback = gCompletionCallback;
      Con::executef(1, callback.c_str());
   }
}

// --- gathering ---------------------------------------------------------------------------------

bool SceneLighting::isInterior(const SceneObject* object)
{
   return object && (object->getType() & InteriorObjectType);
}

bool SceneLighting::isTerrainProxy(const ObjectProxy* proxy) const
{
   return dynamic_cast<const TerrainProxy*>(proxy) != nullptr;
}

bool SceneLighting::isAtlasChunkProxy(const ObjectProxy* proxy)
{
   return dynamic_cast<const AtlasChunkProxy*>(proxy) != nullptr;
}

// One proxy per leaf chunk, then the light map's. They need neither the
// validation nor the resource checks. The terrain's light map gets a kept
// bitmap now: the chunks copy into it when they are done.
void SceneLighting::gatherAtlas(AtlasInstance2* terrain)
{
   // A terrain without a geometry TOC adds no proxies at all, not even the light map's.
   if (!terrain->getGeomTOC())
      return;
   AtlasLightMapProxy::ensureLightMapBitmap(terrain);
   Vector<AtlasResourceGeomStub*> leaves;
   terrain->collectLeafChunks(leaves);
   for (AtlasResourceGeomStub* leaf : leaves)
   {
      auto proxy = std::make_unique<AtlasChunkProxy>(terrain, leaf);
      // Called for the CRC it stores, which lightMission mixes into the cache file name; a result
      // of 0 does not drop the proxy.
      proxy->calculateValidation();
      sceneObjects.push_back(std::move(proxy));
   }
   auto proxy = std::make_unique<AtlasLightMapProxy>(terrain);
   proxy->calculateValidation();
   sceneObjects.push_back(std::move(proxy));
}

void SceneLighting::gatherObjects()
{
   Vector<SceneObject*> found;
   const F32 far = 1e9f;
   gClientContainer.findObjects(Box3F(-far, -far, -far, far, far, far),
                                TerrainObjectType | InteriorObjectType | AtlasObjectType, found);
   for (SceneObject* object : found)
   {
      if (!(object->getType() & InteriorObjectType))
         if (auto* atlas = dynamic_cast<AtlasInstance2*>(object))
         {
            gatherAtlas(atlas);
            continue;
         }
      std::unique_ptr<ObjectProxy> proxy;
      if (object->getType() & InteriorObjectType)
      {
         proxy.reset(gInteriorProxyFactory ? gInteriorProxyFactory(object) : createInteriorProxyForPass(object));
      }
      else if (auto* block = dynamic_cast<TerrainBlock*>(object))
         proxy = std::make_unique<TerrainProxy>(block);
      if (!proxy)
         continue;
      // A validation CRC of 0 means failure and skips the object before its resources are loaded.
      // A skipped object takes no part in the lighting, the file name or the cache.
      if (!proxy->calculateValidation())
         Con::errorf("Failed to calculate validation info for object.  Skipped.");
      else if (!proxy->loadResources())
         Con::errorf("Failed to load resources for object.  Skipped.");
      else
      {
         if (auto* terrain = dynamic_cast<TerrainProxy*>(proxy.get()))
            terrain->setPass(this);
         sceneObjects.push_back(std::move(proxy));
      }
   }
}

bool SceneLighting::lightMission(U32 flags)
{
   if (!gClientSceneGraph || !gClientSceneGraph->getLightManager())
      return false;
   LightManager* manager = gClientSceneGraph->getLightManager();
   manager->registerLights(true);
   LightManager::LightList all;
   manager->getAllLights(all);
   std::vector<SceneLight*> sorted(all.begin(), all.end());
   // std::unique drops equal neighbours only, so the pointers are sorted first: B, A, B becomes A,
   // B, B and then A, B. A light listed twice would otherwise be applied twice.
   std::sort(sorted.begin(), sorted.end());
   sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
   lights.clear();
   for (SceneLight* light : sorted)
      lights.push_back(light);
   if (lights.empty())
      return false;

   gatherObjects();
   if (sceneObjects.empty())
      return false;

   // The chunk proxies count here although loadCache and saveCache leave them out, so their CRCs
   // also help to decide the file name.
   std::vector<U32> crcs;
   for (const auto& proxy : sceneObjects)
      crcs.push_back(proxy->validationCrc);
   const U32 crc = LightCache::computeMissionCrc(crcs, gMissionCrc);
   if (!LightCache::makeCacheFileName(Con::getVariable("$Client::MissionFile"), crc,
                                      LightManager::prefs().lightingProfileQuality, cacheFileName))
   {
      Con::warnf("Invalid filename '%s'.  Failed to light mission.", cacheFileName.c_str());
      return false;
   }

   // Flags 0 tries the cache and then tests writing; ForceWritable skips the load but keeps the
   // write test; ForceAlways skips both. After a failed load the pass goes on to relight.
   if (!(flags & (ForceAlways | ForceWritable)) && loadCache())
   {
      Con::printf(" Successfully loaded mission lighting file: '%s'", cacheFileName.c_str());
      if (!Platform::touchFile(cacheFileName.c_str()))
         Con::warnf("  Failed to touch file '%s'.  File may be read only.", cacheFileName.c_str());
      return false;
   }

   // Opening the file now finds an unwritable path before the long lighting work rather than at
   // the save in stepComplete.
   if (!(flags & ForceAlways))
   {
      FileStream file;
      if (!ResManager::openFileForWrite(file, cacheFileName.c_str()))
      {
         Con::errorf("SceneLighting::Light: Failed to light mission.  File '%s' cannot be written "
                     "to.",
                     cacheFileName.c_str());
         return false;
      }
      file.close();
   }

   // Left until the cache has been ruled out, so a cache hit spares this work.
   for (const auto& proxy : sceneObjects)
      proxy->prepareForLighting();
   postStep(StepStart, 0, -1);
   return true;
}

// --- cache -------------------------------------------------------------------------------------

bool SceneLighting::loadCache()
{
   PersistInfo info;
   if (!LightCache::loadCacheFile(cacheFileName.c_str(), gMissionCrc, info))
      return false;
   // The chunk proxies store nothing: the file holds the other proxies'
   // chunks only. They stay in the pass, should it have to relight.
   std::vector<ObjectProxy*> stored;
   std::vector<U32> crcs;
   for (const auto& proxy : sceneObjects)
      if (!isAtlasChunkProxy(proxy.get()))
      {
         stored.push_back(proxy.get());
         crcs.push_back(proxy->validationCrc);
      }
   if (!LightCache::chunksMatchProxies(info, crcs))
      return false;
   for (size_t k = 0; k < stored.size(); ++k)
   {
      ObjectProxy* proxy = stored[k];
      // Chunk 0 is the mission chunk, so stored[0] takes chunks[1], stored[1] takes chunks[2] and
      // so on.
      PersistInfo::PersistChunk* chunk = info.chunks[k + 1].get();
      SceneObject* object = proxy->object;
      // The type is compared before restoreFromChunk, which may then rely on it. A failure
      // part-way leaves the earlier proxies restored, and lightMission goes on to relight the
      // mission.
      if (!object || chunk->chunkType != chunkTypeOf(proxy) || !proxy->restoreFromChunk(chunk))
         return false;
   }
   return true;
}

U32 SceneLighting::chunkTypeOf(const ObjectProxy* proxy)
{
   // Tested before the object's type because such a proxy would otherwise get TerrainChunkType.
   // The answers have to agree with the chunk classes saveCache creates, or loadCache rejects the
   // file.
   if (dynamic_cast<const AtlasLightMapProxy*>(proxy))
      return PersistInfo::PersistChunk::AtlasLightMapChunkType;
   return isInterior(proxy->object) ? PersistInfo::PersistChunk::InteriorChunkType
                                    : PersistInfo::PersistChunk::TerrainChunkType;
}

bool SceneLighting::saveCache()
{
   PersistInfo info;
   auto mission = std::make_unique<PersistInfo::MissionChunk>();
   mission->chunkCrc = PersistInfo::Version ^ gMissionCrc;
   info.chunks.push_back(std::move(mission));
   for (const auto& proxy : sceneObjects)
   {
      SceneObject* object = proxy->object;
      // Skipping a vanished object would shift the later chunks by one place and break the pairing
      // in loadCache, so the save fails instead. Nothing has been written at this point.
      if (!object)
         return false;
      if (isAtlasChunkProxy(proxy.get()))
         continue;
      std::unique_ptr<PersistInfo::PersistChunk> chunk;
      if (dynamic_cast<AtlasLightMapProxy*>(proxy.get()))
         chunk = std::make_unique<PersistInfo::AtlasLightMapChunk>();
      else if (object->getType() & InteriorObjectType)
         chunk = std::make_unique<PersistInfo::InteriorChunk>();
      else if (object->getType() & TerrainObjectType)
         chunk = std::make_unique<PersistInfo::TerrainChunk>();
      else
         return false;
      if (!proxy->storeToChunk(chunk.get()))
         return false;
      info.chunks.push_back(std::move(chunk));
   }
   return LightCache::saveCacheFile(cacheFileName.c_str(), info);
}

// --- steps -------------------------------------------------------------------------------------

void SceneLighting::postStep(S32 step, S32 index, S32 subIndex)
{
   // Posting instead of calling lets the current handler return first, so a long pass does not
   // nest its steps. The queue owns the event.
   Sim::postEvent(this, new lxSceneLightingProcessEvent(step, index, subIndex),
                  Sim::getCurrentTime() + 1);
}

void SceneLighting::setRenderingOff(bool off)
{
   // Makes repeated calls harmless: stepKitObjectDone and onRemove turn drawing on without knowing
   // whether it was off, and a pass that never stopped it leaves the device alone.
   if (off == mRenderingOff)
      return;
   mRenderingOff = off;
   if (GFXDevice* device = GFXDevice::getActive())
      device->setRenderingAllowed(!off);
}

void SceneLighting::repaint()
{
   if (Canvas)
      Canvas->repaint();
}

F32 SceneLighting::secondsSince(U32 start) const
{
   // The unsigned difference survives one wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
   // ms, giving 0.032.
   return F32(now() - start) * 0.001f;
}

void SceneLighting::setBaseProgress(S32 light, S32 object)
{
   const S32 total = S32(lights.size()) * S32(litObjects.size());
   if (total == 0)
      return;
   // Lights are the outer loop here. With 2 lights and 4 objects, light 1 and object 2 give 6 of
   // 8, so 6 / 16 = 0.375. The closing call passes both counts, 2 * 4 + 4 = 12, which min cuts to
   // 8 for exactly 0.5.
   const S32 done = std::min(total, light * S32(litObjects.size()) + object);
   gLightingProgress = F32(done) / F32(2 * total);
}

void SceneLighting::setKitProgress(S32 light, S32 object)
{
   const S32 total = S32(lights.size()) * S32(litObjects.size());
   if (total == 0)
      return;
   // Objects are the outer loop here, unlike the base phase. With 2 lights and 4 objects, light 1
   // of object 2 gives 5 of 8, so 5 / 16 + 0.5 = 0.8125.
   const S32 done = std::min(total, object * S32(lights.size()) + light);
   gLightingProgress = F32(done) / F32(2 * total) + 0.5f;
}

void SceneLighting::printObjectLine(const char* indent, S32 object)
{
   // The caller must pass a valid index. An object deleted meanwhile yields null, which the cast
   // passes on, so the plain line is printed.
   SceneObject* target = litObjects[size_t(object)]->object;
   auto* interior = dynamic_cast<InteriorInstance*>(target);
   if (interior && interior->mInteriorFileName && *interior->mInteriorFileName)
      Con::printf("%sLighting interior object %d of %d (%s)...", indent, object + 1,
                  S32(litObjects.size()), interior->mInteriorFileName);
   else
      Con::printf("%sLighting object %d of %d...", indent, object + 1, S32(litObjects.size()));
}

void SceneLighting::processEvent(S32 step, S32 index, S32 subIndex)
{
   // For StepKitLightSlice and StepBaseObject, index is the light and subIndex the object; for
   // StepKitObject, index is the object. An unknown step posts nothing, which would end the chain.
   switch (step)
   {
   case StepStart:
      stepStart();
      break;
   case StepComplete:
      stepComplete();
      break;
   case StepKitStart:
      stepKitStart();
      break;
   case StepKitObject:
      stepKitObject(index);
      break;
   case StepKitObjectDone:
      stepKitObjectDone(index);
      break;
   case StepKitLightSlice:
      stepKitLightSlice(index, subIndex);
      break;
   case StepBaseStart:
      stepBaseStart();
      break;
   case StepBaseLight:
      stepBaseLight(index);
      break;
   case StepBaseNextLight:
      stepBaseNextLight(index);
      break;
   case StepBaseObject:
      stepBaseObject(index, subIndex);
      break;
   default:
      break;
   }
}

void SceneLighting::stepStart()
{
   Con::printf("%s", "");
   Con::printf("%s", kRule);
   Con::printf("Corvel Lighting Pack");
   Con::printf("%s", "");
   Con::printf("Starting scene lighting...");
   passStartTime = now();
   for (const auto& proxy : sceneObjects)
   {
      SceneObject* object = proxy->object;
      if (!object)
      {
         Con::errorf("   SceneLighting:: missing sceneobject on light start");
         continue;
      }
      if (auto* interior = dynamic_cast<InteriorInstance*>(object))
         for (U32 level = 0; level < interior->getNumDetailLevels(); ++level)
            if (Interior* detail = interior->getDetailLevel(level))
               InteriorLightMapManager::get().releaseInstanceTextures(detail->mLMHandle,
                                                                      interior->getLightMapEntry());
   }
   repaint();
   postStep(StepBaseStart, 0);
}

void SceneLighting::stepBaseStart()
{
   Con::printf("  Starting Zorvik based scene lighting...");
   repaint();
   postStep(StepBaseLight, 0);
}

void SceneLighting::stepBaseLight(S32 light)
{
   // An index one past the last light is how the phase ends: stepBaseNextLight sees it and moves
   // to the kit phase. With one vector light the order is light 0, its objects, next light 0,
   // light 1, next light 1, kit start.
   if (light < 0 || light >= S32(lights.size()))
   {
      postStep(StepBaseNextLight, light);
      return;
   }
   SceneLight* current = lights[light];
   if (current->type != SceneLight::Vector)
   {
      postStep(StepBaseLight, light + 1);
      return;
   }
   Con::printf("    Lighting with light #%d (Zorvik vector light)...", light + 1);
   litObjects.clear();
   for (const auto& proxy : sceneObjects)
   {
      SceneObject* object = proxy->object;
      if (!object)
      {
         Con::errorf("      SceneLighting:: missing sceneobject on light start");
         continue;
      }
      // A terrain is listed if it accepts this light. Interiors are listed regardless, because
      // terrain proxies look for shadow casters in litObjects; streamed-terrain proxies match
      // neither case and stay out.
      if (isTerrainProxy(proxy.get()) ? proxy->prepareLight(current) : isInterior(object))
         litObjects.push_back(proxy.get());
   }
   repaint();
   postStep(StepBaseObject, light, 0);
}

void SceneLighting::stepBaseObject(S32 light, S32 object)
{
   if (light < 0 || light >= S32(lights.size()) || object < 0 || object >= S32(litObjects.size()))
   {
      postStep(StepBaseNextLight, light);
      return;
   }
   ObjectProxy* proxy = litObjects[size_t(object)];
   // A pending proxy comes back with the same indices; its start time and log line must not be
   // repeated, so the time printed at the end covers all its steps.
   const bool resuming = proxy->object && proxy->lightingPending();
   if (!resuming)
   {
      objectStartTime = now();
      printObjectLine("      ", object);
      repaint();
   }
   if (isTerrainProxy(proxy) && proxy->object)
   {
      if (resuming)
         proxy->continueLighting();
      else
         proxy->applyLight(lights[light]);
      if (proxy->object && proxy->lightingPending())
      {
         // The rest of this light on this object in the next steps.
         repaint();
         postStep(StepBaseObject, light, object);
         return;
      }
   }
   setBaseProgress(light, object);
   Con::printf("      Object lighting complete (%3.3f seconds)", secondsSince(objectStartTime));
   repaint();
   postStep(StepBaseObject, light, object + 1);
}

void SceneLighting::stepBaseNextLight(S32 light)
{
   if (light < S32(lights.size()))
   {
      repaint();
      postStep(StepBaseLight, light + 1);
      return;
   }
   setBaseProgress(S32(lights.size()), S32(litObjects.size()));
   Con::printf("  Zorvik based scene lighting complete (%3.3f seconds)", secondsSince(passStartTime));
   repaint();
   postStep(StepKitStart, 0);
}

void SceneLighting::stepKitStart()
{
   Con::printf("  Starting Corvel Lighting Pack scene lighting...");
   // The list still holds the objects of the last vector light. It is rebuilt with every proxy
   // whose object lives, streamed terrain included, and then stays fixed so that the object
   // indices in posted steps remain valid.
   litObjects.clear();
   for (const auto& proxy : sceneObjects)
   {
      if (proxy->object)
         litObjects.push_back(proxy.get());
      else
         Con::errorf("   SceneLighting:: missing sceneobject on light start");
   }
   LightingStats::get().reset();
   LightingStats::get().interiorObjectCount += S32(litObjects.size());
   repaint();
   postStep(StepKitObject, 0);
}

void SceneLighting::stepKitObject(S32 object)
{
   if (object < 0 || object >= S32(litObjects.size()))
   {
      stepKitObjectDone(object);
      return;
   }
   ObjectProxy* proxy = litObjects[size_t(object)];
   if (isAtlasChunkProxy(proxy))
   {
      Con::printf("    Lighting Atlas chunk object %d of %d...", object + 1, S32(litObjects.size()));
      setRenderingOff(true);
   }
   else
      printObjectLine("    ", object);
   // All lights are offered before any is applied, and the answers are ignored here, so a proxy
   // has to cope by itself with applyLight for a light it refused.
   for (SceneLight* light : lights)
      if (proxy->object)
         proxy->prepareLight(light);
   objectStartTime = now();
   repaint();
   stepKitLightSlice(0, object);
}

void SceneLighting::stepKitLightSlice(S32 light, S32 object)
{
   if (light < 0 || light >= S32(lights.size()) || object < 0 || object >= S32(litObjects.size()))
   {
      stepKitObjectDone(object);
      return;
   }
   ObjectProxy* proxy = litObjects[size_t(object)];
   const bool terrain = isTerrainProxy(proxy);
   const U32 sliceStart = now();
   S32 next = light;
   // At least one light runs per slice, and time is checked between lights only. If lights take
   // 300 ms each, light 0 ends at 300, light 1 at 600, and the slice stops before light 2.
   for (; next < S32(lights.size()); ++next)
   {
      if (next > light && now() - sliceStart >= SliceMilliseconds)
         break;
      SceneLight* current = lights[next];
      // Unfinished work comes before a new applyLight. A terrain skips vector lights because the
      // base phase has dealt with them; an Atlas chunk is no TerrainProxy and gets them here.
      if (proxy->object && proxy->lightingPending())
         proxy->continueLighting();
      else if (proxy->object && !(terrain && current->type == SceneLight::Vector))
         proxy->applyLight(current);
      // A light left pending comes back first in the next step.
      if (proxy->object && proxy->lightingPending())
         break;
      setKitProgress(next, object);
   }
   repaint();
   // next is the unfinished light, the first one not begun, or the light count, which makes the
   // following step finish the object.
   postStep(StepKitLightSlice, next, object);
}

void SceneLighting::stepKitObjectDone(S32 object)
{
   if (object >= 0 && object < S32(litObjects.size()))
   {
      Con::printf("    Object lighting complete (%3.3f seconds)", secondsSince(objectStartTime));
      ObjectProxy* proxy = litObjects[size_t(object)];
      if (proxy->object)
         proxy->finishLighting(true);
      setRenderingOff(false);
      repaint();
      // A direct call, yet the nesting stays shallow: stepKitObject runs one slice, which posts
      // its successor, or past the last object comes back here to close the phase.
      stepKitObject(object + 1);
      return;
   }
   setKitProgress(S32(lights.size()), S32(litObjects.size()));
   Con::printf("  Corvel Lighting Pack scene lighting complete (%3.3f seconds)",
               secondsSince(passStartTime));
   LightingStats::get().print();
   repaint();
   postStep(StepComplete, 0);
}

void SceneLighting::stepComplete()
{
   if (cacheLightingEnabled())
   {
      // Must come before finishPass, whose callback may delete this pass and its proxies. A failed
      // save is logged and the lighting stays in use.
      if (saveCache())
         Con::printf("Successfully saved mission lighting file: '%s'", cacheFileName.c_str());
      else
         Con::errorf("SceneLighting::light: unable to persist lighting!");
   }
   Con::printf("Scene lighting complete (%3.3f seconds)", secondsSince(passStartTime));
   Con::printf("%s", kRule);
   Con::printf("%s", "");
   repaint();
   // From finishPass on, this may dangle, so the weak pointer decides whether there is still
   // something to delete.
   SimObjectPtr<SceneLighting> self = this;
   finishPass(true);
   // The callback may have deleted this pass already.
   if (SceneLighting* alive = self)
      alive->deleteObject();
}

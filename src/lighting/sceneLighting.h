// The mission lighting pass: after a mission has loaded, the static lights
// are baked into the light maps of the terrain blocks and the placed
// interiors, or read back from the mission's light-cache file. Each lit
// object is represented by a proxy that knows how to light one kind of
// scene object and how to store its result in, and restore it from, a
// chunk of the cache file. A streamed terrain is lit through one proxy per
// chunk of its deepest level (each a light map of its own, copied into the
// terrain's light-map bitmap, which the pass creates when it gathers the
// terrain) and one that keeps that bitmap in the cache file; the base
// phase leaves streamed terrains to the kit phase. Main thread only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "lighting/persistInfo.h"
#include "sim/sceneObject.h"

#include <memory>
#include <string>
#include <vector>

class AtlasInstance2;
struct SceneLight;

class SceneLighting : public SimObject
{
public:
   typedef SimObject Parent;

   // The common base of the proxies. The pass calls, per object:
   // calculateValidation and loadResources when it gathers the objects,
   // prepareForLighting once before the first step, prepareLight for every
   // light and applyLight for those it accepted, finishLighting at the end;
   // storeToChunk / restoreFromChunk for the cache file.
   class ObjectProxy
   {
   public:
      explicit ObjectProxy(SceneObject* obj) : object(obj) {}
      virtual ~ObjectProxy() = default;

      virtual bool loadResources() { return true; }
      virtual void prepareForLighting() {}
      virtual bool prepareLight(SceneLight* /*light*/) { return false; }
      virtual void applyLight(SceneLight* /*light*/) {}
      virtual void finishLighting(bool /*commit*/) {}
      // A proxy whose applyLight is too much work for one main-loop pass
      // leaves the rest pending; the pass then calls continueLighting in
      // later steps (before it moves on) until nothing is pending.
      virtual bool lightingPending() const { return false; }
      virtual void continueLighting() {}
      virtual U32 getValidationCrc() = 0;
      virtual bool restoreFromChunk(PersistInfo::PersistChunk* chunk)
      {
         validationCrc = chunk->chunkCrc;
         return true;
      }
      virtual bool storeToChunk(PersistInfo::PersistChunk* chunk)
      {
         chunk->chunkCrc = validationCrc;
         return true;
      }

      // Stores getValidationCrc; false when it is 0.
      bool calculateValidation()
      {
         validationCrc = getValidationCrc();
         return validationCrc != 0;
      }
      bool matchesChunk(const PersistInfo::PersistChunk* chunk) const
      {
         return chunk->chunkCrc == validationCrc;
      }

      SimObjectPtr<SceneObject> object;
      U32 validationCrc = 0;
   };

   class TerrainProxy;
   class InteriorProxy;
   class AtlasChunkProxy;
   class AtlasLightMapProxy;

   // The modes of lightScene: relight even when a cache file exists, and
   // (ForceAlways) do not test whether the cache file can be written.
   enum Flags : U32
   {
      ForceAlways = 1,
      ForceWritable = 2,
   };
   // The steps of a pass, each one main-loop time event.
   enum Step : S32
   {
      StepStart = 0,
      StepComplete = 1,
      StepKitStart = 2,
      StepKitObject = 3,
      StepKitObjectDone = 4,
      StepKitLightSlice = 5,
      StepBaseStart = 6,
      StepBaseLight = 7,
      StepBaseNextLight = 8,
      StepBaseObject = 9,
   };
   // How long one slice of lights on one object may run before the pass
   // yields to the main loop.
   static constexpr U32 SliceMilliseconds = 500;

   // The pass's millisecond clock: the system tick count (tests set its
   // source with Platform::setTickCountSource).
   static U32 now();

   // The interiors' proxies come from a factory: by default the interior
   // lighting's (createInteriorProxyForPass); tests may install their own,
   // null restores the default. The factory gets each object of the
   // interior type and returns a new proxy (the pass owns it) or null to
   // skip the object. The pass stores and restores an interior proxy
   // through an InteriorChunk, lists it in the base phase and applies every
   // light to it in the kit phase; terrain proxies take the shadows of the
   // interiors in the pass's litObjects.
   using InteriorProxyFactory = ObjectProxy* (*)(SceneObject* interior);
   static void setInteriorProxyFactory(InteriorProxyFactory factory);

   // Starts a pass (lightScene). True when a pass now runs in steps; false
   // when the lighting came from the cache or did not start; either way the
   // callback (a global script function, may be empty) runs exactly once
   // when the lighting is done.
   static bool startSceneLighting(const char* callback, U32 flags);
   // The running pass, or null.
   static SceneLighting* getCurrentPass();
   // $SceneLighting::lightingProgress: 0 .. 0.5 in the base phase, .. 1 in
   // the kit phase, 0 again when the pass object goes.
   static F32 getProgress();
   // The end of every pass: trims the cache folder, refreshes the interior
   // light-map textures and calls the callback.
   static void finishPass(bool refreshInteriors);

   SceneLighting();
   ~SceneLighting() override;
   void onRemove() override;

   // Gathers lights and objects, restores from the cache or prepares the
   // lighting and posts the first step; false when no steps run.
   bool lightMission(U32 flags);
   // One step (the event's handler).
   void processEvent(S32 step, S32 index, S32 subIndex);
   // The cache file: restore every proxy / store every proxy.
   bool loadCache();
   bool saveCache();

   std::vector<std::unique_ptr<ObjectProxy>> sceneObjects;
   // The proxies the current phase works on (not owned).
   std::vector<ObjectProxy*> litObjects;
   Vector<SceneLight*> lights;
   U32 passStartTime = 0;
   U32 objectStartTime = 0;
   std::string cacheFileName;

private:
   bool mRenderingOff = false;
   void postStep(S32 step, S32 index, S32 subIndex = -1);
   void repaint();
   bool isTerrainProxy(const ObjectProxy* proxy) const;
   static bool isInterior(const SceneObject* object);
   static bool isAtlasChunkProxy(const ObjectProxy* proxy);
   // The chunk type a proxy stores to and restores from.
   static U32 chunkTypeOf(const ObjectProxy* proxy);
   void gatherObjects();
   void gatherAtlas(AtlasInstance2* terrain);
   void setBaseProgress(S32 light, S32 object);
   void setKitProgress(S32 light, S32 object);
   F32 secondsSince(U32 start) const;
   void printObjectLine(const char* indent, S32 object);

   // Drawing is off while a streamed-terrain chunk is lit.
   void setRenderingOff(bool off);

   void stepStart();
   void stepBaseStart();
   void stepBaseLight(S32 light);
   void stepBaseObject(S32 light, S32 object);
   void stepBaseNextLight(S32 light);
   void stepKitStart();
   void stepKitObject(S32 object);
   void stepKitLightSlice(S32 light, S32 object);
   void stepKitObjectDone(S32 object);
   void stepComplete();
};

// One step of a pass, posted to the SceneLighting object; dropped with it.
class lxSceneLightingProcessEvent : public SimEvent
{
public:
   lxSceneLightingProcessEvent(S32 step, S32 index, S32 subIndex)
      : mStep(step), mIndex(index), mSubIndex(subIndex)
   {
   }
   void run(SimObject* object) override;

private:
   S32 mStep;
   S32 mIndex;
   S32 mSubIndex;
};

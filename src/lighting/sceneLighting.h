// The mission lighting pass: after a mission has loaded, the static lights
// are baked into the light maps of the terrain blocks and the placed
// interiors, or read back from the mission's light-cache file. Each lit
// object is represented by a proxy that knows how to light one kind of
// scene object and how to store its result in, and restore it from, a
// chunk of the cache file. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "lighting/persistInfo.h"
#include "sim/sceneObject.h"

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
};

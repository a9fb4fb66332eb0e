// LightManager: collects the scene's lights each frame (or each mission
// lighting pass) and, for every object about to be drawn, picks the few
// that matter most to it, makes up an ambient light matching the object's
// surroundings and leaves the choice in the best-light list that the shape,
// interior, terrain and streamed-terrain renderers read.
//
// The client scene graph owns one: it registers every light at the start of
// a rendered frame (each member of "LightSet" submits its lights) and
// unregisters them at the end; renderers call setupLights (or the terrain
// and box variants) before drawing an object and clearBestLights after.
// Registered lights belong to their submitters, which keep them alive until
// unregisterAllLights; the manager never frees a light.
//
// Ranking: every light gets an integer score, value x weight x 1024, where
// the value comes from the light's lighting model and the weight favours
// directional and ambient lights (6), lights of the object's light group
// (6) and static lights (4). The score is computed in 64 bits and clamped
// to the largest signed 32-bit value, so a point light on top of the object
// (whose attenuation can reach a million) still ranks first instead of
// wrapping round to a negative score.
//
// Main thread only: the lighting properties, the zone filter, the made-up
// ambient light and the statistics are process-wide, so one object is set
// up at a time.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "lighting/sceneLight.h"
#include "math/mBox.h"
#include "math/mSphere.h"

#include <functional>

class GFXTextureObject;
class Material;
class MatInstance;
class SceneObject;
class SimObject;

class LightManager
{
public:
   typedef Vector<SceneLight*> LightList;
   // A pass of the multi-light shaders: one or two lights.
   struct LightPass
   {
      SceneLight* first = nullptr;
      SceneLight* second = nullptr;
   };
   typedef Vector<LightPass> LightPassList;

   // The light-group members of an object: the lighting system's light
   // objects answer through this (null when the ghost is no light object or
   // does not light its group now).
   typedef SceneLight* (*LightGroupResolver)(SimObject* ghost);
   static void setLightGroupResolver(LightGroupResolver resolver);

   LightManager();
   LightManager(const LightManager&) = delete;
   LightManager& operator=(const LightManager&) = delete;

   // Clears the lighting properties and binds the $pref::LightManager:: and
   // SceneLighting:: variables to prefs().
   static void registerPrefs();

   // unregisterAllLights, then every member of "LightSet" submits its
   // lights (lightingScene: the mission lighting pass's static lights).
   void registerLights(bool lightingScene);
   // Empties the registered and local lights and the sun slot (the best
   // lights stay).
   void unregisterAllLights();
   // Takes the owner's first zones (at most two) into the light unless
   // zonesKnown, then appends it; a null light is ignored.
   void registerLight(SceneLight* light, SimObject* owner, bool zonesKnown);
   // The sun slot (index 0); a rendered frame's sun fills it.
   void setSunLight(SceneLight* light) { mSunLight = light; }
   // The special slot, or the default light when it is empty. Never null.
   SceneLight* getGlobalLight(U32 index);
   static SceneLight& getDefaultLight();

   // Registered then local lights, every light once.
   void getAllLights(LightList& out) const;
   const LightList& getRegisteredLights() const { return mRegisteredLights; }
   const LightList& getBestLights() const { return mBestLights; }

   // Selection for drawing one object; callers draw it, then clearBestLights.
   void setupLights(SceneObject* object);
   // The base pass's lights as the materials read them: the best
   // directional or ambient light and a black second one; false (nothing
   // written) when the list holds none.
   bool copyRenderLights(SceneLight& first, SceneLight& second) const;
   // setupLights for one object's drawing, clearBestLights when it ends;
   // nothing without a light manager.
   class ObjectScope
   {
   public:
      explicit ObjectScope(SceneObject* object);
      ~ObjectScope();
      ObjectScope(const ObjectScope&) = delete;
      ObjectScope& operator=(const ObjectScope&) = delete;

   private:
      LightManager* mManager;
   };
   // The light manager of the object's scene graph, or null.
   static LightManager* of(const SceneObject* object);
   // Range-mode selection on the box centre +- halfSize (terrain blocks).
   void setupTerrainLights(SceneObject* terrain, const Point3F& center, F32 halfSize,
                           S32 maxLights);
   // Range-mode selection on a world box (streamed-terrain chunks).
   void setupBoxLights(SceneObject* object, const Box3F& box, S32 maxLights);
   // The streamed terrain's name for setupBoxLights.
   void findBestLightsForBox(SceneObject* object, const Box3F& box, S32 maxLights)
   {
      setupBoxLights(object, box, maxLights);
   }
   void findBestLights(const Box3F& box, S32 maxLights, bool rangeMode);
   void scoreLight(SceneLight* light, const Box3F& box, const SphereF& sphere, bool rangeMode);
   void clearBestLights();
   void setZoneFilter(bool enable, SimObject* object);

   // Groups lights into passes of one or two for the multi-light shaders.
   static void buildLightPasses(const LightList& lights, LightPassList& out);
   // The dynamic-lighting variant of material for light, or null.
   static MatInstance* getDynamicLightingMaterial(MatInstance* material, const SceneLight* light,
                                                  bool tryDual);
   // Readies a point or spot light for a dynamic-light pass: its range
   // scale (0.5 / the model's range) and lighting matrix map world offsets
   // from the light into its model's falloff volume, which is returned
   // (null without a device that has volume textures).
   static GFXTextureObject* prepareDynamicLight(SceneLight* light);
   // The relight filter of the lighting pass and the world editor.
   static bool relightFilterAllows(const Box3F& worldBox, bool force);
   // Outlines, in magenta, the interiors of the server container that the
   // relight filter accepts (forced) and that ignored does not refuse.
   static void renderRelightFilter(const std::function<bool(SceneObject*)>& ignored);

   // Where the world editor's camera stands (the relight filter's centre).
   static void setEditorCameraPosition(const Point3F& position);

   // --- process-wide lighting properties, written by setupLights ----------------------
   struct LightingProperties
   {
      bool receiveSunLight = false;
      bool adaptiveSelfIllumination = false;
      bool customAmbientLighting = false;
      bool customAmbientForSelfIllumination = false;
      bool collectSelfIllumination = false;
      ColorF selfIlluminationColor{0.0f, 0.0f, 0.0f, 1.0f};
   };
   static LightingProperties& getProperties();
   static SceneLight& getMadeUpAmbientLight();
   static bool isZoneFilterActive();
   static S32 getZoneFilterZone(U32 index);

   // The preferences, bound to their script variables by registerPrefs.
   struct Prefs
   {
      S32 maxBestLights = 10;
      S32 lightingProfileQuality = 0;
      bool lightingProfileAllowShadows = true;
      bool useDynamicShadows = true;
      bool useDynamicRangeLighting = true;
      bool useDRLHighDynamicRange = false;
      bool useDynamicLightingDualOptimization = true;
      S32 dynamicShadowDetailSize = 0;
      S32 dynamicShadowQuality = 0;
      bool multipleDynamicShadows = true;
      bool showCacheStats = false;
      F32 atlasMaxDynamicLights = 16.0f;
      bool inGUIEditor = false;
      // SceneLighting:: relight filter.
      bool filterRelight = false;
      bool filterRelightVisible = true;
      bool filterRelightByDistance = true;
      F32 filterRelightByDistanceRadius = 60.0f;
      Point3F filterRelightByDistancePosition{0.0f, 0.0f, 0.0f};
   };
   static Prefs& prefs();

   // The largest score a light can get.
   static constexpr S32 MaxScore = 0x7FFFFFFF;

private:
   SceneLight* mSunLight = nullptr;
   LightList mRegisteredLights;
   // mRegisteredLights sorted by address without repeats, while valid.
   mutable LightList mUniqueRegistered;
   mutable bool mUniqueValid = false;
   LightList mLocalLights;
   LightList mBestLights;
};

// The mission lighting pass's counters.
struct LightingStats
{
   S32 interiorLexelCount = 0;
   F32 interiorLexelTime = 0.0f;
   S32 interiorObjectCount = 0;
   S32 interiorObjectIncludedCount = 0;
   S32 interiorObjectIlluminationCount = 0;
   S32 interiorSurfaceIncludedCount = 0;
   S32 interiorSurfaceIlluminationCount = 0;
   S32 interiorSurfaceIlluminatedCount = 0;
   S32 interiorOccluderCount = 0;
   S32 terrainLexelCount = 0;
   F32 terrainLexelTime = 0.0f;

   static LightingStats& get();
   void reset() { *this = LightingStats(); }
   // The counters to the console, one line each.
   void print() const;
};

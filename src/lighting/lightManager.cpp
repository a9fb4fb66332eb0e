/*
 * Chooses the few lights that matter most to one object or box and prepares them for drawing.
 * Lights gathered by registerLights stay registered across objects, while setupLights adds the
 * object's own local lights for one selection. Either setup call then scores every candidate,
 * keeps the best in mBestLights, and leaves them there until clearBestLights or the next setup.
 * The score is written on the light itself, and the zone filter, the lighting properties and the
 * made-up ambient light are shared by all managers, so one object must be finished before another
 * is set up. The pass, material and falloff-texture helpers work on the lights they are handed.
 */
#include "lighting/lightManager.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "lighting/lxLightingModel.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
LightManager::LightGroupResolver gLightGroupResolver = nullptr;
// Set by setZoneFilter and read by scoreLight. It belongs to the program rather than to one
// manager, so a second manager's setup replaces the first one's filter.
bool gZoneFilterActive = false;
S32 gZoneFilterZones[2] = {-2, -2};
// The centre of the box that relightFilterAllows tests against.
Point3F gEditorCameraPosition(0, 0, 0);

// A value below one step of a byte counts as nothing.
constexpr F32 kMinimumScoreValue = 0.0039215f;
// With weight 6 this scores 100000 x 6 x 1024 = 614,400,000, which still fits a signed 32-bit
// score and leaves room above it.
constexpr F32 kDirectionalValue = 100000.0f;
// A box corner counts as behind a spot's plane only from this distance on, so a box that just
// touches the plane is still lit.
constexpr F32 kSpotPlaneEpsilon = -0.005f;

// The ids of the object's first current zones (at most two), -2 for none.
void firstZones(const SceneObject* object, S32 out[2])
{
   // Both slots are filled first, so an object in one zone gives {zone, -2} and an object in none
   // gives {-2, -2}.
   out[0] = out[1] = -2;
   U32 count = 0;
   for (const ZoneRef* ref = object->getZoneRefHead(); ref && count < 2; ref = ref->nextInObj)
      out[count++] = S32(ref->zone);
}

bool isOutside(const SceneObject* object)
{
   // Walks the whole list, unlike firstZones: an object in zones 3, 5 and 0 is outside even though
   // its first two zones are 3 and 5.
   for (const ZoneRef* ref = object->getZoneRefHead(); ref; ref = ref->nextInObj)
      if (ref->zone == 0)
         return true;
   return false;
}

// value x weight x 1024 toward zero, in 64 bits, kept within the signed
// 32-bit range.
S32 scoreOf(F32 value, S32 weight)
{
   // A value of 0.5 with weight 4 scores 2048.
   const F64 scaled = F64(value) * F64(weight) * 1024.0;
   // Written as a negated test so that a NaN value scores 0 as well; it would pass a plain "scaled
   // <= 0" check and reach the cast.
   if (!(scaled > 0.0))
      return 0;
   // The limit comes before the cast because converting a floating-point value that is too large
   // for the integer type is undefined.
   if (scaled >= F64(LightManager::MaxScore))
      return LightManager::MaxScore;
   return S32(S64(scaled));
}

// Removes list[index] by moving the last entry into its place.
SceneLight* takeAt(LightManager::LightList& list, U32 index)
{
   // The list must hold an entry at index. Order is not kept: taking index 0 of {A, B, C} returns
   // A and leaves {C, B}.
   SceneLight* light = list[index];
   list[index] = list.last();
   list.pop_back();
   return light;
}
} // namespace

void LightManager::setLightGroupResolver(LightGroupResolver resolver)
{
   // With null here, setupLights skips the object's light groups altogether.
   gLightGroupResolver = resolver;
}

void LightManager::setEditorCameraPosition(const Point3F& position)
{
   gEditorCameraPosition = position;
}

LightManager::Prefs& LightManager::prefs()
{
   // A static rather than a member, because registerPrefs gives the console the addresses of these
   // fields and they must outlive any one manager.
   static Prefs values;
   return values;
}

LightManager::LightingProperties& LightManager::getProperties()
{
   // Describes the object last passed to setupLights; the next call overwrites it.
   static LightingProperties properties;
   return properties;
}

SceneLight& LightManager::getMadeUpAmbientLight()
{
   // setupLights puts this light's address in the local list, so its contents hold only until the
   // next object is set up.
   static SceneLight light;
   return light;
}

SceneLight& LightManager::getDefaultLight()
{
   // Stands in wherever getGlobalLight has no sun to give, which lets callers use the result
   // without a null check.
   static SceneLight light;
   return light;
}

bool LightManager::isZoneFilterActive()
{
   return gZoneFilterActive;
}

S32 LightManager::getZoneFilterZone(U32 index)
{
   return index < 2 ? gZoneFilterZones[index] : -2;
}

LightManager::LightManager()
{
   registerPrefs();
}

void LightManager::registerPrefs()
{
   LightingProperties& properties = getProperties();
   // Reset even when the console is inactive. The flags are shared, so constructing another
   // manager clears them too.
   properties.receiveSunLight = properties.adaptiveSelfIllumination = false;
   properties.customAmbientLighting = properties.customAmbientForSelfIllumination = false;
   properties.collectSelfIllumination = false;

   // Bound again by every manager: a restarted console has forgotten them.
   if (!Con::isActive())
      return;
   // The console reads and writes these fields through their addresses, so each type constant has
   // to match the type of its field.
   Prefs& p = prefs();
   Con::addVariable("pref::LightManager::lxMaxBestLights", TypeS32, &p.maxBestLights);
   Con::addVariable("pref::LightManager::lxLightingProfileQuality", TypeS32,
                    &p.lightingProfileQuality);
   Con::addVariable("pref::LightManager::lxLightingProfileAllowShadows", TypeBool,
                    &p.lightingProfileAllowShadows);
   Con::addVariable("pref::LightManager::lxUseDynamicShadows", TypeBool, &p.useDynamicShadows);
   Con::addVariable("pref::LightManager::lxUseDynamicRangeLighting", TypeBool,
                    &p.useDynamicRangeLighting);
   Con::addVariable("pref::LightManager::lxUseDRLHighDynamicRange", TypeBool,
                    &p.useDRLHighDynamicRange);
   Con::addVariable("pref::LightManager::lxUseDynamicLightingDualOptimization", TypeBool,
                    &p.useDynamicLightingDualOptimization);
   Con::addVariable("pref::LightManager::lxDynamicShadowDetailSize", TypeS32,
                    &p.dynamicShadowDetailSize);
   Con::addVariable("pref::LightManager::lxDynamicShadowQuality", TypeS32, &p.dynamicShadowQuality);
   Con::addVariable("pref::LightManager::lxMultipleDynamicShadows", TypeBool,
                    &p.multipleDynamicShadows);
   Con::addVariable("pref::LightManager::lxShowCacheStats", TypeBool, &p.showCacheStats);
   Con::addVariable("pref::LightManager::lxAtlasMaxDynamicLights", TypeF32,
                    &p.atlasMaxDynamicLights);
   Con::addVariable("LightManager::lxInGUIEditor", TypeBool, &p.inGUIEditor);
   Con::addVariable("SceneLighting::lxFilterRelight", TypeBool, &p.filterRelight);
   Con::addVariable("SceneLighting::lxFilterRelightVisible", TypeBool, &p.filterRelightVisible);
   Con::addVariable("SceneLighting::lxFilterRelightByDistance", TypeBool,
                    &p.filterRelightByDistance);
   Con::addVariable("SceneLighting::lxFilterRelightByDistanceRadius", TypeF32,
                    &p.filterRelightByDistanceRadius);
   Con::addVariable("SceneLighting::lxFilterRelightByDistancePosition", TypePoint3F,
                    &p.filterRelightByDistancePosition);
}

// --- registration ------------------------------------------------------------------------------

void LightManager::registerLights(bool lightingScene)
{
   // Starts from nothing, so lights of owners that have left the set are dropped, and none remain
   // if the set is not found.
   unregisterAllLights();
   auto* set = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
   if (!set)
      return;
   // Submitting runs no script, but an owner may still leave the set while
   // it submits: walk by index against the live size.
   for (U32 i = 0; i < set->size(); ++i)
      set->at(i)->submitLights(this, lightingScene);
}

void LightManager::unregisterAllLights()
{
   mRegisteredLights.clear();
   // Makes getAllLights rebuild its cached list; every change to mRegisteredLights has to do this.
   mUniqueValid = false;
   mLocalLights.clear();
   mSunLight = nullptr;
}

void LightManager::registerLight(SceneLight* light, SimObject* owner, bool zonesKnown)
{
   if (!light)
      return;
   if (!zonesKnown)
      if (auto* scene = dynamic_cast<SceneObject*>(owner))
      {
         S32 zones[2];
         firstZones(scene, zones);
         // An owner in fewer than two zones leaves the rest of the light's
         // zone ids as they were.
         for (U32 i = 0; i < 2; ++i)
            if (zones[i] != -2)
               light->zone[i] = zones[i];
      }
   // The same light may be registered more than once; getAllLights removes the repeats.
   mRegisteredLights.push_back(light);
   mUniqueValid = false;
}

SceneLight* LightManager::getGlobalLight(U32 index)
{
   // Any index but 0 gets the default light, as does index 0 while there is no sun.
   if (index == 0 && mSunLight)
      return mSunLight;
   return &getDefaultLight();
}

void LightManager::getAllLights(LightList& out) const
{
   // The registered lights once each, sorted by address, made once per
   // registration rather than for every object.
   if (!mUniqueValid)
   {
      mUniqueRegistered = mRegisteredLights;
      // std::unique drops only neighbouring repeats, so the list is sorted first. The binary
      // search below must use the same descending order.
      std::sort(mUniqueRegistered.begin(), mUniqueRegistered.end(), std::greater<SceneLight*>());
      mUniqueRegistered.setSize(
          U32(std::unique(mUniqueRegistered.begin(), mUniqueRegistered.end()) -
              mUniqueRegistered.begin()));
      mUniqueValid = true;
   }
   // Only this first part of out is sorted. Local lights are appended behind it in their own
   // order, so they need a linear search while the registered ones get a binary search. Registered
   // {A, A, B} with local {B, C, C} gives A, B and C once each.
   out = mUniqueRegistered;
   const U32 registered = out.size();
   for (SceneLight* light : mLocalLights)
   {
      const bool known = std::binary_search(out.begin(), out.begin() + registered, light,
                                            std::greater<SceneLight*>()) ||
                         std::find(out.begin() + registered, out.end(), light) != out.end();
      if (!known)
         out.push_back(light);
   }
}

// --- selection ---------------------------------------------------------------------------------

void LightManager::setupLights(SceneObject* object)
{
   // Drops the previous object's selection, local lights and zone filter before anything else, so
   // a null object ends up with no lights.
   clearBestLights();
   if (!object)
      return;
   const bool outside = isOutside(object);
   LightingProperties& properties = getProperties();
   properties.receiveSunLight = object->mReceiveSunLight;
   properties.adaptiveSelfIllumination = object->mAdaptiveSelfIllumination;
   properties.customAmbientLighting = object->mUseCustomAmbientLighting;
   properties.customAmbientForSelfIllumination = object->mCustomAmbientSelfIllumination;
   // Stays the self-illumination colour if the object uses custom ambient lighting or reports no
   // ambient colour; otherwise the made-up light's colours replace it below.
   ColorF selfIllumination = object->mCustomAmbientLighting;

   const SceneLight* sun = getGlobalLight(0);
   ColorF reported;
   if (object->getLightingAmbientColor(&reported))
   {
      SceneLight& made = getMadeUpAmbientLight();
      // The light is reused for every object, so the last one's score, zones and flags are wiped
      // first. An object that matches none of the branches below keeps a black light.
      made = SceneLight();
      made.type = SceneLight::Ambient;
      made.direction = Point3F(0, 0, -1);
      made.color = made.ambient = ColorF(0, 0, 0, 0);
      made.radius = 0.0f;
      made.supportedFeatures = 0;
      made.spotAngle = 0.0f;
      made.useNormals = false;
      made.spotPlane = PlaneF(0, 0, 0, 0);
      made.castsShadows = sun->castsShadows;
      using LightColors::scaleColor;
      // Colour and ambient each take half, so together they add up to the reported colour: 0.8
      // becomes 0.4 + 0.4.
      auto half = [](const ColorF& c) { return scaleColor(c, 0.5f); };
      if (object->mLightingOverride)
      {
         if (outside)
         {
            made.type = SceneLight::Vector;
            made.direction = sun->direction;
            made.color = sun->color;
            made.ambient = sun->ambient;
         }
         else
            made.color = made.ambient = half(reported);
      }
      else if (properties.customAmbientLighting && !properties.customAmbientForSelfIllumination)
      {
         // A quarter as colour and three quarters as ambient, which again add up to the whole
         // custom colour.
         made.color = scaleColor(object->mCustomAmbientLighting, 0.25f);
         made.ambient = scaleColor(object->mCustomAmbientLighting, 0.75f);
      }
      else if (properties.receiveSunLight)
      {
         // Indoors the light keeps the straight-down direction set above; only an object that is
         // outside takes the sun's.
         made.type = SceneLight::Vector;
         if (outside)
            made.direction = sun->direction;
         made.color = object->mReceiveLMLighting ? scaleColor(reported, 0.8f) : sun->color;
         made.ambient = sun->ambient;
      }
      else if (object->mReceiveLMLighting)
         made.color = made.ambient = half(reported);
      if (!properties.customAmbientLighting)
         selfIllumination =
             LightColors::clampColor(LightColors::addColors(made.color, made.ambient));
      // Places the light far back against its direction: straight down (0, 0, -1) gives (0, 0,
      // 10000).
      made.position = made.direction * -10000.0f;
      mLocalLights.push_back(&made);
   }

   if (gLightGroupResolver)
      if (NetConnection* connection = NetConnection::getConnectionToServer())
         for (S32 index : object->getLightIds())
            if (NetObject* ghost = connection->resolveGhost(index))
               if (SceneLight* light = gLightGroupResolver(ghost))
               {
                  // Raises the light's weight to 6 in scoreLight, where a static light gets 4 and
                  // other point or spot lights 1.
                  light->assignedToObject = true;
                  mLocalLights.push_back(light);
               }

   properties.collectSelfIllumination = properties.adaptiveSelfIllumination;
   if (properties.collectSelfIllumination)
      properties.selfIlluminationColor = selfIllumination;
   // Called when collecting is off as well as on, so that one object's override does not carry
   // over to the next.
   LightColors::setSelfIlluminationOverride(properties.collectSelfIllumination,
                                              properties.selfIlluminationColor);
   // Must come before findBestLights, because scoreLight reads the filter and clearBestLights
   // switched it off at the top.
   setZoneFilter(true, object);
   findBestLights(object->getWorldBox(), prefs().maxBestLights, false);
}

bool LightManager::copyRenderLights(SceneLight& first, SceneLight& second) const
{
   // The base pass lights by direction: its light is the best directional
   // or ambient light (point and spot lights need the falloff passes).
   for (const SceneLight* light : mBestLights)
      if (light->isDirectionalOrAmbient())
      {
         // mBestLights is ordered by score, so the first match is the best one. Both results are
         // copies, and the second is black; when nothing matches, neither argument is touched.
         first = *light;
         second = SceneLight();
         second.color = second.ambient = ColorF(0, 0, 0, 0);
         return true;
      }
   return false;
}

LightManager* LightManager::of(const SceneObject* object)
{
   // Null for a null object and for one that is in no scene graph; ObjectScope then does nothing.
   SceneGraph* graph = object ? object->getSceneManager() : nullptr;
   return graph ? graph->getLightManager() : nullptr;
}

LightManager::ObjectScope::ObjectScope(SceneObject* object) : mManager(of(object))
{
   if (mManager)
      mManager->setupLights(object);
}

LightManager::ObjectScope::~ObjectScope()
{
   // Uses the manager found at construction, so the selection is cleared even if the object has
   // left its scene meanwhile.
   if (mManager)
      mManager->clearBestLights();
}

void LightManager::setupTerrainLights(SceneObject* terrain, const Point3F& center, F32 halfSize,
                                      S32 maxLights)
{
   const Point3F half(halfSize, halfSize, halfSize);
   setupBoxLights(terrain, Box3F(center - half, center + half), maxLights);
}

void LightManager::setupBoxLights(SceneObject* object, const Box3F& box, S32 maxLights)
{
   // This also empties the local lights, and none are added here, so a box is lit from the
   // registered lights alone.
   clearBestLights();
   setZoneFilter(true, object);
   findBestLights(box, maxLights, true);
}

void LightManager::findBestLights(const Box3F& box, S32 maxLights, bool rangeMode)
{
   getAllLights(mBestLights);
   const Point3F center = box.getCenter();
   // The sphere passes through the box's corners: half extents of 3, 4 and 0 give a radius of 5.
   const SphereF sphere(center, (box.maxExtents - center).len());
   for (SceneLight* light : mBestLights)
      scoreLight(light, box, sphere, rangeMode);
   // The lights that score, then the best of them in order.
   SceneLight** scoring = std::partition(mBestLights.begin(), mBestLights.end(),
                                         [](const SceneLight* light) { return light->score > 0; });
   // A zero or negative limit keeps no lights; cast directly, a negative one would turn into a
   // huge count.
   const U32 most = maxLights > 0 ? U32(maxLights) : 0;
   const U32 keep = std::min(most, U32(scoring - mBestLights.begin()));
   // Only the kept entries are put in order. Lights with equal scores come in no fixed order.
   std::partial_sort(mBestLights.begin(), mBestLights.begin() + keep, scoring,
                     [](const SceneLight* a, const SceneLight* b) { return a->score > b->score; });
   mBestLights.setSize(keep);
}

void LightManager::scoreLight(SceneLight* light, const Box3F& box, const SphereF& sphere,
                              bool rangeMode)
{
   // Every early return below leaves this 0, which findBestLights takes as "does not light the
   // box".
   light->score = 0;
   if (gZoneFilterActive && light->diffuseRestrictZone)
   {
      // Unused slots hold -2 and are never asked about, so an object in no zone gets no
      // zone-restricted light while the filter is on.
      const bool passes = (gZoneFilterZones[0] >= 0 && light->affectsZone(gZoneFilterZones[0])) ||
                          (gZoneFilterZones[1] >= 0 && light->affectsZone(gZoneFilterZones[1]));
      if (!passes)
         return;
   }

   F32 value = 0.0f;
   S32 weight = 1;
   if (rangeMode)
   {
      // Range mode goes by distance alone, with weight 1 and no regard to colour or kind. A sphere
      // of radius 5, a model range of 15 and a distance of 10 give 1 - 10 / 20 = 0.5, a score of
      // 512.
      lxLightingModel& model = lxLightingModel::find(light->lightingModelName);
      // The model's range depends on the light it is set up with, so the query has to sit between
      // setupLight and reset.
      model.setupLight(light);
      const F32 reach = sphere.radius + model.getMaxRadius(true, false);
      model.reset();
      if (reach > 0.0f)
         value = std::clamp(1.0f - (sphere.center - light->position).len() / reach, 0.0f, 1.0f);
   }
   else
   {
      if (light->isSpot())
      {
         const PlaneF& plane = light->spotPlane;
         bool allBehind = true;
         // The three bits of corner pick the maximum or minimum on x, y and z: corner 5 is max x,
         // min y, max z. The loop ends at the first corner that is not behind the plane.
         for (U32 corner = 0; corner < 8 && allBehind; ++corner)
         {
            const Point3F p((corner & 1) ? box.maxExtents.x : box.minExtents.x,
                            (corner & 2) ? box.maxExtents.y : box.minExtents.y,
                            (corner & 4) ? box.maxExtents.z : box.minExtents.z);
            allBehind =
                plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d <= kSpotPlaneEpsilon;
         }
         if (allBehind)
            return;
      }
      if (light->isDirectionalOrAmbient())
      {
         value = kDirectionalValue;
         weight = 6;
      }
      else
      {
         const ColorF& c = light->color;
         // Particle lights count as half bright whatever their colour; for others it is about the
         // mean of the channels, so (0.9, 0.6, 0) gives roughly 0.5.
         const F32 brightness = light->assignedToParticleSystem
                                    ? 0.5f
                                    : c.red * 0.3333f + c.green * 0.3333f + c.blue * 0.3333f;
         lxLightingModel& model = lxLightingModel::find(light->lightingModelName);
         model.setupLight(light);
         value = model.getScoreAttenuation(light, sphere) * brightness;
         model.reset();
         // The object's own light group counts most, then the static lights.
         if (light->assignedToObject)
            weight = 6;
         else if (light->type == SceneLight::SGStaticPoint ||
                  light->type == SceneLight::SGStaticSpot)
            weight = 4;
      }
   }
   // Tested before the weight is applied: a value of 0.003 is dropped even though weight 6 would
   // have scored it 18.
   if (value < kMinimumScoreValue)
      return;
   light->score = scoreOf(value, weight);
}

void LightManager::clearBestLights()
{
   // Selection and filter end together; the registered lights stay for the next object.
   setZoneFilter(false, nullptr);
   mLocalLights.clear();
   mBestLights.clear();
}

void LightManager::setZoneFilter(bool enable, SimObject* object)
{
   // Cleared first, so that disabling, an object that is not a scene object, and an interior all
   // leave the filter off. Zone-restricted lights are then scored like any others.
   gZoneFilterActive = false;
   gZoneFilterZones[0] = gZoneFilterZones[1] = -2;
   if (!enable)
      return;
   auto* scene = dynamic_cast<SceneObject*>(object);
   if (!scene || (scene->getType() & InteriorObjectType))
      return;
   gZoneFilterActive = true;
   firstZones(scene, gZoneFilterZones);
}

// --- passes and materials ----------------------------------------------------------------------

void LightManager::buildLightPasses(const LightList& lights, LightPassList& out)
{
   out.clear();
   // Lights are split by supportedFeatures, and two from the full list never share a pass. With D
   // directional, full {F1, F2} and reduced {R1, R2, R3}, the passes are D, F1 + R1, F2 + R3, then
   // R2 alone, since takeAt moves the last entry forward.
   LightList full, reduced;
   for (SceneLight* light : lights)
   {
      if (!light)
         continue;
      if (light->isDirectionalOrAmbient())
      {
         LightPass pass;
         pass.first = light;
         out.push_back(pass);
      }
      else if (light->supportedFeatures < SceneLight::NoSpecCube)
         full.push_back(light);
      else
         reduced.push_back(light);
   }
   while (!full.empty())
   {
      LightPass pass;
      pass.first = takeAt(full, 0);
      if (!reduced.empty())
         pass.second = takeAt(reduced, 0);
      out.push_back(pass);
   }
   while (!reduced.empty())
   {
      LightPass pass;
      pass.first = takeAt(reduced, 0);
      if (!reduced.empty())
         pass.second = takeAt(reduced, 0);
      out.push_back(pass);
   }
}

MatInstance* LightManager::getDynamicLightingMaterial(MatInstance* material,
                                                      const SceneLight* light, bool tryDual)
{
   if (!material || !light)
      return nullptr;
   // A variant that exists but is not initialised is passed over like a missing one.
   auto counts = [](MatInstance* variant) { return variant && variant->isInitialised(); };
   if (light->maskCube && counts(material->getMaskChild()))
      return material->getMaskChild();
   // Keeps the level a valid variant index. Both searches start here and go down, so a top of 2
   // tries 2, 1 and 0 and never 3.
   const S32 top = std::clamp(light->supportedFeatures, 0, S32(MatInstance::NumVariants) - 1);
   GFXDevice* device = GFXDevice::getActive();
   // If no dual variant is usable, the search goes on to the single ones, so asking for a dual
   // does not guarantee getting one.
   if (tryDual && device && device->getPixelShaderVersion() >= 2.0f &&
       prefs().useDynamicLightingDualOptimization)
      for (S32 level = top; level >= 0; --level)
         if (counts(material->getDualChild(U32(level))))
            return material->getDualChild(U32(level));
   for (S32 level = top; level >= 0; --level)
      if (counts(material->getSingleChild(U32(level))))
         return material->getSingleChild(U32(level));
   return nullptr;
}

GFXTextureObject* LightManager::prepareDynamicLight(SceneLight* light)
{
   if (!light || light->isDirectionalOrAmbient())
      return nullptr;
   lxLightingModel& model = lxLightingModel::find(light->lightingModelName);
   model.reset();
   model.setupLight(light);
   // The volumes were sampled out to the model's low-threshold range of
   // their test light, across the whole texture: offsets of +-range map to
   // texture coordinates 0..1.
   const F32 range = model.getMaxRadius(true, false);
   // A range of 20 gives 0.025, so offsets from -20 to 20 span a width of 1. A zero, negative or
   // non-finite range gives 0 instead of a division that spoils the coordinates.
   light->rangeScale = range > 0.0f && std::isfinite(range) ? 0.5f / range : 0.0f;
   light->lightingMatrix.setIdentity();
   if (light->isSpot())
   {
      // The spot volume's cone opens toward its sampling +x, which its
      // byte order (x slowest) makes the texture's third coordinate; a
      // light's cone opens against its direction. The matrix turns world
      // offsets into the texture's frame: two normals, then the axis.
      Point3F axis = -light->direction;
      // A light without a direction has no axis to normalise, so +x is used.
      if (axis.lenSquared() < 1e-12f)
         axis.set(1, 0, 0);
      axis.normalize();
      // The helper must not be nearly parallel to the axis, or the cross product shrinks towards
      // zero and cannot be normalised. An axis along z therefore takes x as its helper.
      const Point3F helper = std::fabs(axis.z) < 0.9f ? Point3F(0, 0, 1) : Point3F(1, 0, 0);
      Point3F side = mCross(helper, axis);
      side.normalize();
      // Already of unit length, as axis and side are perpendicular unit vectors.
      const Point3F up = mCross(axis, side);
      light->lightingMatrix.setRow(0, side);
      light->lightingMatrix.setRow(1, up);
      light->lightingMatrix.setRow(2, axis);
   }
   GFXTexHandle& volume =
       light->isSpot() ? model.getSpotFalloffVolume() : model.getPointFalloffVolume();
   model.reset();
   return volume.get();
}

bool LightManager::relightFilterAllows(const Box3F& worldBox, bool force)
{
   const Prefs& p = prefs();
   // force skips only these two switches; the visibility switch and the distance test below still
   // apply.
   if (!force && (!p.filterRelight || !p.filterRelightByDistance))
      return true;
   if (!p.filterRelightVisible)
      return false;
   const F32 r = p.filterRelightByDistanceRadius;
   const Point3F half(r, r, r);
   // A cube rather than a sphere: radius 50 reaches 50 units each way along every axis, and a
   // world box passes if any part of it overlaps.
   const Box3F area(gEditorCameraPosition - half, gEditorCameraPosition + half);
   return worldBox.isOverlapped(area);
}

// --- statistics --------------------------------------------------------------------------------

LightingStats& LightingStats::get()
{
   // One set for the whole program; the lighting proxies add to it as they work, so the counts
   // build up over objects and lights.
   static LightingStats stats;
   return stats;
}

void LightingStats::print() const
{
   Con::printf("%s", ""); // a blank line before the report
   Con::printf("  Lighting Pack lighting system stats:");
   // The format string does not convert its arguments, so a counter whose type changes needs its
   // %d or %f changed with it.
   Con::printf("    Interior Lexel Count:                %d", interiorLexelCount);
   Con::printf("    Interior Lexel Time:                 %f", F64(interiorLexelTime));
   Con::printf("    Interior Object Count:               %d", interiorObjectCount);
   Con::printf("    Interior Object Included Count:      %d", interiorObjectIncludedCount);
   Con::printf("    Interior Object Illumination Count:  %d", interiorObjectIlluminationCount);
   Con::printf("    Interior Surface Included Count:     %d", interiorSurfaceIncludedCount);
   Con::printf("    Interior Surface Illumination Count: %d", interiorSurfaceIlluminationCount);
   Con::printf("    Interior Surface Illuminated Count:  %d", interiorSurfaceIlluminatedCount);
   Con::printf("    Interior Occluder Count:             %d", interiorOccluderCount);
   Con::printf("    Terrain Lexel Count:                 %d", terrainLexelCount);
   Con::printf("    Terrain Lexel Time:                  %f", F64(terrainLexelTime));
}

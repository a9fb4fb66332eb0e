// Sun: the mission object supplying the scene's directional light and the
// scene-wide dynamic-range lighting and bloom settings. The designer sets an
// azimuth and an elevation; the server turns them into a light direction
// each time it sends the sun, and every client's copy joins "LightSet" and
// hands its light to the light manager whenever lights are gathered.
// ClientOnlySun is the same object kept on the client alone (never sent).
//
// SunLightManager stands in for the scene lighting's light manager until
// that exists: it holds the global sun light, the static lights and the
// scene-wide dynamic-range and bloom values the sun publishes.
// Main thread only.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "math/mPoint.h"
#include "sim/netObject.h"

// The sun's light record.
struct SunLight
{
   enum Kind : U32
   {
      Point = 0,
      Spot = 1,
      Vector = 2, // directional
   };
   U32 kind = Point;
   Point3F direction{0.0f, 0.0f, -1.0f};
   ColorF color{0.0f, 0.0f, 0.0f, 1.0f};
   ColorF ambient{0.0f, 0.0f, 0.0f, 1.0f};
   bool castsShadows = false;
   U32 zone = 0;
   // Set for the sun: its light is the scene's own, not an object's.
   bool sceneLight = false;
   const void* owner = nullptr;
};

// The scene-wide lighting values a sun publishes.
struct SunLightingSettings
{
   bool useBloom = false;
   bool useToneMapping = false;
   bool useDynamicRangeLighting = false;
   bool DRLHighDynamicRange = false;
   F32 DRLTarget = 0.5f;
   F32 DRLMax = 1.4f;
   F32 DRLMin = 0.5f;
   F32 DRLMultiplier = 1.1f;
   F32 bloomCutOff = 0.8f;
   F32 bloomAmount = 0.25f;
   F32 bloomSeedAmount = 1.0f;
};

class SunLightManager
{
public:
   static SunLightManager& get();
   void reset() { *this = SunLightManager(); }

   // The mission's lighting filter for a light (index 0: the sun); the
   // stand-in passes the colours through.
   void filterMissionLight(U32 index, ColorF& color, ColorF& ambient) const;
   void registerStaticLight(const SunLight& light) { mStaticLights.push_back(light); }
   void setGlobalSun(const SunLight& light)
   {
      mSun = light;
      mHasSun = true;
   }

   bool hasSun() const { return mHasSun; }
   const SunLight& getSun() const { return mSun; }
   const Vector<SunLight>& getStaticLights() const { return mStaticLights; }
   SunLightingSettings settings;

private:
   SunLight mSun;
   bool mHasSun = false;
   Vector<SunLight> mStaticLights;
};

class Sun : public NetObject
{
   typedef NetObject Parent;

public:
   enum SunMasks : U32
   {
      UpdateMask = 0x1,
   };

   Sun();
   DECLARE_CONOBJECT(Sun);
   static void registerFields();

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   // The editor's apply (and the script method apply): conform and send.
   void inspectPostApply();
   // Hands the light to the light manager: as a shadow-casting static light
   // when gathering static lighting, else as the global sun.
   void submitLights(SunLightManager& manager, bool staticLighting);

   // Stores the direction as it is.
   void setDirection(const Point3F& direction) { mLight.direction = direction; }
   // Normalises the direction and keeps the colours in 0..1.
   void conformLight();
   // The light direction of the angles (degrees), clamped as the sun uses them.
   static Point3F directionFromAngles(F32 azimuth, F32 elevation);

   const SunLight& getLight() const { return mLight; }
   const SunLight& getRegisteredLight() const { return mRegisteredLight; }
   const SunLightingSettings& getSettings() const { return mSettings; }

protected:
   SunLight mLight;
   SunLight mRegisteredLight;
   SunLightingSettings mSettings;
   F32 mAzimuth = 0.0f;
   F32 mElevation = 35.0f;
};

class ClientOnlySun : public Sun
{
   typedef Sun Parent;

public:
   ClientOnlySun();
   DECLARE_CONOBJECT(ClientOnlySun);
};

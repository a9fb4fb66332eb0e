// Sun: the mission object supplying the scene's directional light and the
// scene-wide dynamic-range lighting and bloom settings. The designer sets an
// azimuth and an elevation; the server turns them into a light direction
// each time it sends the sun, and every client's copy joins "LightSet" and
// hands its light to the light manager whenever lights are gathered.
// ClientOnlySun is the same object kept on the client alone (never sent).
//
// The sun's colour and ambient pass through the mission lighting filter of
// zone 0 each time it submits; its dynamic-range and bloom values become the
// scene-wide DRL parameters. Main thread only.
#pragma once

#include "lighting/lxDRLParams.h"
#include "lighting/sceneLight.h"
#include "math/mPoint.h"
#include "sim/net/netObject.h"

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
   // Hands a filtered copy of the light to the light manager: as a
   // shadow-casting static light for the mission lighting pass, else into
   // the sun slot; publishes the dynamic-range values.
   void submitLights(LightManager* manager, bool lightingScene) override;

   // Stores the direction as it is.
   void setDirection(const Point3F& direction) { mLight.direction = direction; }
   // Normalises the direction and keeps the colours in 0..1.
   void conformLight();
   // The light direction of the angles (degrees), clamped as the sun uses them.
   static Point3F directionFromAngles(F32 azimuth, F32 elevation);

   const SceneLight& getLight() const { return mLight; }
   const SceneLight& getRegisteredLight() const { return mRegisteredLight; }
   const lxDRLParams& getSettings() const { return mSettings; }

protected:
   SceneLight mLight;
   SceneLight mRegisteredLight;
   lxDRLParams mSettings;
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

/*
 * Carries a directional light and its bloom and dynamic-range settings from editable fields to the
 * renderer. Fields are written straight into the members; inspectPostApply conforms the light and
 * marks it dirty, packUpdate derives the direction from the angles and writes everything, and
 * unpackUpdate reads it back in exactly the same order. On the receiving side onAdd puts the
 * object in the light set, and submitLights then works on a copy, so the light held in mLight
 * stays unfiltered.
 */
#include "terrain/sun.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"
#include "lighting/lxMissionLightingFilter.h"
#include "math/mMatrix.h"
#include "math/mathTypes.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CO_NETOBJECT_V1(Sun);
IMPLEMENT_CONOBJECT(ClientOnlySun);

// --- Sun -------------------------------------------------------------------------------------

void Sun::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   // The offsets let the console write these members directly, which marks nothing dirty. A
   // changed value goes out only after inspectPostApply or another call sets UpdateMask.
   addField("azimuth", TypeF32, Offset(mAzimuth, Sun));
   addField("elevation", TypeF32, Offset(mElevation, Sun));
   addField("color", TypeColorF, Offset(mLight.color, Sun));
   addField("ambient", TypeColorF, Offset(mLight.ambient, Sun));
   addField("castsShadows", TypeBool, Offset(mLight.castsShadows, Sun));
   endGroup("Misc");
   addGroup("Scene Lighting");
   addField("useBloom", TypeBool, Offset(mSettings.useBloom, Sun));
   addField("useToneMapping", TypeBool, Offset(mSettings.useToneMapping, Sun));
   addField("useDynamicRangeLighting", TypeBool, Offset(mSettings.useDynamicRangeLighting, Sun));
   addField("DRLHighDynamicRange", TypeBool, Offset(mSettings.DRLHighDynamicRange, Sun));
   addField("DRLTarget", TypeF32, Offset(mSettings.DRLTarget, Sun));
   addField("DRLMax", TypeF32, Offset(mSettings.DRLMax, Sun));
   addField("DRLMin", TypeF32, Offset(mSettings.DRLMin, Sun));
   addField("DRLMultiplier", TypeF32, Offset(mSettings.DRLMultiplier, Sun));
   addField("bloomCutOff", TypeF32, Offset(mSettings.bloomCutOff, Sun));
   addField("bloomAmount", TypeF32, Offset(mSettings.bloomAmount, Sun));
   addField("bloomSeedAmount", TypeF32, Offset(mSettings.bloomSeedAmount, Sun));
   endGroup("Scene Lighting");
}

Sun::Sun()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mLight.type = SceneLight::Vector;
   // A starting value, pointing 45 degrees downwards; packUpdate replaces it with one worked out
   // from the angles.
   mLight.direction = Point3F(0.0f, 0.707f, -0.707f);
   mLight.color = ColorF(0.7f, 0.7f, 0.7f, 1.0f);
   mLight.ambient = ColorF(0.3f, 0.3f, 0.3f, 1.0f);
   mLight.castsShadows = true;
   mLight.zone[0] = 0;
   // The sun's own dynamic-range defaults.
   mSettings.DRLTarget = 0.5f;
   mSettings.DRLMax = 1.4f;
   mSettings.DRLMin = 0.5f;
   mSettings.DRLMultiplier = 1.1f;
   mSettings.bloomCutOff = 0.8f;
   mSettings.bloomAmount = 0.25f;
   mSettings.bloomSeedAmount = 1.0f;
}

bool Sun::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // ClientOnlySun takes this branch too, because its constructor sets IsGhost.
   if (isGhost())
   {
      if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
         lights->addObject(this);
   }
   else
      conformLight();
   return true;
}

void Sun::conformLight()
{
   const F32 length = mLight.direction.len();
   // A zero vector is left as it is, since scaling it would divide by zero. Otherwise (0, 0, -2),
   // of length 2, becomes (0, 0, -1).
   if (length > 0.0f)
      mLight.direction *= 1.0f / length;
   mLight.color = LightColors::clampColor(mLight.color);
   mLight.ambient = LightColors::clampColor(mLight.ambient);
}

void Sun::inspectPostApply()
{
   conformLight();
   // One mask bit covers the whole state, so changing a single field resends all of it.
   markDirty(UpdateMask);
}

Point3F Sun::directionFromAngles(F32 azimuth, F32 elevation)
{
   // The azimuth is clamped, not wrapped: 360 becomes 359 and -90 becomes 0.
   const F32 a = std::clamp(azimuth, 0.0f, 359.0f) * F32(M_PI) / 180.0f;
   const F32 e = std::clamp(elevation, -360.0f, 360.0f) * F32(M_PI) / 180.0f;
   MatrixF pitch(EulerF(-e, 0.0f, 0.0f));
   MatrixF heading(EulerF(0.0f, 0.0f, a));
   Point3F v(0.0f, 1.0f, 0.0f);
   // Pitch must come before heading: turning (0, 1, 0) about z first would move it off the y axis,
   // and the pitch about x would then tilt it by the wrong amount.
   pitch.mulVectorInPlace(v);
   heading.mulVectorInPlace(v);
   // The rotated vector points towards the sun, and the light travels the other way. With both
   // angles 0 the result is (0, -1, 0).
   return -v;
}

void Sun::submitLights(LightManager* manager, bool lightingScene)
{
   if (!manager)
      return;
   // A fresh copy each time keeps the filter from being applied on top of its own earlier result.
   // It is a member because the manager receives its address, which must outlive this call.
   mRegisteredLight = mLight;
   lxMissionLightingFilter::applyToLight(mRegisteredLight.color, mRegisteredLight.ambient, 0);
   if (lightingScene)
   {
      // The lighting pass overrides the castsShadows field, but only in the copy.
      mRegisteredLight.castsShadows = true;
      manager->registerLight(&mRegisteredLight, this, true);
   }
   else
      manager->setSunLight(&mRegisteredLight);
   // This replaces the shared parameters as a whole, so with several suns the last to submit wins.
   lxDRLSystem::params() = mSettings;
}

// Update (bit 0x1): direction, colour, ambient, flag castsShadows, bytes
// useBloom, useToneMapping, useDynamicRangeLighting, DRLHighDynamicRange,
// then DRLTarget .. bloomSeedAmount.
U32 Sun::packUpdate(NetConnection*, U32 mask, BitStream* stream)
{
   if (stream->writeFlag(mask & UpdateMask))
   {
      // This overwrites any direction given through setDirection.
      mLight.direction = directionFromAngles(mAzimuth, mElevation);
      stream->write(mLight.direction.x);
      stream->write(mLight.direction.y);
      stream->write(mLight.direction.z);
      for (const ColorF* color : {&mLight.color, &mLight.ambient})
      {
         stream->write(color->red);
         stream->write(color->green);
         stream->write(color->blue);
         stream->write(color->alpha);
      }
      stream->writeFlag(mLight.castsShadows);
      for (bool value : {mSettings.useBloom, mSettings.useToneMapping, mSettings.useDynamicRangeLighting,
                         mSettings.DRLHighDynamicRange})
         stream->write(U8(value ? 1 : 0));
      for (F32 value : {mSettings.DRLTarget, mSettings.DRLMax, mSettings.DRLMin, mSettings.DRLMultiplier,
                        mSettings.bloomCutOff, mSettings.bloomAmount, mSettings.bloomSeedAmount})
         stream->write(value);
   }
   return 0;
}

void Sun::unpackUpdate(NetConnection*, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   // Starting from the current light keeps the members that are not sent, such as type and zone.
   SceneLight light = mLight;
   lxDRLParams settings;
   stream->read(&light.direction.x);
   stream->read(&light.direction.y);
   stream->read(&light.direction.z);
   for (ColorF* color : {&light.color, &light.ambient})
   {
      stream->read(&color->red);
      stream->read(&color->green);
      stream->read(&color->blue);
      stream->read(&color->alpha);
   }
   light.castsShadows = stream->readFlag();
   for (bool* value : {&settings.useBloom, &settings.useToneMapping, &settings.useDynamicRangeLighting,
                       &settings.DRLHighDynamicRange})
   {
      U8 byte = 0;
      stream->read(&byte);
      *value = byte != 0;
   }
   for (F32* value : {&settings.DRLTarget, &settings.DRLMax, &settings.DRLMin, &settings.DRLMultiplier,
                      &settings.bloomCutOff, &settings.bloomAmount, &settings.bloomSeedAmount})
      stream->read(value);
   // Members are assigned only after a complete read, so a failed stream leaves the previous state
   // whole.
   if (stream->hasError())
      return;
   mLight = light;
   mSettings = settings;
}

ConsoleMethod(Sun, apply, void, 2, 2, "")
{
   object->inspectPostApply();
}

// --- ClientOnlySun ---------------------------------------------------------------------------

ClientOnlySun::ClientOnlySun()
{
   // The Sun constructor has already set these flags, so they must be cleared here.
   mNetFlags &= ~(Ghostable | ScopeAlways);
   mNetFlags |= IsGhost;
}

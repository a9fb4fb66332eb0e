// Light objects: the lights level makers place in a mission. An animated
// light (fxLight supplies the key animation, the flare and the editor icon)
// extended with what the lighting kit needs: static (light maps) or dynamic,
// point or spot, its lighting model, zone restrictions, shadows, an ambient
// share, a mask cube map, a mount on another object and a colour taken from
// a particle emitter. Each frame, and during the mission lighting pass, the
// client's light builds its SceneLight from the datablock and the animated
// state and registers it with the light manager. lxUniversalStaticLight(Data)
// are the same classes under other script names.
//
// Datablock body, after fxLightData's ("byte" 8 bits 0 or 1, read as not
// zero; "string" the bit stream's text of at most 255 characters):
//
//   StaticLight, SpotLight byte | SpotAngle float
//   AdvancedLightingModel, EffectsDTSObjects, CastsShadows,
//   DiffuseRestrictZone, AmbientRestrictZone byte | LocalAmbientAmount float
//   SmoothSpotLight, DoubleSidedAmbient byte | LightingModelName string
//   UseNormals byte | SupportedFeatures, MountPoint 32-bit integer
//   mount transform (16 floats, row by row) | LightMaskCubeMap string
//
// Object update, after fxLight's part (whose configMask is the same bit as
// attenuationMask, so an edit sends both):
//
//   flag attenuationMask [ParticleColorAttenuation float]
//   flag emitterMask [flag known [emitter node's ghost index, 12 bits]]
//   flag attachMask [flag known [attached object's ghost index, 12 bits]]
//
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "game/fx/fxLight.h"
#include "game/fx/particleEmitter.h"


class lxLightObjectData : public fxLightData
{
public:
   typedef fxLightData Parent;
   DECLARE_CONOBJECT(lxLightObjectData);
   static void registerFields();

   lxLightObjectData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool staticLight = false;
   bool spotLight = false;
   F32 spotAngle = 1.0f;
   bool advancedLightingModel = true;
   bool effectsDTSObjects = true;
   bool castsShadows = true;
   bool diffuseRestrictZone = false;
   bool ambientRestrictZone = false;
   F32 localAmbientAmount = 0.0f;
   bool smoothSpotLight = false;
   bool doubleSidedAmbient = false;
   StringTableEntry lightingModelName;
   bool useNormals = false;
   S32 supportedFeatures = SceneLight::NoSpecCube;
   S32 mountPoint = 0;
   // MountPosition and MountRotation edit this one transform.
   MatrixF mountTransform;
   StringTableEntry lightMaskCubeMap;
};

class lxLightObject : public fxLight
{
public:
   typedef fxLight Parent;
   DECLARE_CONOBJECT(lxLightObject);
   static void registerFields();

   enum lxLightObjectMasks : U32
   {
      attenuationMask = 0x40,
      emitterMask = 0x100,
      attachMask = 0x200,
   };
   // The largest ghost index the update can carry.
   static constexpr U32 GhostIndexBits = 12;

   lxLightObject();

   bool onAdd() override;
   void afterFieldEdit() override;
   void submitLights(LightManager* manager, bool lightingScene) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const MatrixF& transform) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void updateAttachment() override;
   SceneObject* getAttachedObject() override;

   // Host only: follow object (a GameBase) / stop following. False (nothing
   // changed) on a ghost or for an object that is no GameBase.
   bool attachToObject(SimObject* object);
   bool detachFromObject();

   lxLightObjectData* getLightObjectData() const { return mLightObjectData; }
   // The light this object lights its light group with: its record when the
   // datablock has StaticLight and LightOn and Enable is set, else null.
   SceneLight* getGroupLight();
   S32 getEmitterGhostIndex() const { return mEmitterIndex; }
   S32 getAttachedGhostIndex() const { return mAttachedIndex; }
   F32 getParticleColorAttenuation() const { return mParticleColorAttenuation; }

protected:
   // Fills the record from the datablock and the animated state; false when
   // the light does not take part (off, gated, or black after filtering).
   bool buildLight(bool lightingScene);

private:
   void lookUpGhostIndexes(NetConnection* connection);
   void applyParticleColour();
   void setCachedZone();
   void renderSpotOutline();

   lxLightObjectData* mLightObjectData = nullptr;
   F32 mParticleColorAttenuation = 1.0f;
   StringTableEntry mParticleEmitterName;
   S32 mEmitterIndex = -1;
   S32 mAttachedIndex = -1;
   SimObjectPtr<ParticleEmitter> mEmitter;
   SimObjectPtr<GameBase> mAttachedObject;
   bool mHasEmitter = false;
   S32 mCachedZone = -1;
};

class lxUniversalStaticLightData : public lxLightObjectData
{
public:
   typedef lxLightObjectData Parent;
   DECLARE_CONOBJECT(lxUniversalStaticLightData);
};

class lxUniversalStaticLight : public lxLightObject
{
public:
   typedef lxLightObject Parent;
   DECLARE_CONOBJECT(lxUniversalStaticLight);
};

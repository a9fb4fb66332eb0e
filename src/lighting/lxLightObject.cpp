// Light objects and their datablock: fields, the datablock and update forms,
// the light record each frame or lighting pass, following another object,
// the particle emitter's colour and the spot light's editor outline.
#include "lighting/lxLightObject.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterNode.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/cubemapData.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightingModel.h"
#include "lighting/lxMissionLightingFilter.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>

using fxLightBytes::readByte;
using fxLightBytes::readBytes;
using fxLightBytes::writeByte;
using fxLightBytes::writeBytes;

IMPLEMENT_CO_DATABLOCK_V1(lxLightObjectData);
IMPLEMENT_CO_NETOBJECT_V1(lxLightObject);
IMPLEMENT_CO_DATABLOCK_V1(lxUniversalStaticLightData);
IMPLEMENT_CO_NETOBJECT_V1(lxUniversalStaticLight);

namespace
{
const EnumTable::Enums kFeatureEnums[] = {
    {SceneLight::Full, "Full"},
    {SceneLight::NoCube, "NoCube"},
    {SceneLight::NoSpecCube, "NoSpecCube"},
};
const EnumTable kFeatureTable = {3, kFeatureEnums};

// The light objects answer the scene objects' light groups: a ghost that is
// a light object lights its group while it is a static light that is on.
SceneLight* resolveGroupLight(SimObject* ghost)
{
   auto* light = dynamic_cast<lxLightObject*>(ghost);
   return light ? light->getGroupLight() : nullptr;
}

// Installs the hooks once, when the engine's classes are set up.
const bool kHooksInstalled = [] {
   SceneObject::setLightObjectClass(lxLightObject::getStaticClassRep());
   LightManager::setLightGroupResolver(&resolveGroupLight);
   return true;
}();

void writeGhostIndex(BitStream* stream, S32 index)
{
   if (stream->writeFlag(index >= 0))
      stream->writeInt(index, lxLightObject::GhostIndexBits);
}

S32 readGhostIndex(BitStream* stream)
{
   return stream->readFlag() ? stream->readInt(lxLightObject::GhostIndexBits) : -1;
}
} // namespace

// --- datablock ------------------------------------------------------------------------------------

lxLightObjectData::lxLightObjectData()
{
   lightingModelName = StringTable::insert("");
   lightMaskCubeMap = StringTable::insert("");
}

void lxLightObjectData::registerFields()
{
   Parent::registerFields();
   const auto f = [](const char* name, S32 type, dsize_t offset) { addField(name, type, offset); };
   f("StaticLight", TypeBool, Offset(staticLight, lxLightObjectData));
   f("SpotLight", TypeBool, Offset(spotLight, lxLightObjectData));
   f("SpotAngle", TypeF32, Offset(spotAngle, lxLightObjectData));
   f("AdvancedLightingModel", TypeBool, Offset(advancedLightingModel, lxLightObjectData));
   f("EffectsDTSObjects", TypeBool, Offset(effectsDTSObjects, lxLightObjectData));
   f("CastsShadows", TypeBool, Offset(castsShadows, lxLightObjectData));
   f("DiffuseRestrictZone", TypeBool, Offset(diffuseRestrictZone, lxLightObjectData));
   f("AmbientRestrictZone", TypeBool, Offset(ambientRestrictZone, lxLightObjectData));
   f("LocalAmbientAmount", TypeF32, Offset(localAmbientAmount, lxLightObjectData));
   f("SmoothSpotLight", TypeBool, Offset(smoothSpotLight, lxLightObjectData));
   f("DoubleSidedAmbient", TypeBool, Offset(doubleSidedAmbient, lxLightObjectData));
   f("LightingModelName", TypeString, Offset(lightingModelName, lxLightObjectData));
   f("UseNormals", TypeBool, Offset(useNormals, lxLightObjectData));
   addField("SupportedFeatures", TypeEnum, Offset(supportedFeatures, lxLightObjectData), 1,
            &kFeatureTable);
   f("MountPoint", TypeS32, Offset(mountPoint, lxLightObjectData));
   f("MountPosition", TypeMatrixPosition, Offset(mountTransform, lxLightObjectData));
   f("MountRotation", TypeMatrixRotation, Offset(mountTransform, lxLightObjectData));
   f("LightMaskCubeMap", TypeString, Offset(lightMaskCubeMap, lxLightObjectData));
}

void lxLightObjectData::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeBytes(stream, {staticLight, spotLight});
   stream->write(spotAngle);
   writeBytes(stream, {advancedLightingModel, effectsDTSObjects, castsShadows, diffuseRestrictZone,
                       ambientRestrictZone});
   stream->write(localAmbientAmount);
   writeBytes(stream, {smoothSpotLight, doubleSidedAmbient});
   stream->writeString(lightingModelName ? lightingModelName : "");
   writeByte(stream, useNormals);
   stream->write(supportedFeatures);
   stream->write(mountPoint);
   stream->writeMatrixF(mountTransform);
   stream->writeString(lightMaskCubeMap ? lightMaskCubeMap : "");
}

void lxLightObjectData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   readBytes(stream, {&staticLight, &spotLight});
   stream->read(&spotAngle);
   readBytes(stream, {&advancedLightingModel, &effectsDTSObjects, &castsShadows,
                      &diffuseRestrictZone, &ambientRestrictZone});
   stream->read(&localAmbientAmount);
   readBytes(stream, {&smoothSpotLight, &doubleSidedAmbient});
   lightingModelName = stream->readInternedString(true);
   useNormals = readByte(stream);
   stream->read(&supportedFeatures);
   stream->read(&mountPoint);
   stream->readMatrixF(&mountTransform);
   lightMaskCubeMap = stream->readInternedString(true);
}

// --- the light --------------------------------------------------------------------------------------

lxLightObject::lxLightObject()
{
   mParticleEmitterName = StringTable::insert("");
   mLight = SceneLight();
}

void lxLightObject::registerFields()
{
   Parent::registerFields();
   addField("ParticleColorAttenuation", TypeF32, Offset(mParticleColorAttenuation, lxLightObject));
   addField("ParticleEmitterName", TypeString, Offset(mParticleEmitterName, lxLightObject));
}

bool lxLightObject::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<lxLightObjectData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mLightObjectData = data;
   return true;
}

bool lxLightObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
      markDirty(0xFFFFFFFF);
   return true;
}

void lxLightObject::afterFieldEdit()
{
   Parent::afterFieldEdit();
   markDirty(0xFFFFFFFF);
}

void lxLightObject::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   mCachedZone = -1;
}

SceneLight* lxLightObject::getGroupLight()
{
   const lxLightObjectData* data = mLightObjectData;
   if (!data || !data->staticLight || !data->lightOn || !mEnable)
      return nullptr;
   return &mLight;
}

// --- the light record --------------------------------------------------------------------------------

void lxLightObject::submitLights(LightManager* manager, bool lightingScene)
{
   if (!mEnable || !mLightObjectData)
      return;
   if (buildLight(lightingScene) && manager)
      manager->registerLight(&mLight, this, true);
}

// The lighting pass lights with the un-animated values: the datablock's
// animation switches are off while the light animates and come back after.
bool lxLightObject::buildLight(bool lightingScene)
{
   lxLightObjectData& data = *mLightObjectData;
   bool* const switches[] = {&data.animColour, &data.animBrightness, &data.animRadius,
                             &data.animOffsets, &data.animRotation};
   bool saved[5] = {};
   for (U32 i = 0; i < 5; ++i)
   {
      saved[i] = *switches[i];
      if (lightingScene)
         *switches[i] = false;
   }
   mMountNode = data.mountPoint;
   mAttachOffset = data.mountTransform;
   animateLight();
   for (U32 i = 0; i < 5; ++i)
      *switches[i] = saved[i];

   if (!data.lightOn)
      return false;
   if (data.staticLight ? !(lightingScene || data.effectsDTSObjects) : lightingScene)
      return false;

   SceneLight& light = mLight;
   light.position = getLightPosition();
   light.color = getAnimColour();
   light.ambient = ColorF(0, 0, 0, 1);
   light.radius = getAnimRadius();
   light.castsShadows = data.castsShadows;
   light.diffuseRestrictZone = data.diffuseRestrictZone;
   light.ambientRestrictZone = data.ambientRestrictZone;
   light.localAmbientAmount = data.localAmbientAmount;
   light.smoothSpotLight = data.smoothSpotLight;
   light.doubleSidedAmbient = data.doubleSidedAmbient;
   light.useNormals = data.useNormals;
   light.supportedFeatures = data.supportedFeatures;
   light.assignedToParticleSystem = false;
   light.lightTransform = getTransform();
   light.lightTransform.setPosition(Point3F(0, 0, 0));
   auto* cube = dynamic_cast<CubemapData*>(
       data.lightMaskCubeMap && *data.lightMaskCubeMap ? Sim::findObject(data.lightMaskCubeMap)
                                                       : nullptr);
   light.maskCube = cube ? cube->getCubemap() : nullptr;
   const char* model = data.lightingModelName ? data.lightingModelName : "";
   if (!*model)
      model = data.advancedLightingModel ? lxLightingModel::getAt(1)->getName()
                                         : lxLightingModel::getDefault().getName();
   light.lightingModelName = StringTable::insert(model);

   setCachedZone();
   applyParticleColour();
   lxMissionLightingFilter::applyToLight(light.color, light.ambient, light.zone[0]);
   if (light.color.red == 0.0f && light.color.green == 0.0f && light.color.blue == 0.0f)
      return false;

   light.type = data.staticLight ? (data.spotLight ? SceneLight::SGStaticSpot : SceneLight::SGStaticPoint)
                                 : (data.spotLight ? SceneLight::Spot : SceneLight::Point);
   if (data.spotLight)
   {
      // The cone opens along the object's +z: direction is its local -z.
      Point3F origin(0, 0, 0), up(0, 0, 1);
      getTransform().mulPointInPlace(origin);
      getTransform().mulPointInPlace(up);
      light.direction = origin - up;
      light.spotAngle = data.spotAngle;
      light.spotPlane = PlaneF(light.position, -light.direction);
   }
   return true;
}

// The first zone is the one holding the light's position (asked once per
// placement, on a ghost); the second the object's first other zone.
void lxLightObject::setCachedZone()
{
   if (mCachedZone == -1 && isGhost() && gClientSceneGraph)
   {
      SceneObject* manager = nullptr;
      U32 zone = 0;
      gClientSceneGraph->findZone(mLight.position, manager, zone);
      mCachedZone = S32(zone);
   }
   mLight.zone[0] = mCachedZone;
   mLight.zone[1] = -1;
   for (const ZoneRef* ref = getZoneRefHead(); ref; ref = ref->nextInObj)
      if (S32(ref->zone) != mCachedZone)
      {
         mLight.zone[1] = S32(ref->zone);
         break;
      }
}

void lxLightObject::applyParticleColour()
{
   if (mEmitterIndex < 0)
      return;
   if (!mEmitter)
      if (NetConnection* connection = NetConnection::getConnectionToServer())
         if (auto* node = dynamic_cast<ParticleEmitterNode*>(connection->resolveGhost(mEmitterIndex)))
            mEmitter = node->getClientEmitter();
   if (!mEmitter)
      return;
   const ColorF c = LightColors::scaleColor(mEmitter->averageColor(), mParticleColorAttenuation);
   mLight.color = LightColors::clampColor(c);
   mLight.assignedToParticleSystem = true;
}

// --- following another object -------------------------------------------------------------------------

bool lxLightObject::attachToObject(SimObject* object)
{
   auto* target = dynamic_cast<GameBase*>(object);
   if (isGhost() || !target)
      return false;
   setTickAfter(target);
   mAttachedObject = target;
   markDirty(attachMask);
   return true;
}

bool lxLightObject::detachFromObject()
{
   if (isGhost())
      return false;
   clearTickAfter();
   mAttachedObject = nullptr;
   markDirty(attachMask);
   return true;
}

SceneObject* lxLightObject::getAttachedObject()
{
   return mAttachedObject;
}

void lxLightObject::updateAttachment()
{
   if (mAttachedIndex == -1)
      return;
   if (!mAttachedObject)
      if (NetConnection* connection = NetConnection::getConnectionToServer())
         mAttachedObject = dynamic_cast<GameBase*>(connection->resolveGhost(mAttachedIndex));
   GameBase* target = mAttachedObject;
   if (!target)
      return;
   if (auto* shape = dynamic_cast<ShapeBase*>(target))
   {
      MatrixF mount;
      shape->getMountTransform(U32(std::max(mMountNode, 0)), &mount);
      mount.mul(mAttachOffset);
      Parent::setTransform(mount);
      mLightPosition = mount.getPosition();
      return;
   }
   mLightPosition = target->getPosition();
   setPosition(mLightPosition);
}

// --- network form --------------------------------------------------------------------------------------

void lxLightObject::lookUpGhostIndexes(NetConnection* connection)
{
   mEmitterIndex = mAttachedIndex = -1;
   mHasEmitter = false;
   if (!connection)
      return;
   const auto indexOf = [connection](NetObject* object) {
      const S32 index = connection->getGhostIndex(object);
      if (index < 0)
         object->setScopeAlways();
      return index;
   };
   if (mParticleEmitterName && *mParticleEmitterName)
      if (auto* node = dynamic_cast<ParticleEmitterNode*>(Sim::findObject(mParticleEmitterName)))
      {
         mHasEmitter = true;
         mEmitterIndex = indexOf(node);
      }
   if (GameBase* target = mAttachedObject)
      mAttachedIndex = indexOf(target);
}

U32 lxLightObject::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & attenuationMask))
      stream->write(mParticleColorAttenuation);
   const bool indexes = mask & (emitterMask | attachMask);
   if (indexes)
      lookUpGhostIndexes(connection);
   if (stream->writeFlag(mask & emitterMask))
      writeGhostIndex(stream, mEmitterIndex);
   if (stream->writeFlag(mask & attachMask))
      writeGhostIndex(stream, mAttachedIndex);
   return remaining;
}

void lxLightObject::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      F32 attenuation = 1.0f;
      stream->read(&attenuation);
      if (std::isfinite(attenuation))
         mParticleColorAttenuation = attenuation;
   }
   if (stream->readFlag())
   {
      mEmitterIndex = readGhostIndex(stream);
      mEmitter = nullptr;
   }
   if (stream->readFlag())
   {
      mAttachedIndex = readGhostIndex(stream);
      mAttachedObject = nullptr;
      mAttached = mAttachedIndex >= 0;
   }
}

// The host sends the indexes again until the emitter node and the attached
// object have ghosts on the connection.
void lxLightObject::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   if (isGhost())
      return;
   if (mHasEmitter && mEmitterIndex < 0)
      markDirty(emitterMask);
   if (mAttachedObject && mAttachedIndex < 0)
      markDirty(attachMask);
}

// --- drawing ---------------------------------------------------------------------------------------------

void lxLightObject::renderObject(SceneState* state, RenderInst* inst)
{
   Parent::renderObject(state, inst);
   if (mLightObjectData && mLightObjectData->spotLight && isEditingMission())
      renderSpotOutline();
}

// In the light's frame: its axis to (0, 0, Radius) in green and four cone
// edges in yellow.
void lxLightObject::renderSpotOutline()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const F32 r = mLightObjectData->radius;
   const F32 half = mDegToRad(mLightObjectData->spotAngle) * 0.5f;
   const F32 s = r * std::sin(half), c = r * std::cos(half);
   device->pushStateLog();
   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   device->disableShaders();
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setTexture(0, nullptr);
   GFX::primBegin(GFXLineList, 10);
   GFX::primColor4f(0, 1, 0, 1);
   GFX::primVertex3f(0, 0, 0);
   GFX::primVertex3f(0, 0, r);
   GFX::primColor4f(1, 1, 0, 1);
   const Point3F edges[4] = {{s, 0, c}, {-s, 0, c}, {0, s, c}, {0, -s, c}};
   for (const Point3F& edge : edges)
   {
      GFX::primVertex3f(0, 0, 0);
      GFX::primVertex3f(edge.x, edge.y, edge.z);
   }
   GFX::primEnd();
   device->popWorldMatrix();
   device->popStateLog();
}

// --- script methods --------------------------------------------------------------------------------------

ConsoleMethod(lxLightObject, attachToObject, void, 3, 3, "(object)")
{
   object->attachToObject(Sim::findObject(argv[2]));
}

ConsoleMethod(lxLightObject, detachFromObject, void, 2, 2, "()")
{
   object->detachFromObject();
}

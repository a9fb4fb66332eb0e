// ProjectileData and Projectile: fields and validators, preload, the flight
// (ballistic fall, one bounce a tick, arming, shooter immunity), the
// explosion, the client's shape, trail and fade, and both network forms
// drawn in projectile.h.
//
// Scripts run from here on the host: the datablock's "onCollision" and
// "onExplode". Either may delete the projectile or its shooter; the tick
// holds both by safe pointers and stops when the projectile is gone.
#include "game/projectile/projectile.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "console/typeValidators.h"
#include "core/bitStream.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitter.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeImageEffects.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(ProjectileData);
IMPLEMENT_CO_NETOBJECT_V1(Projectile);
ConsoleDataBlockPtrType(TypeProjectileDataPtr, ProjectileData);

namespace
{
constexpr F32 kProjectileTick = 0.032f;
constexpr F32 GravityPerTick = 9.81f * kProjectileTick;
constexpr U32 SpeedBits = 13;
constexpr U32 SourceIndexBits = 13;
constexpr U32 SourceSlotBits = 5;
constexpr U32 DirectionBits = 10;
constexpr const char* kBadProjectilePacket = "Invalid packet (projectile).";

// Deletes its target when it runs (the host's projectile, 500 ms after it
// exploded).
class ProjectileDeleteEvent : public SimEvent
{
public:
   void run(SimObject* object) override { object->deleteObject(); }
};

void writeProjectileRef(BitStream* stream, const SimObject* block)
{
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

S32 readProjectileRef(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

void writeRawPoint(BitStream* stream, const Point3F& p)
{
   stream->write(p.x);
   stream->write(p.y);
   stream->write(p.z);
}

bool readRawPoint(BitStream* stream, Point3F* p)
{
   stream->read(&p->x);
   stream->read(&p->y);
   stream->read(&p->z);
   return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z);
}

const char* formatProjectilePoint(const Point3F& p, char* buffer, size_t size)
{
   std::snprintf(buffer, size, "%g %g %g", p.x, p.y, p.z);
   return buffer;
}

FRangeValidator gLightRadiusValidator(1.0f, 20.0f);
FRangeValidator gVelInheritValidator(0.0f, 1.0f);
FRangeValidator gMuzzleVelocityValidator(0.0f, 10000.0f);
IRangeValidatorScaled gLifetimeValidator(32, 0, ProjectileData::MaxTicks);
IRangeValidatorScaled gArmingDelayValidator(32, 0, ProjectileData::MaxTicks);
IRangeValidatorScaled gFadeDelayValidator(32, 0, ProjectileData::MaxTicks);
FRangeValidator gElasticityValidator(0.0f, 0.999f);
FRangeValidator gFrictionValidator(0.0f, 1.0f);
FRangeValidator gGravityModValidator(0.0f, 1.0f);
} // namespace

// --- ProjectileData --------------------------------------------------------------------------------

ProjectileData::ProjectileData() = default;
ProjectileData::~ProjectileData() = default;

void ProjectileData::registerFields()
{
   Parent::registerFields();
   using T = ProjectileData;
   addField("particleEmitter", TypeGameBaseDataPtr, Offset(particleEmitter, T));
   addField("projectileShapeName", TypeFilename, Offset(projectileShapeName, T));
   addField("scale", TypePoint3F, Offset(scale, T));
   addField("sound", TypeAudioProfilePtr, Offset(sound, T));
   addField("explosion", TypeGameBaseDataPtr, Offset(explosion, T));
   addField("hasLight", TypeBool, Offset(hasLight, T));
   addFieldWithValidator("lightRadius", TypeF32, Offset(lightRadius, T), &gLightRadiusValidator);
   addField("lightColor", TypeColorF, Offset(lightColor, T));
   addField("isBallistic", TypeBool, Offset(isBallistic, T));
   addFieldWithValidator("velInheritFactor", TypeF32, Offset(velInheritFactor, T), &gVelInheritValidator);
   addFieldWithValidator("muzzleVelocity", TypeF32, Offset(muzzleVelocity, T), &gMuzzleVelocityValidator);
   addFieldWithValidator("lifetime", TypeS32, Offset(lifetime, T), &gLifetimeValidator);
   addFieldWithValidator("armingDelay", TypeS32, Offset(armingDelay, T), &gArmingDelayValidator);
   addFieldWithValidator("fadeDelay", TypeS32, Offset(fadeDelay, T), &gFadeDelayValidator);
   addFieldWithValidator("bounceElasticity", TypeF32, Offset(bounceElasticity, T), &gElasticityValidator);
   addFieldWithValidator("bounceFriction", TypeF32, Offset(bounceFriction, T), &gFrictionValidator);
   addFieldWithValidator("gravityMod", TypeF32, Offset(gravityMod, T), &gGravityModValidator);
}

bool ProjectileData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!particleEmitter && particleEmitterId)
   {
      particleEmitter = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(particleEmitterId)));
      if (!particleEmitter)
         Con::errorf("ProjectileData::onAdd: Invalid packet, bad datablockId(particleEmitter): %d",
                     particleEmitterId);
   }
   if (!explosion && explosionId)
   {
      explosion = dynamic_cast<ExplosionData*>(Sim::findObject(U32(explosionId)));
      if (!explosion)
         Con::errorf("ProjectileData::onAdd: Invalid packet, bad datablockId(explosion): %d", explosionId);
   }
   if (!sound && soundId)
   {
      sound = dynamic_cast<AudioProfile*>(Sim::findObject(U32(soundId)));
      if (!sound)
         Con::errorf("ProjectileData::onAdd: Invalid packet, bad datablockid(sound): %d", soundId);
   }
   for (F32* c : {&lightColor.red, &lightColor.green, &lightColor.blue, &lightColor.alpha})
      *c = std::clamp(*c, 0.0f, 1.0f);
   for (SimObject* used : {static_cast<SimObject*>(particleEmitter), static_cast<SimObject*>(explosion),
                           static_cast<SimObject*>(sound)})
      if (used)
         deleteNotify(used);
   return true;
}

// A datablock this one names that is deleted first is no longer named, so
// projectiles made later do not reach it.
void ProjectileData::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   if (object == particleEmitter)
      particleEmitter = nullptr;
   if (object == explosion)
      explosion = nullptr;
   if (object == sound)
      sound = nullptr;
}

// A shape named by the host must lie inside the mod paths, as every shape
// a client opens for the host.
bool ProjectileData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (!projectileShapeName || !*projectileShapeName)
      return true;
   projectileShape.unlock();
   if (ShapeBaseData::isShapeFileAllowed(projectileShapeName, server) && ResourceManager)
      projectileShape = ResourceManager->load(projectileShapeName);
   if (!projectileShape)
   {
      std::snprintf(errorBuffer, 256, "ProjectileData::load: Couldn't load shape \"%s\"",
                    projectileShapeName);
      return false;
   }
   TSShape* shape = projectileShape.getObject();
   const S32 activate = shape->findName("activate");
   const S32 maintain = shape->findName("maintain");
   activateSeq = activate < 0 ? -1 : shape->findSequence(activate);
   maintainSeq = maintain < 0 ? -1 : shape->findSequence(maintain);
   const TSShapeInstance loaded(projectileShape, !server);
   return true;
}

void ProjectileData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(projectileShapeName ? projectileShapeName : "", 255);
   stream->writeFlag(faceViewer);
   if (stream->writeFlag(scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f))
      writeRawPoint(stream, scale);
   writeProjectileRef(stream, particleEmitter);
   writeProjectileRef(stream, explosion);
   writeProjectileRef(stream, sound);
   if (stream->writeFlag(hasLight))
   {
      stream->writeFloat(lightRadius / 20.0f, 8);
      stream->writeFloat(lightColor.red, 7);
      stream->writeFloat(lightColor.green, 7);
      stream->writeFloat(lightColor.blue, 7);
   }
   stream->writeInt(lifetime, TickBits);
   stream->writeInt(armingDelay, TickBits);
   stream->writeInt(fadeDelay, TickBits);
   if (stream->writeFlag(isBallistic))
   {
      stream->write(gravityMod);
      stream->write(bounceElasticity);
      stream->write(bounceFriction);
   }
}

void ProjectileData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   char text[256];
   stream->readString(text);
   projectileShapeName = StringTable::insert(text);
   faceViewer = stream->readFlag();
   scale.set(1.0f, 1.0f, 1.0f);
   if (stream->readFlag())
      readRawPoint(stream, &scale);
   particleEmitterId = readProjectileRef(stream);
   explosionId = readProjectileRef(stream);
   soundId = readProjectileRef(stream);
   hasLight = stream->readFlag();
   if (hasLight)
   {
      lightRadius = stream->readFloat(8) * 20.0f;
      lightColor.red = stream->readFloat(7);
      lightColor.green = stream->readFloat(7);
      lightColor.blue = stream->readFloat(7);
   }
   lifetime = stream->readInt(TickBits);
   armingDelay = stream->readInt(TickBits);
   fadeDelay = stream->readInt(TickBits);
   isBallistic = stream->readFlag();
   if (isBallistic)
   {
      stream->read(&gravityMod);
      stream->read(&bounceElasticity);
      stream->read(&bounceFriction);
   }
}

// --- Projectile: life -------------------------------------------------------------------------------

Projectile::Projectile()
{
   mTypeMask |= ProjectileObjectType;
   mNetFlags |= Ghostable;
}

Projectile::~Projectile()
{
   delete mProjectileShape;
}

void Projectile::registerFields()
{
   Parent::registerFields();
   addGroup("Physics");
   addField("initialPosition", TypePoint3F, Offset(mCurrPosition, Projectile));
   addField("initialVelocity", TypePoint3F, Offset(mCurrVelocity, Projectile));
   endGroup("Physics");
   addGroup("Source");
   addField("sourceObject", TypeS32, Offset(mSourceObjectId, Projectile));
   addField("sourceSlot", TypeS32, Offset(mSourceObjectSlot, Projectile));
   endGroup("Source");
}

ShapeBase* Projectile::getSourceObject() const
{
   return dynamic_cast<ShapeBase*>(mSourceObject.getObject());
}

bool Projectile::assignDataBlock(GameBaseData* dataBlock)
{
   if (!dynamic_cast<ProjectileData*>(dataBlock))
      return false;
   return Parent::assignDataBlock(dataBlock);
}

bool Projectile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   ProjectileData* data = getProjectileData();
   if (isGhost() && data)
      startClientEffects(data);
   if (!isGhost())
   {
      mSourceObject = mSourceObjectId == -1
                         ? nullptr
                         : dynamic_cast<ShapeBase*>(Sim::findObject(U32(mSourceObjectId)));
      if (!mSourceObject && mSourceObjectId != -1)
         Con::errorf("Projectile::onAdd: mSourceObjectId is invalid");
      mCurrTick = 0;
   }
   if (ShapeBase* source = getSourceObject())
      setTickAfter(source);
   enterSceneAtStart(data);
   return true;
}

void Projectile::startClientEffects(ProjectileData* data)
{
   if (data->projectileShape)
   {
      mProjectileShape = new TSShapeInstance(data->projectileShape, true);
      if (data->activateSeq != -1 && (mActivateThread = mProjectileShape->addThread()))
      {
         mProjectileShape->setTimeScale(mActivateThread, 1.0f);
         mProjectileShape->setSequence(mActivateThread, U32(data->activateSeq), 0.0f);
      }
   }
   if (data->particleEmitter)
   {
      mParticleEmitter = EffectHooks::createEmitter ? EffectHooks::createEmitter(data->particleEmitter)
                                                    : nullptr;
      if (!mParticleEmitter)
         Con::warnf("Could not register particle emitter for particle of class: %s",
                    data->getName() ? data->getName() : "");
   }
   if (data->hasLight)
      if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
         lights->addObject(this);
}

void Projectile::enterSceneAtStart(const ProjectileData* data)
{
   mObjBox = data && data->projectileShape ? data->projectileShape.getObject()->bounds
                                           : Box3F(Point3F(0, 0, 0), Point3F(0, 0, 0));
   MatrixF start;
   start.setPosition(mCurrPosition);
   setTransform(start);
   mLastPos = mCurrPosition;
   resetWorldBox();
   addToScene();
}

void Projectile::onRemove()
{
   if (mParticleEmitter && EffectHooks::deleteWhenEmpty)
      EffectHooks::deleteWhenEmpty(mParticleEmitter);
   mParticleEmitter = nullptr;
   removeFromScene();
   Parent::onRemove();
}

// --- Projectile: flight -----------------------------------------------------------------------------

void Projectile::simulateTick(const MoveRecord* move)
{
   ProjectileData* data = getProjectileData();
   if (!data)
      return;
   Parent::simulateTick(move);
   ++mCurrTick;
   if (mSourceObject && mCurrTick > SourceIdTimeoutTicks)
   {
      mSourceObject = nullptr;
      mSourceObjectId = 0;
   }
   if (!isGhost() && mCurrTick >= U32(data->lifetime))
   {
      deleteObject();
      return;
   }
   if (mHidden)
      return;
   if (data->isBallistic)
      mCurrVelocity.z -= data->gravityMod * GravityPerTick;
   Point3F newPosition = mCurrPosition + mCurrVelocity * kProjectileTick;
   SimObjectPtr<Projectile> self(this);
   castTickRay(newPosition);
   if (!self)
      return;
   if (isGhost())
      emitParticles(mCurrPosition, newPosition, mCurrVelocity, U32(kProjectileTick * 1000.0f));
   mLastDelta = mCurrPosition - newPosition;
   mLastPos = newPosition;
   mCurrPosition = newPosition;
   MatrixF transform;
   transform.setPosition(mCurrPosition);
   setTransform(transform);
}

// The tick's segment mCurrPosition..segmentEnd against what projectiles
// hit, the shooter's collision suspended: explode when armed, else bounce
// (ballistic) or fly through. May delete this projectile (scripts).
void Projectile::castTickRay(Point3F& segmentEnd)
{
   ProjectileData* data = getProjectileData();
   Container* container = getContainer();
   if (!container)
      return;
   SimObjectPtr<ShapeBase> source(getSourceObject());
   if (source)
      source->suspendCollision();
   bool suspended = source != nullptr;
   RayInfo hit;
   if (container->castRay(mCurrPosition, segmentEnd, CollisionMask, &hit) && hit.object)
   {
      if (!isGhost() && !(hit.object->getType() & StaticCollisionMask))
         markDirty(BounceMask);
      if (mCurrTick > U32(data->armingDelay))
      {
         MatrixF at;
         at.setPosition(hit.point);
         setTransform(at);
         mCurrPosition = hit.point;
         mCurrVelocity.set(0.0f, 0.0f, 0.0f);
         const U32 hitType = hit.object->getType();
         if (suspended && source)
            source->resumeCollision();
         suspended = false;
         SimObjectPtr<Projectile> self(this);
         onCollision(hit.point, hit.normal, hit.object);
         if (!self)
            return;
         explode(hit.point, hit.normal, hitType);
         if (!self)
            return;
      }
      else if (data->isBallistic)
      {
         Point3F start = mCurrPosition;
         bounce(hit.normal, hit.t, &start, &segmentEnd);
      }
   }
   if (suspended && source)
      source->resumeCollision();
}

// v' = v - 2(v.n)n; t = v' - (v'.n)n; v'' = (v' - friction t) elasticity.
// The segment restarts 0.05 off the hit and runs the tick's rest.
void Projectile::bounce(const Point3F& normal, F32 hitFraction, Point3F* segmentStart,
                        Point3F* segmentEnd)
{
   ProjectileData* data = getProjectileData();
   const Point3F hitPoint = *segmentStart + (*segmentEnd - *segmentStart) * hitFraction;
   Point3F reflected = mCurrVelocity - normal * (2.0f * mDot(mCurrVelocity, normal));
   const Point3F tangent = reflected - normal * mDot(reflected, normal);
   mCurrVelocity = (reflected - tangent * data->bounceFriction) * data->bounceElasticity;
   *segmentStart = hitPoint + normal * 0.05f;
   *segmentEnd = *segmentStart + mCurrVelocity * ((1.0f - hitFraction) * kProjectileTick);
}

void Projectile::emitParticles(const Point3F& from, const Point3F& to, const Point3F& velocity, U32 ms)
{
   if (mHidden || !mParticleEmitter || !EffectHooks::emit)
      return;
   Point3F axis = -velocity;
   if (axis.isZero())
      axis.set(0.0f, 0.0f, 1.0f);
   else
      axis.normalize();
   EffectHooks::emit(mParticleEmitter, from, to, axis, velocity, ms);
}

void Projectile::onCollision(const Point3F& point, const Point3F& normal, SceneObject* hitObject)
{
   if (isGhost() || !hitObject || !mDataBlock)
      return;
   char fade[32], pointText[96], normalText[96];
   std::snprintf(fade, sizeof(fade), "%g", mFadeValue);
   Con::executefObject(mDataBlock, 6, "onCollision", getIdString(), hitObject->getIdString(), fade,
                       formatProjectilePoint(point, pointText, sizeof(pointText)),
                       formatProjectilePoint(normal, normalText, sizeof(normalText)));
}

void Projectile::explode(const Point3F& point, const Point3F& normal, U32 hitType)
{
   if (mHidden)
      return;
   mHidden = true;
   ProjectileData* data = getProjectileData();
   if (isGhost())
   {
      if (data && data->explosion)
      {
         SimObject* explosion = EffectHooks::createExplosion
                                   ? EffectHooks::createExplosion(data->explosion, point, normal, hitType)
                                   : nullptr;
         if (!explosion)
            Con::errorf("Projectile(%s)::explode: couldn't register explosion",
                        data->getName() ? data->getName() : "");
      }
      if (mParticleEmitter && EffectHooks::deleteWhenEmpty)
         EffectHooks::deleteWhenEmpty(mParticleEmitter);
      mParticleEmitter = nullptr;
      return;
   }
   mExplosionPosition = point + normal * 0.01f;
   mExplosionNormal = normal;
   mCollideHitType = hitType;
   SimObjectPtr<Projectile> self(this);
   char position[96], fade[32];
   std::snprintf(fade, sizeof(fade), "%g", mFadeValue);
   if (mDataBlock)
      Con::executefObject(mDataBlock, 4, "onExplode", getIdString(),
                          formatProjectilePoint(mExplosionPosition, position, sizeof(position)), fade);
   if (!self)
      return;
   markDirty(ExplosionMask);
   Sim::postEvent(this, new ProjectileDeleteEvent, Sim::getCurrentTime() + DeleteWaitTime);
}

// Nothing asks a projectile where it will hit; the warning names the class.
bool Projectile::calculateImpact(F32, Point3F* pointOfImpact, F32* impactTime)
{
   Con::warnf("%s::calculateImpact: Should never be called", getClassName());
   pointOfImpact->set(0.0f, 0.0f, 0.0f);
   *impactTime = 0.0f;
   return false;
}

void Projectile::blendTick(F32 fraction)
{
   Parent::blendTick(fraction);
   ProjectileData* data = getProjectileData();
   if (!data || mHidden)
      return;
   const Point3F position = mLastPos + mLastDelta * fraction;
   Point3F direction = mCurrVelocity;
   if (direction.isZero())
      direction.set(0.0f, 0.0f, 1.0f);
   else
      direction.normalize();
   MatrixF transform;
   matrixFromDirection(transform, direction);
   transform.setPosition(position);
   setRenderTransform(transform);

   const S32 elapsed = S32(F32(mCurrTick) - fraction);
   mFadeValue = 1.0f;
   if (elapsed > data->fadeDelay && data->lifetime > 0)
      mFadeValue = 1.0f - F32(elapsed - data->fadeDelay) / F32(data->lifetime);
}

void Projectile::advanceFrame(F32 seconds)
{
   Parent::advanceFrame(seconds);
   ProjectileData* data = getProjectileData();
   if (!data || mHidden || seconds == 0.0f || !mProjectileShape)
      return;
   if (mActivateThread &&
       mProjectileShape->getThreadDuration(mActivateThread) >
          mProjectileShape->getThreadTime(mActivateThread) + seconds)
   {
      mProjectileShape->advanceTime(seconds, mActivateThread);
      return;
   }
   if (!mMaintainThread && mActivateThread && data->maintainSeq != -1)
   {
      mMaintainThread = mProjectileShape->addThread();
      mProjectileShape->setTimeScale(mMaintainThread, 1.0f);
      mProjectileShape->setSequence(mMaintainThread, U32(data->maintainSeq), 0.0f);
   }
   if (mMaintainThread)
      mProjectileShape->advanceTime(seconds, mMaintainThread);
}

// --- Projectile: drawing ----------------------------------------------------------------------------

bool Projectile::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (getLastState() == state && getLastStateKey() == stateKey)
      return false;
   setLastState(state, stateKey);
   if (!mHidden && mFadeValue > 1.0f / 255.0f && state->isObjectVisible(this))
      renderObject(state, nullptr);
   return false;
}

void Projectile::renderObject(SceneState*, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProjectileShape)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   MatrixF world = getRenderTransform();
   world.scale(mObjScale);
   device->multWorldMatrix(world);
   LightManager::ObjectScope lighting(this);
   TSMesh::RenderObjectScope renderObject(this);
   mProjectileShape->selectCurrentDetail();
   mProjectileShape->animate();
   mProjectileShape->render();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

// --- Projectile: network ----------------------------------------------------------------------------

F32 Projectile::updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips)
{
   const F32 priority = Parent::updatePriority(camera, updateMask, updateSkips);
   return mSourceObject && camera->camera == mSourceObject ? priority + 0.2f : priority;
}

U32 Projectile::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      stream->writePackedPoint(getTransform().getPosition(), 0.01f);
      const F32 speed = mCurrVelocity.len();
      if (stream->writeFlag(speed > 0.02f))
      {
         stream->writeNormalVector(mCurrVelocity * (1.0f / speed), DirectionBits);
         stream->writeInt(std::min(S32(speed * 32.0f), 8191), SpeedBits);
      }
      stream->writeInt(S32(mCurrTick), ProjectileData::TickBits);
      ShapeBase* source = getSourceObject();
      const S32 index = source ? connection->getGhostIndex(source) : -1;
      if (stream->writeFlag(index != -1))
      {
         stream->writeInt(index, SourceIndexBits);
         stream->writeInt(mSourceObjectSlot, SourceSlotBits);
      }
      else if (source)
         remaining |= InitialUpdateMask;
   }
   if (stream->writeFlag((mask & ExplosionMask) && mHidden))
   {
      writeRawPoint(stream, mExplosionPosition);
      writeRawPoint(stream, mExplosionNormal);
      stream->write(mCollideHitType);
   }
   if (stream->writeFlag(mask & BounceMask))
   {
      writeRawPoint(stream, mCurrPosition);
      writeRawPoint(stream, mCurrVelocity);
   }
   return remaining;
}

void Projectile::readInitialUpdate(NetConnection* connection, BitStream* stream)
{
   Point3F position;
   stream->readPackedPoint(&position, 0.01f);
   Point3F velocity(0.0f, 0.0f, 0.0f);
   if (stream->readFlag())
   {
      Point3F direction;
      stream->readNormalVector(&direction, DirectionBits);
      velocity = direction * (F32(stream->readInt(SpeedBits)) * 0.03125f);
   }
   mCurrTick = U32(stream->readInt(ProjectileData::TickBits));
   S32 sourceIndex = -1, slot = -1;
   if (stream->readFlag())
   {
      sourceIndex = stream->readInt(SourceIndexBits);
      slot = stream->readInt(SourceSlotBits);
   }
   if (stream->hasError() || !std::isfinite(position.x) || !std::isfinite(position.y) ||
       !std::isfinite(position.z))
      return NetConnection::setPacketError(kBadProjectilePacket);
   ShapeBase* source = nullptr;
   if (sourceIndex != -1)
   {
      source = dynamic_cast<ShapeBase*>(connection->resolveGhost(sourceIndex));
      if (!source)
         return NetConnection::setPacketError(kBadProjectilePacket);
   }
   mCurrVelocity = velocity;
   mLastPos = position;
   mLastDelta = mCurrPosition - position;
   mCurrPosition = position;
   setPosition(position);
   mSourceObjectId = sourceIndex;
   mSourceObjectSlot = slot;
   mSourceObject = source;
}

void Projectile::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   if (stream->readFlag())
   {
      readInitialUpdate(connection, stream);
      if (NetConnection::getPacketError()[0])
         return;
   }
   if (stream->readFlag())
   {
      Point3F point, normal;
      U32 hitType = 0;
      const bool valid = readRawPoint(stream, &point) && readRawPoint(stream, &normal);
      stream->read(&hitType);
      if (!valid)
         return NetConnection::setPacketError(kBadProjectilePacket);
      mCollideHitType = hitType;
      SimObjectPtr<Projectile> self(this);
      explode(point, normal, hitType);
      if (!self)
         return;
   }
   if (stream->readFlag())
   {
      Point3F position, velocity;
      const bool valid = readRawPoint(stream, &position) && readRawPoint(stream, &velocity);
      if (!valid)
         return NetConnection::setPacketError(kBadProjectilePacket);
      mCurrPosition = position;
      mCurrVelocity = velocity;
   }
}

void Projectile::submitLights(LightManager* manager, bool lightingScene)
{
   const ProjectileData* data = getProjectileData();
   if (!manager || lightingScene || !data || !data->hasLight || mHidden)
      return;
   mLight.type = SceneLight::Point;
   mLight.position = getRenderPosition();
   mLight.radius = data->lightRadius;
   mLight.color = data->lightColor;
   manager->registerLight(&mLight, this, false);
}

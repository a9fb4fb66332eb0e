// RTSProjectile: fields, adding (datablock, source, the client's shape,
// trail and light, the flight velocity), the straight flight, the
// explosion at the target and the collision callback.
//
// Scripts run from explode ("onClientExplode") and onCollision
// ("onClientCollision"); after each the projectile checks that it is still
// there and reads its datablock again, as the script may delete either.
#include "stormgild/unit/body/rtsProjectile.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeImageEffects.h"
#include "math/mathTypes.h"
#include "stormgild/gui/objectDeleteEvent.h"

#include <cstdio>
#include <string>

IMPLEMENT_CONOBJECT(RTSProjectile);

namespace
{
// A point as scripts read it, "%f %f %f", as long as the text needs.
std::string rtsPointText(const Point3F& p)
{
   const int length = std::snprintf(nullptr, 0, "%f %f %f", p.x, p.y, p.z);
   std::string text(size_t(length > 0 ? length : 0), '\0');
   std::snprintf(text.data(), text.size() + 1, "%f %f %f", p.x, p.y, p.z);
   return text;
}
} // namespace

RTSProjectile::RTSProjectile()
{
   mTypeMask |= ProjectileObjectType;
   mNetFlags &= ~U32(Ghostable | ScopeAlways);
   mNetFlags |= IsGhost;
}

// The shape instance goes with Projectile's destructor.
RTSProjectile::~RTSProjectile() = default;

void RTSProjectile::registerFields()
{
   Parent::registerFields();
   addField("targetPos", TypePoint3F, Offset(mTargetPos, RTSProjectile));
   addField("speed", TypeF32, Offset(mSpeed, RTSProjectile));
   addField("datablockName", TypeS32, Offset(mDataBlockId, RTSProjectile));
   addField("hitSound", TypeS32, Offset(mHitSoundId, RTSProjectile));
}

// --- life -------------------------------------------------------------------------------------

ProjectileData* RTSProjectile::findFlightData() const
{
   auto* data = dynamic_cast<ProjectileData*>(Sim::findObject(U32(mDataBlockId)));
   if (!data)
      Con::errorf("RTSProjectile::onAdd: datablockName %d names no ProjectileData", mDataBlockId);
   return data;
}

// The "dataBlock" field only has to name a datablock; the one named by
// datablockName takes its place, so everything Projectile draws with is a
// ProjectileData.
bool RTSProjectile::onAdd()
{
   ProjectileData* data = findFlightData();
   if (!data)
      return false;
   if (!mDataBlock)
   {
      Con::errorf("RTSProjectile::onAdd: no dataBlock");
      return false;
   }
   if (!GameBase::onAdd() || !GameBase::assignDataBlock(data))
      return false;
   mSourceObject = mSourceObjectId == -1 ? nullptr
                                         : dynamic_cast<ShapeBase*>(Sim::findObject(U32(mSourceObjectId)));
   if (!mSourceObject && mSourceObjectId != -1)
      Con::errorf("RTSProjectile::onAdd: mSourceObjectId is invalid");
   mCurrTick = 0;
   startClientEffects(data);
   Point3F direction = mTargetPos - mCurrPosition;
   const bool atTarget = direction.isZero();
   if (atTarget)
      mCurrVelocity.set(0.0f, 0.0f, 0.0f);
   else
   {
      direction.normalize();
      mCurrVelocity = direction * mSpeed;
   }
   enterSceneAtStart(data);
   // No direction to fly: it has arrived. A script that deletes it from the
   // callback is served once onAdd has returned.
   if (atTarget)
      explode(mTargetPos, Point3F(0.0f, 0.0f, 1.0f), ArrivalHitType);
   return true;
}

// Never sent: nothing to write or read.
U32 RTSProjectile::packUpdate(NetConnection*, U32, BitStream*)
{
   return 0;
}

void RTSProjectile::unpackUpdate(NetConnection*, BitStream*) {}

// --- flight -----------------------------------------------------------------------------------

void RTSProjectile::simulateTick(const MoveRecord* move)
{
   GameBase::simulateTick(move);
   ++mCurrTick;
   if (mSourceObject && mCurrTick > SourceIdTimeoutTicks)
   {
      mSourceObject = nullptr;
      mSourceObjectId = 0;
   }
   const ProjectileData* data = getProjectileData();
   // Without its datablock (deleted in flight) it could neither explode nor
   // end its life: it ends now.
   if (!data || mCurrTick >= U32(data->lifetime))
   {
      deleteObject();
      return;
   }
   if (mHidden)
      return;
   const Point3F next = mCurrPosition + mCurrVelocity * TickSeconds;
   if ((next - mTargetPos).len() < mSpeed * TickSeconds)
   {
      SimObjectPtr<RTSProjectile> self(this);
      explode(mTargetPos, Point3F(0.0f, 0.0f, 1.0f), ArrivalHitType);
      if (!self)
         return;
   }
   moveTo(next);
}

void RTSProjectile::moveTo(const Point3F& next)
{
   SimObjectPtr<ShapeBase> source(getSourceObject());
   if (source)
      source->suspendCollision();
   emitParticles(mCurrPosition, next, mCurrVelocity, U32(TickSeconds * 1000.0f));
   if (source)
      source->resumeCollision();
   mLastPos = next;
   mLastDelta = mCurrPosition - next;
   mCurrPosition = next;
   MatrixF transform;
   transform.setPosition(next);
   setTransform(transform);
}

// --- impact -----------------------------------------------------------------------------------

// Exploded is set first, so a callback that calls explode again finds it
// done.
void RTSProjectile::explode(const Point3F& point, const Point3F& normal, U32 hitType)
{
   if (!getProjectileData() || mHidden)
      return;
   mHidden = true;
   mExplosionPosition = point + normal * ExplosionLift;
   mExplosionNormal = normal;
   mCollideHitType = hitType;
   SimObjectPtr<RTSProjectile> self(this);
   Con::executefObject(mDataBlock, 4, "onClientExplode", getIdString(),
                       rtsPointText(mExplosionPosition).c_str(), "1.0");
   if (!self)
      return;
   Sim::postEvent(this, new Thaumarchs::ObjectDeleteEvent, Sim::getCurrentTime() + DeleteWaitTime);
   const ProjectileData* data = getProjectileData();
   if (data && data->explosion)
   {
      SimObject* explosion = EffectHooks::createExplosion
                                ? EffectHooks::createExplosion(data->explosion, point, normal, hitType)
                                : nullptr;
      if (!explosion)
         Con::errorf("RTSProjectile(%s)::explode: couldn't register explosion",
                     data->getName() ? data->getName() : "");
   }
   if (auto* sound = dynamic_cast<AudioProfile*>(Sim::findObject(U32(mHitSoundId))))
      alxPlayProfile(sound, &getTransform());
   if (mParticleEmitter)
      mParticleEmitter->deleteObject();
   mParticleEmitter = nullptr;
}

void RTSProjectile::onCollision(const Point3F& point, const Point3F& normal, SceneObject* hitObject)
{
   if (!mDataBlock || !hitObject)
      return;
   char fade[32];
   std::snprintf(fade, sizeof(fade), "%g", mFadeValue);
   Con::executefObject(mDataBlock, 6, "onClientCollision", getIdString(), hitObject->getIdString(), fade,
                       rtsPointText(point).c_str(), rtsPointText(normal).c_str());
}

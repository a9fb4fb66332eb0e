// RTSProjectile: the battle's visual projectile (arrows, bolts, spells). A
// purely local client object, never ghosted or sent: a script makes it with
// a datablock, a start, a target point and a speed; it flies in a straight
// line at that speed, one step per 32 ms tick, and explodes at the target on
// the tick that brings it within one step of it. Hits are the battle logic's
// business, so the tick casts no rays. Rendering, blending between ticks,
// the shape's animation, the light and the trail are Projectile's.
//
// Script fields (after Projectile's): targetPos, speed (units a second),
// datablockName (the id of the ProjectileData that drives it; the
// "dataBlock" field must name a datablock too, and is replaced by this one),
// hitSound (the id of an AudioProfile played at the explosion, 0 = none).
//
// Life: added -> flying -> exploded (hidden, deleted 500 ms later), or
// deleted on the tick that reaches the datablock's lifetime (no explosion).
// A target at the start explodes as it is added; a speed of 0 never
// arrives and lives out its lifetime; a datablock deleted in flight ends
// the projectile on its next tick.
//
// Scripts run from here: the datablock's "onClientExplode" (projectile,
// position, "1.0") and "onClientCollision" (projectile, object, fade, point,
// normal). Either may delete the projectile, its source or its datablock;
// the projectile holds all three by safe pointers. Projectile's
// calculateImpact answers no impact with the warning
// "RTSProjectile::calculateImpact: Should never be called". Main thread
// only.
#pragma once

#include "game/projectile/projectile.h"

class RTSProjectile : public Projectile
{
public:
   typedef Projectile Parent;
   DECLARE_CONOBJECT(RTSProjectile);
   static void registerFields();

   // Where explode puts the point, off the surface along the normal.
   static constexpr F32 ExplosionLift = 0.01f;
   // The hit type of an arrival at the target.
   static constexpr U32 ArrivalHitType = GameBaseObjectType;
   static constexpr F32 TickSeconds = 0.032f;

   RTSProjectile();
   ~RTSProjectile() override;

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   void onCollision(const Point3F& point, const Point3F& normal, SceneObject* hitObject) override;
   void explode(const Point3F& point, const Point3F& normal, U32 hitType) override;

   const Point3F& getTargetPosition() const { return mTargetPos; }
   F32 getSpeed() const { return mSpeed; }
   bool hasExploded() const { return mHidden; }
   const Point3F& getExplosionPosition() const { return mExplosionPosition; }

private:
   // Resolves datablockName; a console error and null when it names no
   // ProjectileData.
   ProjectileData* findFlightData() const;
   // One tick's step from the current position to next: the trail fed
   // along it (the source's collision suspended), then the new transform.
   void moveTo(const Point3F& next);

   Point3F mTargetPos{0.0f, 0.0f, 0.0f};
   F32 mSpeed = 0.0f;
   S32 mDataBlockId = 0;
   S32 mHitSoundId = 0;
};

// The projectile (game/projectile/): the engine's missile, which a script
// on the host makes (an image's fire state script, for one) and which the
// battle's projectile derives from (stormgild/unit/body/rtsProjectile.h). The
// host's projectile deletes itself when its lifetime ends or shortly after
// it explodes; its effects go through the image effect hooks
// (game/shapeBase/shapeImageEffects.h). Main thread only.
//
// Projectile and ProjectileData: the engine's moving missile. A script on
// the host sets the datablock, the start position and velocity and the
// shooter ("sourceObject", "sourceSlot") and adds it; host and clients then
// fly it in 32 ms ticks: optionally falling and bouncing (ballistic), casting
// a ray along each tick's segment, passing through (or bouncing off) what it
// meets before its arming delay and exploding on what it meets after it. The
// shooter is immune for its first seven ticks. A client adds the trail
// emitter, the light, a small animated shape and the explosion effect
// (through EffectHooks, game/shapeBase/shapeImageEffects.h).
//
// Times of the datablock are ticks of 32 ms; scripts write milliseconds and
// read back ticks.
//
// ProjectileData network form after GameBaseData's (bits, in order):
//   string shape name (at most 255); 1 spare flag (always 0)
//   1 scale is not 1 1 1 [3 x F32]
//   1 [17 emitter id - 3]; 1 [17 explosion id - 3]; 1 [17 sound id - 3]
//   1 hasLight [8 radius / 20, 7 red, 7 green, 7 blue]
//   12 lifetime, 12 arming delay, 12 fade delay (ticks)
//   1 isBallistic [F32 gravityMod, F32 bounceElasticity, F32 bounceFriction]
//
// Projectile update after GameBase's (bits, in order):
//   1 initial update [packed point (scale 0.01); 1 speed > 0.02 [normal
//     vector 10, 13 speed x 32 capped at 8191]; 12 tick count; 1 source
//     has a ghost here [13 ghost index, 5 slot]]
//   1 exploded [3 x F32 position, 3 x F32 normal, 32 hit type]
//   1 bounced [3 x F32 position, 3 x F32 velocity]
// A source without a ghost yet is sent as a cleared flag and the initial
// update is repeated later. A ghost index that is not a shape, a speed or
// point that is not finite, is a packet error. Main thread only.
#pragma once

#include "core/color.h"
#include "core/resManager.h"
#include "game/gameBase.h"
#include "lighting/sceneLight.h"

class AudioProfile;
class ShapeBase;
class TSShape;
class TSShapeInstance;
class TSThread;

class ProjectileData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ProjectileData);
   static void registerFields();

   static constexpr U32 TickBits = 12;
   static constexpr S32 MaxTicks = 4095;

   ProjectileData();
   ~ProjectileData() override;

   bool onAdd() override;
   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   void onObjectDeleted(SimObject* object) override;

   StringTableEntry projectileShapeName = nullptr;
   bool hasLight = false;
   F32 lightRadius = 1.0f;
   ColorF lightColor{1.0f, 1.0f, 1.0f, 1.0f};
   bool faceViewer = false; // the spare flag: no field sets it
   Point3F scale{1.0f, 1.0f, 1.0f};
   F32 velInheritFactor = 1.0f;
   F32 muzzleVelocity = 50.0f;
   bool isBallistic = false;
   F32 bounceElasticity = 0.999f;
   F32 bounceFriction = 0.3f;
   F32 gravityMod = 1.0f;
   S32 lifetime = 625;   // ticks
   S32 armingDelay = 0;  // ticks
   S32 fadeDelay = 625;  // ticks

   GameBaseData* explosion = nullptr;
   S32 explosionId = 0;
   AudioProfile* sound = nullptr;
   S32 soundId = 0;
   Resource<TSShape> projectileShape;
   S32 activateSeq = -1;
   S32 maintainSeq = -1;
   GameBaseData* particleEmitter = nullptr;
   S32 particleEmitterId = 0;
};

extern S32 TypeProjectileDataPtr;

class Projectile : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Projectile);
   static void registerFields();

   enum ProjectileMasks : U32
   {
      BounceMask = Parent::NextFreeMask, // 0x20
      ExplosionMask = BounceMask << 1,   // 0x40
      NextFreeMask = ExplosionMask << 1,
   };
   // What the tick's ray meets.
   static constexpr U32 CollisionMask = StaticObjectType | TerrainObjectType | InteriorObjectType |
                                        AtlasObjectType | PlayerObjectType |
                                        DamagableItemObjectType;
   // Hits of these send no corrected state.
   static constexpr U32 StaticCollisionMask =
      StaticObjectType | TerrainObjectType | InteriorObjectType | AtlasObjectType;
   static constexpr U32 SourceIdTimeoutTicks = 7;
   static constexpr U32 DeleteWaitTime = 500; // ms after the explosion on the host
   static constexpr F32 MaxSentSpeed = 8191.0f / 32.0f;

   Projectile();
   ~Projectile() override;

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void advanceFrame(F32 seconds) override;
   F32 updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   Point3F getVelocity() const override { return mCurrVelocity; }
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   virtual void onCollision(const Point3F& point, const Point3F& normal, SceneObject* hitObject);
   virtual void explode(const Point3F& point, const Point3F& normal, U32 hitType);
   virtual bool calculateImpact(F32 simTime, Point3F* pointOfImpact, F32* impactTime);
   void emitParticles(const Point3F& from, const Point3F& to, const Point3F& velocity, U32 ms);

   ProjectileData* getProjectileData() const { return mDataBlock ? static_cast<ProjectileData*>(mDataBlock) : nullptr; }
   const Point3F& getCurrentPosition() const { return mCurrPosition; }
   U32 getTickCount() const { return mCurrTick; }
   bool isHidden() const { return mHidden; }
   // A point light at the render position with the datablock's radius and
   // colour, while the datablock has one and the projectile shows (nothing
   // in the mission lighting pass).
   void submitLights(LightManager* manager, bool lightingScene) override;
   const SceneLight& getLight() const { return mLight; }
   F32 getFadeValue() const { return mFadeValue; }
   ShapeBase* getSourceObject() const;
   S32 getSourceObjectId() const { return mSourceObjectId; }
   S32 getSourceSlot() const { return mSourceObjectSlot; }
   SimObject* getTrailEmitter() const { return mParticleEmitter; }
   TSShapeInstance* getShapeInstance() const { return mProjectileShape; }

protected:
   // A client's shape instance (with its activation thread), trail emitter
   // and light from the datablock.
   void startClientEffects(ProjectileData* data);
   // The box of the datablock's shape (empty without one), the transform at
   // the start position, and into the scene.
   void enterSceneAtStart(const ProjectileData* data);
   void bounce(const Point3F& normal, F32 hitFraction, Point3F* segmentStart, Point3F* segmentEnd);
   void castTickRay(Point3F& segmentEnd);
   void readInitialUpdate(NetConnection* connection, BitStream* stream);

   SimObjectPtr<SimObject> mParticleEmitter;
   Point3F mCurrPosition{0.0f, 0.0f, 0.0f};
   Point3F mCurrVelocity{0.0f, 0.0f, 1.0f};
   S32 mSourceObjectId = -1;
   S32 mSourceObjectSlot = -1;
   U32 mCurrTick = 0;
   SimObjectPtr<SimObject> mSourceObject;
   TSShapeInstance* mProjectileShape = nullptr; // owned
   TSThread* mActivateThread = nullptr;
   TSThread* mMaintainThread = nullptr;
   bool mHidden = false;
   SceneLight mLight;
   F32 mFadeValue = 1.0f;
   Point3F mLastPos{0.0f, 0.0f, 0.0f};
   Point3F mLastDelta{0.0f, 0.0f, 0.0f};
   Point3F mExplosionPosition{0.0f, 0.0f, 0.0f};
   Point3F mExplosionNormal{0.0f, 0.0f, 1.0f};
   U32 mCollideHitType = 0;
};

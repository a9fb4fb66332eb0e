// Debris: short-lived client pieces thrown off explosions and destroyed
// shapes. A piece falls under gravity, spins, bounces off terrain and
// interiors (and water, unless ignoreWater) a limited number of times,
// trails up to two particle emitters, and at its last bounce can explode,
// stand upright or come to rest; it fades during its last second and
// deletes itself when its lifetime is used up. It shows either its
// datablock's shape or a part of a broken shape instance (tsPartInstance.h).
//
// Creators make the piece, set its datablock, optionally hand it a part
// (setPart, which counts the piece on the part's source instance), place it
// with init and register it. The piece goes with the connection to the
// server. At most MaxLiveDebris pieces live at once.
//
// Network form of DebrisData (bits, after GameBaseData's):
//
//   32 elasticity, 32 friction (F32); 32 numBounces, 32 bounceVariance;
//   32 minSpinSpeed, 32 maxSpinSpeed (F32); 8 each render2D,
//   explodeOnMaxBounce, staticOnMaxBounce, snapOnMaxBounce; F32 lifetime,
//   lifetimeVariance, minSpinSpeed, maxSpinSpeed, velocity,
//   velocityVariance; 8 each fade, useRadiusMass; F32 baseRadius,
//   gravModifier, terminalVelocity; 8 ignoreWater; string texture; string
//   shapeFile; 2 x (1 [17 emitter id - 3]); 1 [17 explosion id - 3]
//
// The shape file name comes from the host: only a relative name below a
// mod path is loaded. Main thread only.
#pragma once

#include "core/resManager.h"
#include "game/gameBase.h"

#include <memory>

class ExplosionData;
class ParticleEmitter;
class ParticleEmitterData;
class TSPartInstance;
class TSShape;
class TSShapeInstance;

class DebrisData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(DebrisData);
   static void registerFields();

   static constexpr U32 DDC_NUM_EMITTERS = 2;

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;
   void onObjectDeleted(SimObject* object) override;
   TSShape* getShape() const;

   F32 velocity = 0.0f;
   F32 velocityVariance = 0.0f;
   F32 friction = 0.2f;
   F32 elasticity = 0.3f;
   F32 lifetime = 3.0f;
   F32 lifetimeVariance = 0.0f;
   S32 numBounces = 0;
   S32 bounceVariance = 0;
   F32 minSpinSpeed = 0.0f;
   F32 maxSpinSpeed = 0.0f;
   bool render2D = false;
   bool explodeOnMaxBounce = false;
   bool staticOnMaxBounce = false;
   bool snapOnMaxBounce = false;
   bool fade = true;
   bool useRadiusMass = false;
   F32 baseRadius = 1.0f;
   F32 gravModifier = 1.0f;
   F32 terminalVelocity = 0.0f;
   bool ignoreWater = true;
   StringTableEntry shapeName = nullptr;
   Resource<TSShape> shape;
   StringTableEntry textureName = nullptr;
   S32 explosionId = 0;
   ExplosionData* explosion = nullptr;
   ParticleEmitterData* emitterList[DDC_NUM_EMITTERS] = {};
   S32 emitterIDList[DDC_NUM_EMITTERS] = {};
};

extern S32 TypeDebrisDataPtr;

class Debris : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Debris);
   static void registerFields();

   Debris();
   ~Debris() override;

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   void onObjectDeleted(SimObject* object) override;

   void init(const Point3F& position, const Point3F& velocity);
   void setVelocity(const Point3F& velocity) override { mVelocity = velocity; }
   Point3F getVelocity() const override { return mVelocity; }
   // Takes the part and counts the piece on its source instance.
   void setPart(TSPartInstance* part);
   // The generation its explosion will have (see Explosion::MaxGeneration).
   void setGeneration(U32 generation) { mGeneration = generation; }
   // Pieces alive at once; more are refused (onAdd fails).
   static constexpr U32 MaxLiveDebris = 1024;
   static U32 getLiveCount() { return smLiveCount; }

   DebrisData* getDebrisData() const { return mDebrisData; }
   S32 getBouncesLeft() const { return mNumBounces; }
   F32 getLifetime() const { return mLifetime; }
   F32 getElapsedTime() const { return mElapsedTime; }
   bool isStatic() const { return mStatic; }
   Point3F getSpin() const { return Point3F(mXRotSpeed, mYRotSpeed, mZRotSpeed); }
   F32 getRadius() const { return mRadius; }
   ParticleEmitter* getEmitter(U32 index) const;
   TSPartInstance* getPart() const { return mPart.get(); }
   // The fade of the moment: 1, or the lifetime left during the last second.
   F32 getAlpha() const;

private:
   // The step's bounce off what the ray meets; false when it met nothing.
   bool bounce(const Point3F& next, F32 dt);
   void onLastBounce();
   void explode();
   void emitTrail(F32 dt);

   S32 mNumBounces;
   F32 mSize = 2.0f;
   Point3F mLastPos = Point3F(0, 0, 0);
   Point3F mVelocity = Point3F(0, 0, 4);
   F32 mLifetime;
   DebrisData* mDebrisData = nullptr;
   F32 mElapsedTime = 0.0f;
   std::unique_ptr<TSShapeInstance> mShape;
   std::unique_ptr<TSPartInstance> mPart;
   MatrixF mInitialTransform;
   F32 mXRotSpeed = 0.0f;
   F32 mYRotSpeed = 0.0f;
   F32 mZRotSpeed = 0.0f;
   F32 mRadius = 0.2f;
   bool mStatic = false;
   F32 mElasticity = 0.3f;
   F32 mFriction = 0.2f;
   SimObjectPtr<ParticleEmitter> mEmitterList[DebrisData::DDC_NUM_EMITTERS];
   U32 mGeneration = 0;
   bool mCounted = false;

   static U32 smLiveCount;
};

// Explosions. An ExplosionData describes a visual explosion: a shape whose
// "ambient" sequence plays with scale keys, a sound, a burst of particles
// and up to four trailing emitters, debris thrown in a cone, up to five
// sub-explosions, a camera shake for a nearby local player, a fading light,
// a start delay and a lifetime. An Explosion is a client-only scene object
// made from one at a point with a surface normal; it goes off when its age
// passes the delay and deletes itself when its age reaches the end (the
// animation's length with a shape, else the lifetime).
//
// Callers make the explosion, give it the datablock and a transform, call
// setInitialState and register it; a failed registration deletes it. At
// most MaxLiveExplosions live at once, and chains of sub-explosions and
// debris explosions stop after MaxGeneration generations. The
// emitters belong to the explosion and die with it; debris and
// sub-explosions live on their own once thrown.
//
// Network form of ExplosionData (bits, after GameBaseData's; "id" is the
// datablock id - 3 in 17 bits):
//
//   string explosionShape; 1 [id soundProfile]; 1 [id particleEmitter];
//   14 particleDensity; 32 particleRadius F32; 1 faceViewer;
//   1 [3 x 16 explosionScale x 100]; 14 playSpeed x 20; 8+8 theta min/max;
//   9+9 phi min/max; 10+10 debrisNum, variance; 14 debrisVelocity x 10;
//   14 variance x 10; 4 x 16 delayMS, delayVariance, lifetimeMS,
//   lifetimeVariance / 32; 32 offset F32; 1 shakeCamera; 9 x 32 shake F32s;
//   1 [id debris]; 4 x (1 [id emitter]); 5 x (1 [id subExplosion]);
//   3 key count; 8 per key time; 3 x 14 per key size x 100; 8+8 light
//   radii / 20; 6 x 7 light colours (no alpha); 1 impactBomb
//
// The shape file name comes from the host: it is loaded only when it is a
// relative name below a mod path. Main thread only.
#pragma once

#include "core/color.h"
#include "core/resManager.h"
#include "game/gameBase.h"
#include "lighting/sceneLight.h"

#include <memory>

class AudioProfile;
class MRandomLCG;
class DebrisData;
class ParticleEmitter;
class ParticleEmitterData;
class TSShape;
class TSShapeInstance;
class TSThread;

class ExplosionData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ExplosionData);
   static void registerFields();

   static constexpr U32 EC_NUM_EMITTERS = 4;
   static constexpr U32 EC_MAX_SUB_EXPLOSIONS = 5;
   static constexpr U32 EC_NUM_TIME_KEYS = 4;

   ExplosionData();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;
   void onObjectDeleted(SimObject* object) override;

   U32 sentKeyCount() const;
   TSShape* getShape() const;

   StringTableEntry explosionShapeName = nullptr;
   AudioProfile* soundProfile = nullptr;
   bool faceViewer = false;
   ParticleEmitterData* particleEmitter = nullptr;
   S32 particleDensity = 10;
   F32 particleRadius = 1.0f;
   Point3F explosionScale = Point3F(1, 1, 1);
   F32 playSpeed = 1.0f;
   ParticleEmitterData* emitterList[EC_NUM_EMITTERS] = {};
   DebrisData* debrisList[1] = {};
   F32 debrisThetaMin = 0.0f;
   F32 debrisThetaMax = 90.0f;
   F32 debrisPhiMin = 0.0f;
   F32 debrisPhiMax = 360.0f;
   S32 debrisNum = 1;
   S32 debrisNumVariance = 0;
   F32 debrisVelocity = 2.0f;
   F32 debrisVelocityVariance = 0.0f;
   ExplosionData* explosionList[EC_MAX_SUB_EXPLOSIONS] = {};
   S32 delayMS = 0;
   S32 delayVariance = 0;
   S32 lifetimeMS = 1000;
   S32 lifetimeVariance = 0;
   F32 offset = 0.0f;
   F32 times[EC_NUM_TIME_KEYS] = {0.0f, 1.0f, 1.0f, 1.0f};
   Point3F sizes[EC_NUM_TIME_KEYS] = {Point3F(1, 1, 1), Point3F(1, 1, 1), Point3F(1, 1, 1),
                                      Point3F(1, 1, 1)};
   bool shakeCamera = false;
   Point3F camShakeFreq = Point3F(10, 10, 10);
   Point3F camShakeAmp = Point3F(1, 1, 1);
   F32 camShakeDuration = 1.5f;
   F32 camShakeRadius = 10.0f;
   F32 camShakeFalloff = 10.0f;
   bool impactBomb = false;
   S32 impactForce = 0;
   F32 lightStartRadius = 0.0f;
   F32 lightEndRadius = 0.0f;
   ColorF lightStartColor = ColorF(1, 1, 1, 1);
   ColorF lightEndColor = ColorF(1, 1, 1, 1);

   // Ids received over the network, until onAdd resolves them (0: none).
   S32 soundProfileId = 0;
   S32 particleEmitterId = 0;
   S32 debrisId = 0;
   S32 emitterIds[EC_NUM_EMITTERS] = {};
   S32 explosionIds[EC_MAX_SUB_EXPLOSIONS] = {};

   Resource<TSShape> explosionShape;
   S32 explosionAnimation = -1;
};

extern S32 TypeExplosionDataPtr;

class Explosion : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Explosion);

   Explosion();
   ~Explosion() override;

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void onObjectDeleted(SimObject* object) override;

   // Sub-explosions and the explosions of thrown debris are one generation
   // further; past MaxGeneration an explosion throws and starts nothing, so
   // a datablock naming itself (or a longer loop) cannot recurse or flood.
   static constexpr U32 MaxGeneration = 4;
   // Explosions alive at once; more are refused (onAdd fails).
   static constexpr U32 MaxLiveExplosions = 256;
   static U32 getLiveCount() { return smLiveCount; }

   void setInitialState(const Point3F& point, const Point3F& normal, F32 fade = 1.0f);
   void setGeneration(U32 generation) { mGeneration = generation; }
   U32 getGeneration() const { return mGeneration; }
   // Goes off: debris, sub-explosions, the shape's animation, the sound,
   // the burst and the trailing emitters. False without a datablock.
   bool explode();
   // The light of the moment to the light manager (a point light while its
   // radius is above 0; nothing in a lighting pass).
   void submitLights(LightManager* manager, bool lightingPass) override;
   const SceneLight& getLight() const { return mLight; }

   ExplosionData* getExplosionData() const { return mExplosionData; }
   U32 getCurrentMS() const { return mCurrentMS; }
   U32 getEndingMS() const { return mEndingMS; }
   S32 getDelayMS() const { return mDelayMS; }
   bool isActive() const { return mActive; }
   ParticleEmitter* getMainEmitter() const;
   ParticleEmitter* getEmitter(U32 index) const;
   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   // The scale the size keys give for the current age.
   void updateScale();

private:
   void spawnDebris(const Point3F& axis);
   void spawnSubExplosions();
   void shakeCameraOfControlObject();
   void setupWorldMatrix(MatrixF* out, const Point3F& cameraPosition) const;
   void renderShape(const Point3F& cameraPosition);

   ExplosionData* mExplosionData = nullptr;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   TSThread* mAmbientThread = nullptr;
   SimObjectPtr<ParticleEmitter> mEmitterList[ExplosionData::EC_NUM_EMITTERS];
   SimObjectPtr<ParticleEmitter> mMainEmitter;
   U32 mCurrentMS = 0;
   U32 mEndingMS = 1000;
   F32 mRandomAngle = 0.0f;
   SceneLight mLight;
   Point3F mInitialNormal = Point3F(0, 0, 1);
   F32 mFade = 1.0f;
   bool mActive = false;
   S32 mDelayMS = 0;
   U32 mGeneration = 0;
   bool mCounted = false;

   static U32 smLiveCount;
};

// The generator of explosions' random values (seeded 0xDEADBEEF at start).
MRandomLCG& explosionRandom();

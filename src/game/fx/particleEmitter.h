// Particle emitters. A ParticleEmitterData says how particles are ejected
// (period, speed, cone, offset) and which ParticleData kinds are mixed; a
// ParticleEmitter is a client-only scene object that owns a pool of Particle
// records. Its owner (shape, image, projectile, debris, explosion, emitter
// node, battle unit) calls emitParticles, emitFromLastPosition or emitBurst
// once per frame; the emitter spawns at the datablock's period, ages and
// moves its particles every frame, keeps its box around them and draws them
// as one render instance of type 10 (camera-facing or oriented quads in a
// dynamic vertex buffer, indexed by the datablock's shared index buffer).
//
// Life: the owner makes the emitter, gives it the datablock, may clear
// joinMissionCleanup or set scaleFactor, and registers it. The emitter
// stays out of the scene and the tick list until it first has particles.
// When the owner goes away it calls setDeleteWhenEmpty instead of deleting
// it: once the last particle died the next tick deletes the emitter.
//
// Network form of ParticleEmitterData (bits, after GameBaseData's):
//
//   10 ejectionPeriodMS, 10 periodVarianceMS, 16 ejectionVelocity x 100,
//   14 velocityVariance x 100, 1 [16 ejectionOffset x 100], 8 thetaMin,
//   8 thetaMax, 1 [9 phiReferenceVel], 1 [9 phiVariance], 3 flags
//   (overrideAdvance, orientParticles, orientOnVelocity), 32 lifetimeMS,
//   32 lifetimeVarianceMS, 2 flags (useEmitterSizes, useEmitterColors),
//   32 particle id count, 32 per id
//
// Limits: a period of 0 or less is refused in onAdd; a variance that
// reaches the period counts as a period difference of 1; an emitter stops
// spawning at MaxParticles (16-bit indices address no more); all emitters
// together keep at most "$pref::Particles::maxLive" particles alive
// (DefaultMaxLive unless set), new ones beyond it are not made; a received
// id count above MaxParticleIds or the bits left is a packet error.
//
// Particle kinds are watched: an emitter asks to be told when a kind its
// particles are of is deleted, and those particles go at once.
// Main thread only.
#pragma once

#include "game/fx/particle.h"
#include "game/gameBase.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"

#include <vector>

class ParticleEmitterData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ParticleEmitterData);
   static void registerFields();

   static constexpr U32 MaxParticleIds = 1024;

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // Resolves particleIds into particleDataBlocks; a client then builds
   // the index buffer.
   bool preload(bool server, char errorBuffer[256]) override;

   // Sizes poolSizeEstimate from the particle kinds' lifetimes (or takes
   // overrideSize unless it is -1) and fills a new static index buffer of
   // six indices per particle on the active device.
   void buildIndexBuffer(S32 overrideSize);

   S32 ejectionPeriodMS = 100;
   S32 periodVarianceMS = 0;
   F32 ejectionVelocity = 2.0f;
   F32 velocityVariance = 1.0f;
   F32 ejectionOffset = 0.0f;
   F32 thetaMin = 0.0f;
   F32 thetaMax = 90.0f;
   F32 phiReferenceVel = 0.0f;
   F32 phiVariance = 360.0f;
   S32 lifetimeMS = 0;
   S32 lifetimeVarianceMS = 0;
   bool overrideAdvance = false;
   bool orientParticles = false;
   bool orientOnVelocity = true;
   bool useEmitterSizes = false;
   bool useEmitterColors = false;
   StringTableEntry particleString = nullptr;

   S32 poolSizeEstimate = 0;
   Vector<S32> particleIds;
   // Null where a particle datablock was deleted after the emitter's.
   Vector<SimObjectPtr<ParticleData>> particleDataBlocks;
   GFXPrimitiveBufferHandle indexBuffer;
};

extern S32 TypeParticleEmitterDataPtr;

class ParticleEmitter : public GameBase
{
public:
   typedef GameBase Parent;

   // 16-bit indices address four vertices per particle.
   static constexpr S32 MaxParticles = 16384;
   // The live particles of all emitters together, unless the preference
   // says otherwise: twice what a heavy scene keeps (50 busy emitters of
   // 1,000), far below what a host's datablocks could ask for.
   static constexpr S32 DefaultMaxLive = 100000;
   // The most particle records an emitter sets up before they are needed.
   static constexpr S32 kInitialPoolLimit = 512;

   ParticleEmitter();
   ~ParticleEmitter() override;

   // A new emitter of the datablock, registered; null when it cannot be
   // (no "ClientMissionCleanup" group while it should join one, say).
   static ParticleEmitter* create(ParticleEmitterData* data, bool joinMissionCleanup = true);

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;

   // --- emission (the owner, once per frame) -------------------------------------------------
   void emitParticles(const Point3F& start, const Point3F& end, const Point3F& axis,
                      const Point3F& inheritVelocity, U32 ms);
   void emitFromLastPosition(const Point3F& point, bool useLastPosition, const Point3F& axis,
                             const Point3F& inheritVelocity, U32 ms);
   void emitBurst(const Point3F& center, const Point3F& normal, F32 radius,
                  const Point3F& inheritVelocity, S32 count);
   void setSizes(const F32 sizes[4]);
   void setColors(const ColorF colors[4]);
   void setDeleteWhenEmpty() { deleteWhenEmpty = true; }
   ColorF averageColor() const;

   // --- particles ------------------------------------------------------------------------------
   void stepParticles(U32 ms);
   void updateKeys(Particle* particle) const;
   // Fills vertices() for the live particles and hands one render instance
   // to the render bins (nothing without particles or when dead).
   void submitRender(const Point3F& cameraPosition);
   void buildVertices(const Point3F& cameraPosition);

   ParticleEmitterData* getEmitterData() const;
   S32 getLiveCount() const { return liveCount; }
   const Particle& getParticle(S32 index) const { return particlePool[index]; }
   U32 getPoolSize() const { return particlePool.size(); }
   bool isDead() const { return dead; }
   bool isDeleteWhenEmpty() const { return deleteWhenEmpty; }
   bool isDeleteOnTick() const { return deleteOnTick; }
   U32 getNextParticleMS() const { return nextParticleMS; }
   U32 getInternalClockMS() const { return internalClockMS; }
   S32 getLifetimeLimitMS() const { return lifetimeLimitMS; }
   // The shared vertices of the last buildVertices (4 per live particle).
   static const std::vector<GFXVertexPCT>& vertices() { return smVertices; }

   // The wind all emitters share; the sky writes it.
   static Point3F windVelocity;
   // The live particles of every emitter (unlike the script counter, no
   // script resets it), and the most that may live ("$pref::Particles::maxLive").
   static S32 getTotalLiveCount() { return smTotalLive; }
   static S32 smMaxLive;

   // Settings the owner writes directly (see the file comment).
   bool joinMissionCleanup = true;
   F32 scaleFactor = 1.0f;

private:
   // The emitter's own key arrays when its datablock asks for them, else null.
   struct KeySource
   {
      const ColorF* colors;
      const F32* sizes;
   };
   KeySource keySource() const;
   static void interpolateKeys(Particle* particle, const KeySource& keys);
   bool particlesSwitchedOff() const;
   bool lifetimeOver() const { return lifetimeLimitMS > 0 && elapsedMS > lifetimeLimitMS; }
   void spawnParticle(const Point3F& position, const Point3F& axis, const Point3F& inheritVelocity,
                      const Point3F& thetaAxis);
   void fitBoundsToParticles();
   void joinSceneWhenLive();
   void removeParticle(S32 index);
   // Live particles made or gone: the emitter's, every emitter's and the
   // script counter move together.
   void addLive(S32 delta);
   // Asks to be told when the kind is deleted (once per kind).
   void watchKind(ParticleData* kind);
   // A kind was deleted: its particles go.
   void onObjectDeleted(SimObject* object) override;

   bool dead = false;
   U32 internalClockMS = 0;
   U32 nextParticleMS = 0;
   Point3F lastPosition = Point3F(0, 0, 0);
   bool hasLastPosition = false;
   bool deleteWhenEmpty = false;
   bool deleteOnTick = false;
   S32 lifetimeLimitMS = 0;
   S32 elapsedMS = 0;
   F32 emitterSizes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
   ColorF emitterColors[4];
   GFXVertexBufferHandle vertexBuffer;
   Vector<Particle> particlePool;
   S32 liveCount = 0;
   S32 vertexCapacity = 0;

   // The kinds this emitter's particles were made of, each watched once:
   // the object compared with a deleted one, the kind with the particles'.
   struct WatchedKind
   {
      const SimObject* object;
      const ParticleData* kind;
   };
   Vector<WatchedKind> watchedKinds;

   static std::vector<GFXVertexPCT> smVertices;
   static S32 smTotalLive;
};

// Particles: the ParticleData datablock (motion coefficients, lifetime, spin,
// four colour and size keys, up to 50 texture names) and the Particle record
// an emitter keeps by value in its pool (particleEmitter.h). Particles are
// not objects; the emitter starts, moves, ages, draws and removes them.
//
// Network form of ParticleData (bits in order):
//
//   10  dragCoefficient / 5 as a unit float
//   1   windCoefficient differs from the default   [32 F32]
//   12  gravityCoefficient / 10 as a signed float
//   9   inheritedVelFactor as a unit float
//   1   constantAcceleration differs               [32 F32]
//   32  lifetimeMS, 32 lifetimeVarianceMS
//   1   spinSpeed differs                          [32 F32]
//   1   spin bounds differ                         [11 min + 1000, 11 max + 1000]
//   1   useInvAlpha
//   2   key count - 1; per key: 4 x 7 colour, 14 size / 50, 8 time
//   6   leading texture names; per name a string (at most 50 are accepted)
//
// The global particle count (live particles of every emitter) and its ring
// of 256 samples are what "getParticleCount", "getMaxParticleCount" and
// "resetParticleCount" read. Main thread only.
#pragma once

#include "console/simObjects/simDataBlock.h"
#include "core/color.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPoint.h"

class GFXVertexColor;
class MRandomLCG;
class ParticleData;

struct Particle
{
   Point3F position;
   Point3F velocity;
   Point3F acceleration;
   Point3F ejectionDirection;
   U32 lifetimeMS = 0;
   const ParticleData* datablock = nullptr; // not owned; outlives the particle
   U32 ageMS = 0;
   ColorF color;
   F32 size = 0.0f;
   F32 spinRate = 0.0f;
};

class ParticleData : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(ParticleData);
   static void registerFields();

   static constexpr U32 NumKeys = 4;
   static constexpr U32 MaxTextures = 50;

   ParticleData();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // A client loads every non-empty texture name; a missing one fails the
   // preload with "Missing particle texture: %s" but the rest still load.
   bool preload(bool server, char errorBuffer[256]) override;

   // Fills the datablock's part of a particle the emitter has just placed.
   void initParticle(Particle* particle, const Point3F& inheritVelocity) const;
   // The number of key entries the network form carries.
   U32 sentKeyCount() const;
   // The texture of the first frame (null before a client preload).
   GFXTextureObject* getTexture() const { return textures[0].get(); }

   F32 dragCoefficient = 0.0f;
   F32 windCoefficient = 1.0f;
   F32 gravityCoefficient = 0.0f;
   F32 inheritedVelFactor = 0.0f;
   F32 constantAcceleration = 0.0f;
   S32 lifetimeMS = 1000;
   S32 lifetimeVarianceMS = 0;
   F32 spinSpeed = 0.0f;
   F32 spinRandomMin = 0.0f;
   F32 spinRandomMax = 0.0f;
   bool useInvAlpha = false;
   // Stored and validated only: nothing draws animated frames.
   bool animateTexture = false;
   U32 frameCount = 1;
   S32 framesPerSec = 1;
   ColorF colors[NumKeys];
   F32 sizes[NumKeys];
   F32 times[NumKeys];
   StringTableEntry textureNameList[MaxTextures] = {};
   GFXTexHandle textures[MaxTextures];
};

// The live particles of every emitter, with its history for diagnostics.
namespace ParticleCounter
{
void add(S32 delta);
S32 current();
// Advances the history position, records the count there and returns it.
S32 sample();
// The largest recorded sample, at least 0.
S32 maxSample();
void reset();
} // namespace ParticleCounter

// Each component times 255, truncated.
void vertexColorFromColorF(GFXVertexColor& out, const ColorF& color);

// The engine's global generator, which particles and emitters draw from.
MRandomLCG& particleRandom();

// base varied by up to variance either way with a raw random value:
// base + (raw mod (2 variance + 1)) - variance, the modulo unsigned. Kept
// within the S32 range, as the values can come from a peer.
S32 randomVariation(S32 base, S32 variance, U32 raw);

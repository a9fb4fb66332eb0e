// The effect hooks of images and projectiles, pointing at the effects of
// game/fx and game/fx/debris.h: particle emitters (joining the client's mission
// cleanup group), explosions and shell casings thrown as debris. A datablock
// of another class makes nothing.
#include "game/shapeBase/shapeImageEffects.h"

#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitter.h"

namespace
{
// A null datablock fails the cast just as one of another class does, so both give null without
// reaching ParticleEmitter::create.
SimObject* makeEmitter(GameBaseData* emitterData)
{
   auto* data = dynamic_cast<ParticleEmitterData*>(emitterData);
   return data ? ParticleEmitter::create(data) : nullptr;
}

// The emitter comes in as a plain SimObject. The cast recovers its emitter side and turns a null
// pointer, such as the result of a failed makeEmitter, into a silent no-op.
void emitAlong(SimObject* emitter, const Point3F& from, const Point3F& to, const Point3F& axis,
               const Point3F& velocity, U32 milliseconds)
{
   if (auto* particles = dynamic_cast<ParticleEmitter*>(emitter))
      particles->emitParticles(from, to, axis, velocity, milliseconds);
}

void endWhenEmpty(SimObject* emitter)
{
   if (auto* particles = dynamic_cast<ParticleEmitter*>(emitter))
      particles->setDeleteWhenEmpty();
}

SimObject* makeExplosion(GameBaseData* explosionData, const Point3F& point, const Point3F& normal, U32)
{
   auto* data = dynamic_cast<ExplosionData*>(explosionData);
   if (!data)
      return nullptr;
   auto* explosion = new Explosion;
   // Datablock, transform and initial state are set before registerObject, so registration finds
   // them in place.
   explosion->setDataBlock(data);
   MatrixF at;
   at.setPosition(point);
   explosion->setTransform(at);
   explosion->setInitialState(point, normal, 1.0f);
   if (explosion->registerObject())
      return explosion;
   // An explosion that failed to register is still owned here, so it is deleted before null is
   // returned.
   delete explosion;
   return nullptr;
}

// Reports success only as a bool: unlike makeExplosion, it hands no pointer to the new object
// back.
bool throwCasing(GameBaseData* casingData, const MatrixF& transform, const Point3F& position,
                 const Point3F& velocity)
{
   auto* data = dynamic_cast<DebrisData*>(casingData);
   if (!data)
      return false;
   auto* casing = new Debris;
   casing->setDataBlock(data);
   casing->setTransform(transform);
   if (!casing->registerObject())
   {
      delete casing;
      return false;
   }
   // The start position and velocity are given after registration, so a casing that failed to
   // register never gets this far.
   casing->init(position, velocity);
   return true;
}
} // namespace

namespace EffectHooks
{
// These pointers start with constant addresses, so they are set before any dynamic initialiser
// runs. The functions behind them have internal linkage and are reached from other files only
// through the hooks.
SimObject* (*createEmitter)(GameBaseData*) = makeEmitter;
void (*emit)(SimObject*, const Point3F&, const Point3F&, const Point3F&, const Point3F&, U32) = emitAlong;
void (*deleteWhenEmpty)(SimObject*) = endWhenEmpty;
SimObject* (*createExplosion)(GameBaseData*, const Point3F&, const Point3F&, U32) = makeExplosion;
bool (*ejectCasing)(GameBaseData*, const MatrixF&, const Point3F&, const Point3F&) = throwCasing;
} // namespace EffectHooks

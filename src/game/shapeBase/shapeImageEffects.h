// The client-side effects that images and projectiles start: particle
// emitters (state emitters, projectile trails), explosions and ejected shell
// casings. The image slots and projectiles reach them through these hooks,
// which point at the effects of game/fx and game/fx/debris.h
// (shapeImageEffects.cpp); a test may point them at recorders. A hook set
// to null makes nothing, and the caller carries on as when a registration
// fails. Main thread only.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"

class GameBaseData;
class SimObject;

namespace EffectHooks
{
// A registered particle emitter of the datablock, or null (an emitter that
// fails to register is deleted by the hook).
extern SimObject* (*createEmitter)(GameBaseData* emitterData);
// Emits along from..to for milliseconds with the axis and velocity.
extern void (*emit)(SimObject* emitter, const Point3F& from, const Point3F& to, const Point3F& axis,
                    const Point3F& velocity, U32 milliseconds);
// The emitter deletes itself once its particles are gone.
extern void (*deleteWhenEmpty)(SimObject* emitter);
// A registered explosion at point (identity transform there), with the
// normal, factor 1 and the hit type; null when it could not be registered.
extern SimObject* (*createExplosion)(GameBaseData* explosionData, const Point3F& point,
                                     const Point3F& normal, U32 hitType);
// A registered debris piece of the casing datablock with the carrier's
// transform, started at position with velocity; false when it failed.
extern bool (*ejectCasing)(GameBaseData* casingData, const MatrixF& transform,
                           const Point3F& position, const Point3F& velocity);
} // namespace EffectHooks

// Player effect hooks: camera shakes and particle emitters.
#include "game/fx/playerEffects.h"

#include "game/fx/cameraFXMgr.h"
#include "game/fx/particleEmitter.h"
#include "game/player/player.h"

#include <memory>

// Fills the player's hook table with functions that reach the camera effect list and the particle
// emitters, so player code can start effects without including either. Until it has run those
// entries are not set here.
void installPlayerEffectHooks()
{
   gPlayerHooks.cameraShake = [](F32 duration, const Point3F& frequency, const Point3F& amplitude,
                                 F32 falloff)
   {
      auto shake = std::make_unique<CameraShake>();
      shake->duration = duration;
      shake->frequency = frequency;
      shake->startAmplitude = amplitude;
      shake->falloff = falloff;
      // init comes after the settings are filled in and before the list takes ownership.
      shake->init();
      gCameraFXList.addEffect(std::move(shake));
   };
   gPlayerHooks.clearCameraEffects = [] { gCameraFXList.clear(); };
   gPlayerHooks.advanceCameraEffects = [](F32 seconds) { gCameraFXList.update(seconds); };
   gPlayerHooks.cameraEffectsTransform = [](MatrixF* out)
   {
      *out = gCameraFXList.getTransform();
      // The transform is written even when the list is empty; the result tells the caller whether
      // an effect is running.
      return gCameraFXList.size() > 0;
   };
   gPlayerHooks.createEmitter = [](GameBaseData* data) -> SimObject*
   {
      // A datablock of another kind gives no emitter instead of a failed cast.
      auto* emitterData = dynamic_cast<ParticleEmitterData*>(data);
      return emitterData ? ParticleEmitter::create(emitterData) : nullptr;
   };
   gPlayerHooks.emitPoints = [](SimObject* object, const Point3F& from, const Point3F& to,
                                const Point3F& axis, const Point3F& velocity, U32 milliseconds)
   {
      if (auto* emitter = dynamic_cast<ParticleEmitter*>(object))
         emitter->emitParticles(from, to, axis, velocity, milliseconds);
   };
}

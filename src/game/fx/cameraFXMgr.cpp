// Camera effects and the engine-wide list that combines them.
#include "game/fx/cameraFXMgr.h"

#include "game/fx/particle.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cmath>

// Computes the view wobble of each shake and multiplies the transforms of the listed effects into
// one matrix, dropping an effect once its time is up.
CameraFXList gCameraFXList;

void CameraShake::init()
{
   MRandomLCG& random = particleRandom();
   const F32 y = random.nextUnit();
   const F32 z = random.nextUnit();
   phase.set(0.0f, y, z);
}

void CameraShake::decayAmplitude()
{
   const F32 f = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
   // With falloff 10 and half the duration gone, k is 6 and the amplitude is 1/36 of the start; at
   // the end it is 1/121.
   const F32 k = 1.0f + f * falloff;
   amplitude = startAmplitude * (1.0f / (k * k));
}

// Each unit of offset also turns the view by ten degrees about that axis.
void CameraShake::update(F32 dt)
{
   CameraFX::update(dt);
   decayAmplitude();
   constexpr F32 TwoPi = 6.28318530717959f;
   const Point3F offset(amplitude.x * std::sin(TwoPi * (phase.x + elapsed) * frequency.x),
                        amplitude.y * std::sin(TwoPi * (phase.y + elapsed) * frequency.y),
                        amplitude.z * std::sin(TwoPi * (phase.z + elapsed) * frequency.z));
   const Point3F angles = offset * 0.17453292519943295f;
   transform.set(EulerF(angles.x, angles.y, angles.z));
   transform.setPosition(offset);
}

void CameraFXList::addEffect(std::unique_ptr<CameraFX> effect)
{
   if (effect)
      mEffects.push_back(std::move(effect));
}

void CameraFXList::update(F32 dt)
{
   mTransform.setIdentity();
   for (auto it = mEffects.begin(); it != mEffects.end();)
   {
      (*it)->update(dt);
      // Matrix products depend on order, so effects apply in list order. The expiry test comes
      // afterwards, so an effect still counts in its last frame.
      mTransform.mul((*it)->transform);
      if ((*it)->isExpired())
         it = mEffects.erase(it);
      else
         ++it;
   }
}

// AmbientAudioManager: the outside scale and the outside-ambient emitters,
// and the script function that names the power transition sounds.
#include "game/ambientAudioManager.h"

#include "console/console.h"
#include "console/sim.h"
#include "game/connection/tickConnection.h"
#include "game/objects/audioEmitter.h"
#include "sim/net/netConnection.h"

#include <algorithm>

AmbientAudioManager gAmbientAudioManager;

void AmbientAudioManager::addEmitter(AudioEmitter* emitter)
{
   mEmitters.push_back(emitter);
   applyOutsideScale(emitter);
}

void AmbientAudioManager::removeEmitter(AudioEmitter* emitter)
{
   auto found = std::find(mEmitters.begin(), mEmitters.end(), emitter);
   if (found != mEmitters.end())
      mEmitters.erase(found);
}

void AmbientAudioManager::applyOutsideScale(AudioEmitter* emitter) const
{
   if (emitter->isOutsideAmbient() && emitter->getSoundHandle() != NULL_AUDIOHANDLE)
      alxSourcef(emitter->getSoundHandle(), AL_GAIN_LINEAR,
                 emitter->getDescription().mVolume * mOutsideScale);
}

// Without interiors nothing can hold the camera: wherever a camera is, it
// is fully outside.
bool AmbientAudioManager::getOutsideScale(F32* scale) const
{
   auto* connection = dynamic_cast<TickConnection*>(NetConnection::getConnectionToServer());
   MatrixF camera;
   if (!connection || !connection->getCameraTransform(&camera))
      return false;
   *scale = 1.0f;
   return true;
}

void AmbientAudioManager::update()
{
   F32 scale = mOutsideScale;
   if (!getOutsideScale(&scale) || scale == mOutsideScale)
      return;
   mOutsideScale = scale;
   for (AudioEmitter* emitter : mEmitters)
      applyOutsideScale(emitter);
}

void AmbientAudioManager::setPowerAudioProfiles(AudioProfile* up, AudioProfile* down)
{
   mPowerUpProfile = up;
   mPowerDownProfile = down;
}

ConsoleFunction(setPowerAudioProfiles, void, 3, 3, "(powerUpProfile, powerDownProfile)")
{
   gAmbientAudioManager.setPowerAudioProfiles(
       dynamic_cast<AudioProfile*>(Sim::findObject(argv[1])),
       dynamic_cast<AudioProfile*>(Sim::findObject(argv[2])));
}

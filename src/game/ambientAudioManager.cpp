// AmbientAudioManager: the outside scale and the outside-ambient emitters,
// and the script function that names the power transition sounds.
#include "game/ambientAudioManager.h"

#include "console/console.h"
#include "console/sim.h"
#include "game/connection/tickConnection.h"
#include "game/objects/audioEmitter.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>

// Fades outdoor sounds as the camera enters a building and plays that building's own sound in
// exchange. update() drives it: getOutsideScale derives the scale from a ray below the camera,
// updateInteriorAudio gives the building the complement, and a changed scale goes out to the
// registered emitters. mOutsideScale, mInterior and the two sound handles carry the state from one
// update to the next.
AmbientAudioManager gAmbientAudioManager;

void AmbientAudioManager::addEmitter(AudioEmitter* emitter)
{
   mEmitters.push_back(emitter);
   // update() touches emitters only when the scale changes, so a newcomer needs the current scale
   // at once.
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

// The building the camera stands in is the interior straight below it whose
// surface there is not seen from outside; its inside scale takes from the
// outside scale.
bool AmbientAudioManager::getOutsideScale(F32* scale, InteriorInstance** interior) const
{
   auto* connection = dynamic_cast<TickConnection*>(NetConnection::getConnectionToServer());
   MatrixF camera;
   // On false the outputs are left untouched, and update() falls silent indoors.
   if (!connection || !connection->getCameraTransform(&camera))
      return false;
   const Point3F position = camera.getPosition();
   RayInfo hit;
   if (gClientContainer.castRay(position, position - Point3F(0, 0, 2000), InteriorObjectType, &hit))
   {
      // Succeeds without writing either output, so the caller's preset values stand. update()
      // presets them with its current scale and building.
      if (hit.face < 0)
         return true;
      auto* building = dynamic_cast<InteriorInstance*>(hit.object);
      if (!building)
      {
         Con::errorf("AmbientAudioManager::getOutsideScale: invalid interior on collision");
         return false;
      }
      Interior* level = building->getDetailLevel(0);
      if (level && U32(hit.face) < level->mSurfaces.size() &&
          !(level->mSurfaces[hit.face].surfaceFlags & Interior::SurfaceOutsideVisible))
      {
         F32 inside = 1.0f;
         // An inside scale of 0.75 leaves 0.25 for the outdoor sounds.
         building->getPointInsideScale(position, &inside);
         *scale = 1.0f - inside;
         if (interior)
            *interior = building;
         return true;
      }
   }
   *scale = 1.0f;
   if (interior)
      *interior = nullptr;
   return true;
}

void AmbientAudioManager::stopInteriorAudio()
{
   for (AUDIOHANDLE* sound : {&mInteriorSound, &mTransitionSound})
   {
      if (*sound != NULL_AUDIOHANDLE)
         alxStop(*sound);
      *sound = NULL_AUDIOHANDLE;
   }
   // Forgetting the building makes the next update that finds one start it afresh, even if it is
   // the same one.
   mInterior = nullptr;
}

void AmbientAudioManager::updateInteriorAudio(InteriorInstance* interior, F32 scale)
{
   AudioProfile* profile = interior->mAudioProfile;
   if (interior != mInterior)
   {
      stopInteriorAudio();
      mInterior = interior;
      // The alarm state is only recorded on entry, so entering a building without power plays no
      // transition sound.
      mAlarm = interior->getAlarmMode();
      if (!mAlarm && profile)
         mInteriorSound = alxPlayProfile(profile, &interior->getTransform());
   }
   else if (profile)
   {
      if (interior->getAlarmMode() != mAlarm)
      {
         mAlarm = interior->getAlarmMode();
         // An alarm silences the building's sound and plays the power-down profile; its end plays
         // the power-up one. A null profile plays nothing.
         if (mAlarm && mInteriorSound != NULL_AUDIOHANDLE)
            alxStop(mInteriorSound);
         if (mAlarm)
            mInteriorSound = NULL_AUDIOHANDLE;
         AudioProfile* transition = mAlarm ? mPowerDownProfile : mPowerUpProfile;
         if (transition)
            mTransitionSound = alxPlayProfile(transition, &interior->getTransform());
      }
      // Starts the normal sound again once the transition has ended, and also when it stopped by
      // itself. During an alarm it stays off.
      if (!alxIsPlaying(mInteriorSound) && !alxIsPlaying(mTransitionSound) && !mAlarm)
         mInteriorSound = alxPlayProfile(profile, &interior->getTransform());
   }
   // The building gets what the outdoors gives up: an outside scale of 0.25 plays it at 0.75.
   if (mInteriorSound != NULL_AUDIOHANDLE)
      alxSourcef(mInteriorSound, AL_GAIN_LINEAR, 1.0f - scale);
   if (mTransitionSound != NULL_AUDIOHANDLE)
   {
      if (alxIsPlaying(mTransitionSound))
         alxSourcef(mTransitionSound, AL_GAIN_LINEAR, 1.0f - scale);
      else
         mTransitionSound = NULL_AUDIOHANDLE;
   }
}

void AmbientAudioManager::update()
{
   F32 scale = mOutsideScale;
   InteriorInstance* interior = mInterior;
   // A live handle without a building has lost its source, so it is stopped before a new building
   // is looked for.
   if (!mInterior && (mInteriorSound != NULL_AUDIOHANDLE || mTransitionSound != NULL_AUDIOHANDLE))
      stopInteriorAudio();
   if (!getOutsideScale(&scale, &interior))
   {
      stopInteriorAudio();
      return;
   }
   if (interior)
      updateInteriorAudio(interior, scale);
   else
      stopInteriorAudio();
   // An unchanged scale needs no pass over the emitters.
   if (scale == mOutsideScale)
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
   // The cast gives null for an object of another type, which turns that transition sound off.
   gAmbientAudioManager.setPowerAudioProfiles(
       dynamic_cast<AudioProfile*>(Sim::findObject(argv[1])),
       dynamic_cast<AudioProfile*>(Sim::findObject(argv[2])));
}

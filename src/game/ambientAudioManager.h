// AmbientAudioManager: the client's ambience. It finds how far the camera
// is outside (1 fully outside) and fades the emitters flagged as outside
// ambience by that scale: their gain is their volume times the scale.
// The camera is inside a building when the interior below it has a surface
// there that is not seen from outside; the building's inside scale then
// takes from the outside scale, and the building's audioProfile plays at
// the building (gain 1 - outside scale) while its alarm is off. The alarm
// going on stops it with the power-down sound, going off plays the
// power-up sound ("setPowerAudioProfiles" names both).
//
// One instance, gAmbientAudioManager; the client frame runs its update at
// most every 125 ms. Emitters register while they are ghosts and leave in
// their onRemove, so the list never holds a deleted one. Main thread only.
#pragma once

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/simObjects/simObject.h"
#include "core/vector.h"

#include "interior/interiorInstance.h"

class AudioEmitter;

class AmbientAudioManager
{
public:
   // Also applies the outside scale to the new emitter.
   void addEmitter(AudioEmitter* emitter);
   void removeEmitter(AudioEmitter* emitter);
   void update();
   // The camera's outside scale and the building it is in (null when
   // outside); false without a server connection or a camera, or when the
   // ray below hits something that is not an interior.
   bool getOutsideScale(F32* scale, InteriorInstance** interior = nullptr) const;

   F32 getCurrentOutsideScale() const { return mOutsideScale; }
   InteriorInstance* getCurrentInterior() const { return mInterior; }
   AUDIOHANDLE getInteriorSound() const { return mInteriorSound; }
   AUDIOHANDLE getTransitionSound() const { return mTransitionSound; }
   // Stops the building's sounds and forgets the building.
   void stopInteriorAudio();
   U32 getEmitterCount() const { return U32(mEmitters.size()); }
   void setPowerAudioProfiles(AudioProfile* up, AudioProfile* down);
   AudioProfile* getPowerUpProfile() const { return mPowerUpProfile; }
   AudioProfile* getPowerDownProfile() const { return mPowerDownProfile; }

private:
   void applyOutsideScale(AudioEmitter* emitter) const;
   void updateInteriorAudio(InteriorInstance* interior, F32 scale);

   F32 mOutsideScale = 1.0f;
   Vector<AudioEmitter*> mEmitters;
   SimObjectPtr<AudioProfile> mPowerUpProfile;
   SimObjectPtr<AudioProfile> mPowerDownProfile;
   SimObjectPtr<InteriorInstance> mInterior;
   AUDIOHANDLE mInteriorSound = NULL_AUDIOHANDLE;
   AUDIOHANDLE mTransitionSound = NULL_AUDIOHANDLE;
   bool mAlarm = false;
};

extern AmbientAudioManager gAmbientAudioManager;

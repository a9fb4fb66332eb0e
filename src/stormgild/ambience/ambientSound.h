// The background sound of a battle map: three client-side objects that the
// mission scripts create, configure and start. None is sent over the network.
//
//   AmbientSound  a looping ambient profile whose volume breathes through a
//                 four-state cycle (0 bottom, 1 up, 2 top, 3 down) with random
//                 durations, scaled by an audio map under the camera and
//                 lowered by the camera's height above the ground. Its members
//                 (all AmbientSounds) follow each state change after a random
//                 lag of their own, with their own volume range and the
//                 parent's durations, and pass it on to their members.
//   AmbientMusic  (ambientMusic.h) a music profile faded in and out.
//   ThunderSound  (thunderSound.h) random thunder claps whose loudness rises
//                 and falls like a sine arch over each sequence.
//
// Their timers are simulation events against the simulation's clock (ms):
//   TopStateChangeEvent  the cycling sound's next state;
//   StateChangeEvent     a member follows its parent (carries the duration);
//   UpdateVolumeEvent    the volume's 50 ms step (carries the ramp's start
//                        and end times).
// Each object keeps the ids of its pending events and cancels them on stop.
//
// The script function showAudioMap selects one sound whose audio map the
// advanced camera's dummy object draws on the ground; the selection is a
// safe pointer, so a deleted sound is simply no longer drawn.
//
// Main thread only.
#pragma once

#include "audio/audioSource.h"
#include "console/simObjects/simSet.h"
#include "math/mRandom.h"
#include "stormgild/ambience/ambienceEvent.h"
#include "stormgild/ambience/audioMap.h"

class AdvancedCamera;
class AudioProfile;

namespace Thaumarchs
{
// low + (next raw value) mod (high - low + 1): a draw from low..high. A
// range whose high lies below its low gives low (its unsigned span would
// wrap into delays of weeks).
S64 drawMilliseconds(MRandomLCG& random, S32 low, S32 high);

class AmbientSound : public SimGroup
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(AmbientSound);
   static void registerFields();

   enum State : U32
   {
      Bottom = 0,
      Up = 1,
      Top = 2,
      Down = 3,
   };
   static constexpr U32 UpdateMs = 50;

   void onRemove() override;

   // Stops, then loads the audio map (when named) and plays the profile, and
   // starts every member the same way. False when the mission's script,
   // asked for the map's extent, deleted this sound.
   bool start();
   // Cancels the pending events, frees the map, stops the sound and every member.
   void stop();
   // Enters the next state for a random duration of its range and posts the
   // following change after it.
   void topStateChange();
   // Enters the next state for duration ms; members follow after their lags.
   void stateChange(S32 duration);
   // One 50 ms volume step along the ramp from start to end (ms).
   void updateVolume(S32 start, S32 end);

   U32 getState() const { return mState; }
   F32 getCurrentVolume() const { return mCurrentVolume; }
   AUDIOHANDLE getHandle() const { return mHandle; }
   const AudioMap& getAudioMap() const { return mAudioMap; }
   MRandomLCG& getRandom() { return mRandom; }

   // The sound whose map is drawn, or null.
   static AmbientSound* getShownAudioMap() { return sShown; }
   static void showAudioMap(AmbientSound* sound) { sShown = sound; }

   // --- script fields -----------------------------------------------------------------
   AudioProfile* mAudioProfile = nullptr;
   StringTableEntry mAudioMapName = nullptr;
   F32 mHeightFactor = 0.0f;
   S32 mTimeFromParentLow = 0;
   S32 mTimeFromParentHigh = 0;
   F32 mMaxVolumeChange = 0.05f;
   F32 mVolumeLow = 0.0f;
   F32 mVolumeHigh = 0.0f;
   F32 mTimeTopLow = 1000.0f, mTimeTopHigh = 1000.0f;
   F32 mTimeBottomLow = 1000.0f, mTimeBottomHigh = 1000.0f;
   F32 mTimeUpLow = 1000.0f, mTimeUpHigh = 1000.0f;
   F32 mTimeDownLow = 1000.0f, mTimeDownHigh = 1000.0f;

private:
   // Finds the camera and loads the map; false when this sound was deleted.
   bool loadAudioMap();
   // The member's lag after this sound's state change.
   void followedBy(AmbientSound& member, S32 duration);
   // The volume the ramp asks for now, shaped by the map and the camera.
   F32 targetVolume(S32 start, S32 end) const;
   void cancelEvents();
   // The duration range of a state, truncated to whole milliseconds.
   void durationRange(U32 state, S32* low, S32* high) const;

   AUDIOHANDLE mHandle = NULL_AUDIOHANDLE;
   U32 mState = Bottom;
   MRandomLCG mRandom;
   SimObjectPtr<AdvancedCamera> mCamera;
   AudioMap mAudioMap;
   U32 mStateEvent = 0;
   U32 mVolumeEvent = 0;
   F32 mCurrentVolume = 0.0f; // never reset: a replay goes on from it

   static inline SimObjectPtr<AmbientSound> sShown;
};

// The simulation events of the ambient sounds.
class AmbientSoundEvent : public AmbienceEvent<AmbientSound>
{
};

class TopStateChangeEvent : public AmbientSoundEvent
{
public:
   void process(AmbientSound& sound) override { sound.topStateChange(); }
};

class StateChangeEvent : public AmbientSoundEvent
{
public:
   explicit StateChangeEvent(S32 duration) : mDuration(duration) {}
   void process(AmbientSound& sound) override { sound.stateChange(mDuration); }

private:
   S32 mDuration;
};

class UpdateVolumeEvent : public AmbientSoundEvent
{
public:
   UpdateVolumeEvent(S32 start, S32 end) : mStart(start), mEnd(end) {}
   void process(AmbientSound& sound) override { sound.updateVolume(mStart, mEnd); }

private:
   S32 mStart;
   S32 mEnd;
};
} // namespace Thaumarchs

// ThunderSound: random thunder claps in sequences. A sequence lasts
// lengthOfSequence ms; each clap picks one of the profiles named by the stem
// followed by 0 .. audioProfileRange - 1 and plays it at a volume that rises
// from volumeLow at the sequence's start to volumeHigh at its middle and back
// (a sine arch); claps come delayBetweenLightningLow..High ms apart, and a
// clap whose successor would fall past the sequence's end waits a further
// delayBetweenSequences, where the next sequence begins. Client-side, main
// thread only; timed by PlayThunderSoundEvent on the simulation's clock.
//
// A range below 1 names no profile: play refuses it with an error. A delay
// range whose high lies below its low waits low; a sequence of no length
// has no arch (every clap at volumeLow).
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mRandom.h"
#include "stormgild/ambience/ambienceEvent.h"

namespace Thaumarchs
{
class ThunderSound : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ThunderSound);
   static void registerFields();

   void onRemove() override;

   // Restarts the sequence at the current time with a clap.
   void play();
   // Cancels the pending clap (one sounding plays on).
   void stop();
   // One clap, and the next one posted.
   void playNext();

   // The clap's volume t ms into the sequence.
   F32 volumeAt(U32 t) const;
   U32 getPendingEvent() const { return mEvent; }
   U32 getSequenceStart() const { return mSequenceStart; }
   MRandomLCG& getRandom() { return mRandom; }

   // --- script fields -----------------------------------------------------------------
   StringTableEntry mAudioProfileName = nullptr;
   S32 mAudioProfileRange = 0;
   F32 mVolumeLow = 0.5f;
   F32 mVolumeHigh = 1.0f;
   S32 mLengthOfSequence = 20000;
   S32 mDelayBetweenSequences = 15000;
   S32 mDelayBetweenLightningLow = 5000;
   S32 mDelayBetweenLightningHigh = 7000;

private:
   // Plays the clap of the given index at the sequence's volume now.
   void clap(U32 index);

   U32 mHandle = 0; // the last clap's
   MRandomLCG mRandom;
   U32 mEvent = 0;
   U32 mSequenceStart = 0; // ms of the simulation's clock
};

// The thunder's timer.
class ThunderSoundEvent : public AmbienceEvent<ThunderSound>
{
};

class PlayThunderSoundEvent : public ThunderSoundEvent
{
public:
   void process(ThunderSound& sound) override { sound.playNext(); }
};
} // namespace Thaumarchs

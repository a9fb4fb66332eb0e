// ThunderSound: the claps, their arch and the sequences.
#include "stormgild/ambience/thunderSound.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "stormgild/ambience/ambientSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ThunderSound);

namespace
{
// Profile names are cut to this many characters.
constexpr size_t kMaxProfileName = 31;
// Typed F64, so volumeAt's arch is worked out in double precision and narrowed to F32 at the end.
constexpr F64 kPi = 3.14159265358979323846;
} // namespace

void ThunderSound::registerFields()
{
   Parent::registerFields();
   addField("audioProfileName", TypeString, Offset(mAudioProfileName, ThunderSound));
   addField("audioProfileRange", TypeS32, Offset(mAudioProfileRange, ThunderSound));
   addField("volumeLow", TypeF32, Offset(mVolumeLow, ThunderSound));
   addField("volumeHigh", TypeF32, Offset(mVolumeHigh, ThunderSound));
   addField("lengthOfSequence", TypeS32, Offset(mLengthOfSequence, ThunderSound));
   addField("delayBetweenSequences", TypeS32, Offset(mDelayBetweenSequences, ThunderSound));
   addField("delayBetweenLightningLow", TypeS32, Offset(mDelayBetweenLightningLow, ThunderSound));
   addField("delayBetweenLightningHigh", TypeS32,
            Offset(mDelayBetweenLightningHigh, ThunderSound));
}

void ThunderSound::onRemove()
{
   // The pending clap goes before the object leaves the simulation, so that no event is left to
   // call playNext on a removed sound.
   stop();
   Parent::onRemove();
}

void ThunderSound::stop()
{
   Sim::cancelEvent(mEvent);
   mEvent = 0;
}

void ThunderSound::play()
{
   // The old chain of claps is dropped before anything is checked. A second play therefore does
   // not leave two chains running, and a play refused below leaves the sound stopped.
   stop();
   if (!mAudioProfileName || !*mAudioProfileName)
   {
      Con::errorf("Missing audio profile name for '%s'", getName() ? getName() : "");
      return;
   }
   if (mAudioProfileRange < 1)
   {
      Con::errorf("ThunderSound '%s': audioProfileRange %d names no profile; it must be at least 1",
                  getName() ? getName() : "", mAudioProfileRange);
      return;
   }
   mSequenceStart = Sim::getCurrentTime();
   playNext();
}

F32 ThunderSound::volumeAt(U32 t) const
{
   if (mLengthOfSequence <= 0)
      return mVolumeLow;
   const F64 arch = std::sin(F64(t) / F64(mLengthOfSequence) * kPi);
   return F32(mVolumeLow + arch * (mVolumeHigh - mVolumeLow));
}

void ThunderSound::clap(U32 index)
{
   char name[kMaxProfileName + 1];
   // The index follows the stem without a separator or padding: stem "Clap" and index 2 look up
   // "Clap2".
   std::snprintf(name, sizeof(name), "%s%u", mAudioProfileName, index);
   auto* profile = dynamic_cast<AudioProfile*>(Sim::findObject(name));
   if (!profile)
   {
      // A missing profile costs one clap, not the sequence: playNext posts the next event whether
      // or not this one sounded.
      Con::errorf("Missing audio profile '%s'", name);
      return;
   }
   // The volume goes into the profile's description: every user of that
   // description hears it.
   if (profile->mDescriptionObject)
      profile->mDescriptionObject->mDescription.mVolume =
          volumeAt(Sim::getCurrentTime() - mSequenceStart);
   mHandle = alxPlayProfile(profile);
}

void ThunderSound::playNext()
{
   // A range changed below 1 after play names nothing: the sequence ends.
   if (mAudioProfileRange < 1 || !mAudioProfileName)
      return;
   // The guard above keeps the divisor at 1 or more; a range of 3 draws an index of 0, 1 or 2.
   clap(mRandom.nextRaw() % U32(mAudioProfileRange));
   S64 delay = drawMilliseconds(mRandom, mDelayBetweenLightningLow, mDelayBetweenLightningHigh);
   const U32 now = Sim::getCurrentTime();
   // When the next clap would reach the end, the start moves ahead to the next sequence and the
   // pause is added to the wait. With the defaults, a start at 0, a clap at 15000 and a draw of
   // 6000 reach 21000, past 20000: the start becomes 35000 and the wait 21000, so the next clap
   // falls at 36000, 1000 ms into its sequence.
   if (delay + S32(now - mSequenceStart) >= mLengthOfSequence)
   {
      mSequenceStart += U32(mLengthOfSequence) + U32(mDelayBetweenSequences);
      delay += mDelayBetweenSequences;
   }
   Sim::cancelEvent(mEvent);
   // At least a millisecond: claps without delay would follow each other
   // forever without the clock moving.
   mEvent = (new PlayThunderSoundEvent)->post(S32(std::clamp<S64>(delay, 1, INT32_MAX)), this);
}

ConsoleMethod(ThunderSound, play, void, 2, 2, "()")
{
   object->play();
}

// The same restart as play: the sequence begins anew with a clap, under the fields as they now
// stand.
ConsoleMethod(ThunderSound, reload, void, 2, 2, "()")
{
   object->play();
}

ConsoleMethod(ThunderSound, stop, void, 2, 2, "()")
{
   object->stop();
}
} // namespace Thaumarchs

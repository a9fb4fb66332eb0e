// AmbientMusic: playing, stopping and the fades.
#include "stormgild/ambience/ambientMusic.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"

namespace Thaumarchs
{
// Plays one music stream per object and fades its gain over time. The start methods only set the
// fade position and state and turn ticking on; tick() then moves the gain step by step, and the
// step that completes a fade returns the state to idle and turns ticking off. play() and stop()
// replace the sound handle that the fade steps work on, and pass the call down to the member
// music.
IMPLEMENT_CONOBJECT(AmbientMusic);

namespace
{
// Below this a fading-out sound's gain is left as it stands.
constexpr F32 kAudibleGain = 0.05f;

// Members of other types are skipped. The set is walked directly, so f must not add or remove
// members.
template <class F> void forEachMusic(SimSet& set, F&& f)
{
   for (SimObject* member : set)
      if (auto* music = dynamic_cast<AmbientMusic*>(member))
         f(*music);
}
} // namespace

void AmbientMusic::registerFields()
{
   Parent::registerFields();
   addField("audioProfile", TypeAudioProfilePtr, Offset(mAudioProfile, AmbientMusic));
   addField("volume", TypeF32, Offset(mVolume, AmbientMusic));
   addField("fadeTime", TypeF32, Offset(mFadeTime, AmbientMusic));
}

void AmbientMusic::onRemove()
{
   Parent::onRemove();
   stop(false);
   setTicking(false);
}

void AmbientMusic::play(bool fadeFromZero)
{
   // stop(false) zeroes the kept place, so it is carried across in a local: 42.5 seconds saved by
   // a fade-out is still 42.5 when the stream is positioned below.
   const F32 kept = mSavedPosition;
   stop(false);
   mSavedPosition = kept;
   // Without a profile the members aren't started either, whereas a profile that fails to play
   // still lets them start.
   if (!mAudioProfile)
   {
      Con::errorf("Missing audio profile for '%s'", getName() ? getName() : "");
      return;
   }
   mHandle = alxPlayProfile(mAudioProfile);
   if (mHandle == NULL_AUDIOHANDLE)
      Con::errorf("Failed to play '%s'", mAudioProfile->getName() ? mAudioProfile->getName() : "");
   else if (fadeFromZero)
   {
      alxSourcef(mHandle, AL_GAIN, 0.0f);
      alxSetStreamPosition(mHandle, mSavedPosition);
   }
   else
      alxSourcef(mHandle, AL_GAIN, mVolume);
   forEachMusic(*this, [](AmbientMusic& music) { music.play(false); });
}

void AmbientMusic::stop(bool keepPosition)
{
   if (!keepPosition)
      mSavedPosition = 0.0f;
   if (mHandle != NULL_AUDIOHANDLE)
      alxStop(mHandle);
   mHandle = NULL_AUDIOHANDLE;
   forEachMusic(*this, [](AmbientMusic& music) { music.stop(false); });
}

// play() comes first because it replaces the handle the fade will work on; it leaves the fade
// position and state alone.
void AmbientMusic::startFadeIn()
{
   Con::printf("Beginning to fade in music: %d", S32(getId()));
   play(true);
   mFadePosition = 0.0f;
   mFadeState = FadingIn;
   setTicking(true);
}

void AmbientMusic::startFadeOut()
{
   Con::printf("Beginning to fade out music: %d", S32(getId()));
   mFadePosition = mFadeTime;
   mFadeState = FadingOut;
   setTicking(true);
}

// --- the fades ---------------------------------------------------------------------------------

void AmbientMusic::tick()
{
   // Without a sound the fade stands still: position and state keep their values and ticking stays
   // on.
   if (mHandle == NULL_AUDIOHANDLE)
      return;
   if (mFadeState == FadingIn)
      stepFadeIn();
   else if (mFadeState == FadingOut)
      stepFadeOut();
}

// With volume 0.8, fadeTime 2 and a 0.032 s tick, the first gain is 0.8 * 0.032 / 2 = 0.0128, and
// the 63rd tick (2.016 s) sets the full 0.8. A fadeTime of 0 ends on the first tick without
// dividing.
void AmbientMusic::stepFadeIn()
{
   mFadePosition += TickSec;
   F32 gain = mVolume;
   if (mFadePosition < mFadeTime)
      gain = mVolume * mFadePosition / mFadeTime;
   else
   {
      mFadePosition = mFadeTime;
      mFadeState = Idle;
      setTicking(false);
   }
   alxSourcef(mHandle, AL_GAIN, gain);
}

// The place kept is the one being heard: the stream's decoder runs ahead of
// it by what is queued, and resuming from the decoder would skip that.
void AmbientMusic::stepFadeOut()
{
   mFadePosition -= TickSec;
   if (mFadePosition <= 0.0f)
   {
      mFadePosition = 0.0f;
      mFadeState = Idle;
      setTicking(false);
      // The place must be read before stop(true), which gives up the handle.
      mSavedPosition = alxGetStreamPlayedPosition(mHandle);
      stop(true);
      return;
   }
   // fadeTime can't be 0 here, since the position would already have ended the fade above. With
   // volume 0.8 and fadeTime 2, the gain stays at 0.0576 for the last four steps before the stop.
   const F32 gain = mFadePosition / mFadeTime * mVolume;
   if (gain > kAudibleGain)
      alxSourcef(mHandle, AL_GAIN, gain);
}

// --- script methods --------------------------------------------------------------------------------

ConsoleMethod(AmbientMusic, play, void, 2, 2, "()")
{
   object->play(false);
}

ConsoleMethod(AmbientMusic, stop, void, 2, 2, "()")
{
   object->stop(false);
}

ConsoleMethod(AmbientMusic, reload, void, 2, 2, "()")
{
   // Stopping first forgets the kept place, which play(false) alone would carry over.
   object->stop(false);
   object->play(false);
}

ConsoleMethod(AmbientMusic, startFadeIn, void, 2, 2, "()")
{
   object->startFadeIn();
}

ConsoleMethod(AmbientMusic, startFadeOut, void, 2, 2, "()")
{
   object->startFadeOut();
}
} // namespace Thaumarchs

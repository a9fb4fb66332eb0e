// AmbientMusic: a battle map's music profile, faded in and out over fadeTime
// seconds by the 32 ms tick. A completed fade-out stops the sound and keeps
// the place in the stream that was being heard; the next fade-in starts the
// stream there again. stop() forgets the place. Its members (all
// AmbientMusic) play and stop with it, without fades. Client-side, main
// thread only.
//
// Fade states: 0 fading in, 1 fading out, 2 idle (the start).
#pragma once

#include "audio/audioSource.h"
#include "console/simObjects/simSet.h"
#include "platform/iTickable.h"

class AudioProfile;

namespace Thaumarchs
{
class AmbientMusic : public SimGroup, public ITickable
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(AmbientMusic);
   static void registerFields();

   enum FadeState : U32
   {
      FadingIn = 0,
      FadingOut = 1,
      Idle = 2,
   };

   void onRemove() override;

   // Starts the profile (at gain 0 and at the kept place with fadeFromZero,
   // else at `volume`) and every member without fade.
   void play(bool fadeFromZero);
   // Stops the sound and every member; the place is forgotten unless kept.
   void stop(bool keepPosition);
   void startFadeIn();
   void startFadeOut();

   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   AUDIOHANDLE getHandle() const { return mHandle; }
   U32 getFadeState() const { return mFadeState; }
   F32 getSavedPosition() const { return mSavedPosition; }

   // --- script fields -----------------------------------------------------------------
   AudioProfile* mAudioProfile = nullptr;
   F32 mVolume = 0.0f;
   F32 mFadeTime = 2.0f; // seconds

private:
   void stepFadeIn();
   void stepFadeOut();

   AUDIOHANDLE mHandle = NULL_AUDIOHANDLE;
   F32 mFadePosition = 0.0f; // seconds
   U32 mFadeState = Idle;
   F32 mSavedPosition = 0.0f; // seconds into the stream
};
} // namespace Thaumarchs

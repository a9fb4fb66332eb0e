// AmbientMusic on the loopback device with a 10 s Ogg Vorbis track made by
// oggenc: the fades step with the 32 ms tick, a completed fade-out keeps the
// place being heard and the next fade-in resumes there, and stop forgets it.
#include "stormgild/ambience/ambientMusic.h"

#include "ambienceSupport.h"

#include "platform/iTickable.h"

using Thaumarchs::AmbientMusic;

namespace
{
class AmbientMusicTest : public AmbienceTest
{
protected:
   void SetUp() override
   {
      AmbienceTest::SetUp();
      ASSERT_TRUE(OggFixtures::get().ok());
      // mono.ogg: 10 s of pink noise, 22050 Hz mono.
      writeFileBytes(mRoot / "sounds/music.ogg", OggFixtures::get().bytes("mono.ogg"));
      scanAll();
   }
   // Ticks for ms milliseconds while the device mixes as much, 10 ms at a time.
   void play(U32 ms)
   {
      for (U32 done = 0; done < ms; done += 10)
      {
         LoopbackAudio::render(10);
         mHeardMs += 10;
         update();
         while (mTickedMs + ITickable::TickMs <= mHeardMs)
         {
            ITickable::advanceTime(ITickable::TickMs);
            mTickedMs += ITickable::TickMs;
         }
      }
   }
   // The gain the sound was given, back through the layer's gain curve.
   static F32 gain(AUDIOHANDLE handle)
   {
      F32 value = -1.0f;
      alxGetSourcef(handle, AL_GAIN, &value);
      return value;
   }

   U32 mHeardMs = 0;
   U32 mTickedMs = 0;
};
} // namespace

TEST_F(AmbientMusicTest, AFadeOutAtThreeSecondsResumesThereAndStopStartsOver)
{
   AmbientMusic* music = make<AmbientMusic>(
       "return new AmbientMusic(SongT) { audioProfile = MusicT; volume = 0.8; fadeTime = 1; };");
   ASSERT_NE(nullptr, music);
   evalScript("SongT.startFadeIn();");
   ASSERT_NE(NULL_AUDIOHANDLE, music->getHandle());
   EXPECT_EQ(AmbientMusic::FadingIn, music->getFadeState());
   EXPECT_NEAR(0.0f, alxGetStreamPlayedPosition(music->getHandle()), 0.02f);
   play(512); // 16 ticks: half the fade
   EXPECT_NEAR(0.4f, gain(music->getHandle()), 0.02f);
   play(1488);
   EXPECT_EQ(AmbientMusic::Idle, music->getFadeState());
   EXPECT_NEAR(0.8f, gain(music->getHandle()), 0.02f);

   // Heard 2 s: a 1 s fade-out ends after 32 ticks, 3.02 s in.
   evalScript("SongT.startFadeOut();");
   while (music->getHandle() != NULL_AUDIOHANDLE && mHeardMs < 5000)
      play(10);
   EXPECT_EQ(AmbientMusic::Idle, music->getFadeState());
   EXPECT_NEAR(3.0f, music->getSavedPosition(), 0.1f);
   const F32 saved = music->getSavedPosition();

   evalScript("SongT.startFadeIn();");
   ASSERT_NE(NULL_AUDIOHANDLE, music->getHandle());
   EXPECT_NEAR(saved, alxGetStreamPlayedPosition(music->getHandle()), 0.1f);
   play(500);
   EXPECT_NEAR(saved + 0.5f, alxGetStreamPlayedPosition(music->getHandle()), 0.1f);

   evalScript("SongT.stop();");
   EXPECT_EQ(NULL_AUDIOHANDLE, music->getHandle());
   EXPECT_FLOAT_EQ(0.0f, music->getSavedPosition());
   evalScript("SongT.startFadeIn();");
   EXPECT_NEAR(0.0f, alxGetStreamPlayedPosition(music->getHandle()), 0.1f);
}

TEST_F(AmbientMusicTest, MembersPlayAndStopWithTheirGroupWithoutFades)
{
   AmbientMusic* group = make<AmbientMusic>(
       "return new AmbientMusic(BandT) { audioProfile = MusicT; volume = 0.5; "
       "new AmbientMusic(HornT) { audioProfile = WindT; volume = 0.25; }; };");
   ASSERT_NE(nullptr, group);
   auto* horn = dynamic_cast<AmbientMusic*>(Sim::findObject("HornT"));
   ASSERT_NE(nullptr, horn);
   evalScript("BandT.startFadeIn();");
   EXPECT_NEAR(0.0f, gain(group->getHandle()), 1e-6f);
   EXPECT_NEAR(0.25f, gain(horn->getHandle()), 0.02f);
   EXPECT_EQ(AmbientMusic::Idle, horn->getFadeState());
   evalScript("BandT.stop();");
   EXPECT_EQ(NULL_AUDIOHANDLE, horn->getHandle());

   ConsoleCapture capture;
   evalScript("new AmbientMusic(MuteT); MuteT.play(); MuteT.delete();");
   EXPECT_EQ(std::vector<std::string>{"Missing audio profile for 'MuteT'"}, capture.errors());
}

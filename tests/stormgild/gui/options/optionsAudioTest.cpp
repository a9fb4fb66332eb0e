// The options' audio page: its handlers change the audio layer's volumes at
// once, play the samples only past their step, start and stop the screen's
// music, and cancel puts back the volumes of the time the screen opened.
#include "optionsTestSupport.h"

#include <algorithm>

using namespace optionsTest;

namespace
{
class OptionsAudioTest : public OptionsTest
{
protected:
   void SetUp() override
   {
      OptionsTest::SetUp();
      loadSounds();
   }
   GuiAudioOptions* audioPage()
   {
      if (!open())
         return nullptr;
      return dialog()->getAudioPage();
   }
   // Whether the sample was asked for since the last call (the manager lists
   // it as a one-shot; the tick drops it again, as nothing is heard here).
   static bool played(const char* sample)
   {
      std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
      const auto& shots = sounds->getOneShots();
      const bool found = std::any_of(shots.begin(), shots.end(),
                                     [&](const auto& shot) { return shot.second == sample; });
      sounds->tick();
      return found;
   }
   // Ticks the sound manager until the track's fade-in is over (a fading-in
   // track cannot fade out); 100 ms take four ticks.
   static void fadeInFully(const char* name)
   {
      for (S32 tick = 0; tick < 4 && track(name) && track(name)->fadingIn; ++tick)
         SoundManager::getInstance()->tick();
      ASSERT_NE(nullptr, track(name));
      EXPECT_FALSE(track(name)->fadingIn);
   }
   static const SoundTrack* track(const char* name)
   {
      for (const SoundTrack& t : SoundManager::getInstance()->getTracks())
         if (t.name == name)
            return &t;
      return nullptr;
   }
};

// Steps of 0.003: the effects sample plays only once the slider moved more
// than 0.005 from where it last played; the channel follows every step.
TEST_F(OptionsAudioTest, EffectsSamplePlaysOnlyPastItsStep)
{
   Con::setFloatVariable("$pref::audio::channelvolume3", 0.5f);
   GuiAudioOptions* page = audioPage();
   ASSERT_NE(nullptr, page);
   const struct
   {
      F32 volume;
      bool plays;
   } table[] = {{0.503f, false}, {0.506f, true},  {0.509f, false}, {0.512f, true},
                {0.515f, false}, {0.518f, true},  {0.515f, false}, {0.512f, true}};
   for (const auto& row : table)
   {
      SCOPED_TRACE(row.volume);
      page->setEffectsVolume(row.volume);
      EXPECT_EQ(row.plays, played("options_sfx"));
      EXPECT_FALSE(played("options_voice"));
      EXPECT_FLOAT_EQ(row.volume, alxGetChannelVolume(3));
      EXPECT_FLOAT_EQ(row.volume, Con::getFloatVariable("$pref::audio::channelvolume3"));
      EXPECT_FLOAT_EQ(row.volume, dialog()->getSettings().effectsVolume);
   }
}

// The ambient volume switches the ambience off below 0.001.
TEST_F(OptionsAudioTest, SilentAmbienceSwitchesItOff)
{
   GuiAudioOptions* page = audioPage();
   ASSERT_NE(nullptr, page);
   const struct
   {
      F32 volume;
      bool enabled;
   } table[] = {{0.0005f, false}, {0.001f, true}, {0.0f, false}, {0.6f, true}};
   for (const auto& row : table)
   {
      page->setAmbientVolume(row.volume);
      EXPECT_EQ(row.enabled, Con::getBoolVariable("$pref::audio::enableambientsound"))
          << row.volume;
      EXPECT_FLOAT_EQ(row.volume, alxGetChannelVolume(1));
   }
}

// On the title screen the music comes back with a 100 ms fade when raised
// from silence, and fades out when lowered to it.
TEST_F(OptionsAudioTest, MusicFromSilenceFadesTheThemeIn)
{
   Con::setFloatVariable("$pref::audio::channelvolume4", 0.0f);
   pretendScreen("GUI_Mainmenu");
   GuiAudioOptions* page = audioPage();
   ASSERT_NE(nullptr, page);
   EXPECT_EQ(0.0f, alxGetChannelVolume(4));
   page->setMusicVolume(0.4f);
   const SoundTrack* theme = track("theme_music");
   ASSERT_NE(nullptr, theme);
   EXPECT_TRUE(theme->fadingIn);
   EXPECT_EQ(100, theme->fadeTime);
   EXPECT_EQ(1u, SoundManager::getInstance()->getTracks().size());
   page->setMusicVolume(0.7f);
   EXPECT_EQ(1u, SoundManager::getInstance()->getTracks().size());
   fadeInFully("theme_music");
   page->setMusicVolume(0.0f);
   theme = track("theme_music");
   ASSERT_NE(nullptr, theme);
   EXPECT_TRUE(theme->fadingOut);
   EXPECT_EQ(0.0f, alxGetChannelVolume(4));
}

// In the lobby with its music off, the slider starts nothing; switching the
// lobby music on starts it unless the music is silent.
TEST_F(OptionsAudioTest, LobbyMusicOffStartsNone)
{
   Con::setFloatVariable("$pref::audio::channelvolume4", 0.0f);
   pretendScreen("GUI_Lobby");
   pretendScreen("GUI_Mainmenu");
   GuiAudioOptions* page = audioPage();
   ASSERT_NE(nullptr, page);
   EXPECT_FALSE(page->getLobbyMusicBox()->isStateOn());
   page->setMusicVolume(0.8f);
   EXPECT_TRUE(SoundManager::getInstance()->getTracks().empty());
   EXPECT_FLOAT_EQ(0.8f, alxGetChannelVolume(4));
   page->setMusicVolume(0.0f);
   page->setLobbyMusic(true);
   EXPECT_TRUE(SoundManager::getInstance()->getTracks().empty());
   page->setMusicVolume(0.5f);
   ASSERT_NE(nullptr, track("lobby_music"));
   EXPECT_EQ(100, track("lobby_music")->fadeTime);
   fadeInFully("lobby_music");
   page->setLobbyMusic(false);
   EXPECT_TRUE(track("lobby_music")->fadingOut);
}

// Cancel after moving the sliders gives back the opening volumes, plays the
// voice sample once more for its changed volume, and saves them again.
TEST_F(OptionsAudioTest, CancelRestoresTheOpeningVolumes)
{
   Con::evaluate("$pref::audio::channelvolume0 = 0.9; $pref::audio::channelvolume2 = 0.6;"
                 "$pref::audio::channelvolume4 = 0.3;");
   GuiAudioOptions* page = audioPage();
   ASSERT_NE(nullptr, page);
   EXPECT_FLOAT_EQ(0.9f, alxGetMasterVolume());
   EXPECT_NEAR(0.6f, page->getVoiceSlider()->getValue(), 0.01f);
   page->setMasterVolume(0.2f);
   page->setVoiceVolume(0.1f);
   EXPECT_TRUE(played("options_voice"));
   page->setMusicVolume(0.8f);
   EXPECT_FLOAT_EQ(0.2f, alxGetMasterVolume());
   EXPECT_FLOAT_EQ(0.1f, alxGetChannelVolume(2));
   dialog()->cancel();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
   EXPECT_FLOAT_EQ(0.9f, alxGetMasterVolume());
   EXPECT_FLOAT_EQ(0.6f, alxGetChannelVolume(2));
   EXPECT_FLOAT_EQ(0.3f, alxGetChannelVolume(4));
   EXPECT_TRUE(played("options_voice"));
   EXPECT_EQ(0, checkSavedFile("audio/channelvolume0=0.9 audio/channelvolume2=0.6 "
                               "audio/channelvolume4=0.3"));
}
} // namespace

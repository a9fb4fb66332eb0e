// The audio page: its rows, waking with the record, and the six handlers.
#include "stormgild/gui/options/guiAudioOptions.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "console/sim.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/options/guiOptionsDlg.h"

#include <cmath>

namespace Thaumarchs
{
namespace
{
// The audio layer's channels of the volumes.
enum Channel : U32
{
   // The numbers match the ends of the preference names the handlers write: channelvolume1 is
   // ambient, 2 voice, 3 effects and 4 music, while 0 holds the master volume.
   AmbientChannel = 1,
   VoiceChannel = 2,
   EffectsChannel = 3,
   MusicChannel = 4,
};
// onWake pairs this array with its volumes by index, so the order here and there must stay the
// same.
constexpr U32 kSoundChannels[] = {AmbientChannel, VoiceChannel, EffectsChannel, MusicChannel};

// One line of the page. The members are named by pointers to members, so onAdd can build the rows
// in a loop and still fill the page's own fields.
struct AudioRow
{
   SimObjectPtr<GuiMLTextCtrl> GuiAudioOptions::*label;
   SimObjectPtr<GuiSlider> GuiAudioOptions::*slider;
   S32 y;
   const char* labelKey;
   void (GuiAudioOptions::*handler)(F32);
};

bool screenExists(const char* name)
{
   return Sim::findObject(name) != nullptr;
}

void setChannel(U32 channel, F32 volume)
{
   alxSetChannelVolume(channel, volume);
}

// The music of the screen that exists: the lobby's (when wanted), the
// battle's or the title's; "" for none.
const char* currentMusic(bool lobbyMusic)
{
   // The first screen found decides. With the lobby present and its music unwanted the result is
   // "", and the battle and title screens are not considered.
   if (screenExists("GUI_Lobby"))
      return lobbyMusic ? "lobby_music" : "";
   if (screenExists("GUI_Combat"))
      return "combat_music";
   if (screenExists("GUI_MainMenu"))
      return "theme_music";
   return "";
}
} // namespace

// --- building ------------------------------------------------------------------------------------

bool GuiAudioOptions::addRow(SimObjectPtr<GuiMLTextCtrl>& label, SimObjectPtr<GuiSlider>& slider,
                             S32 y, const char* labelKey, void (GuiAudioOptions::*handler)(F32))
{
   // Adding children may delete the page, hence the test after each one. False tells onAdd that
   // the page is gone.
   SimObjectPtr<GuiAudioOptions> self = this;
   const Point2I labelAt(10, y), labelExtent(120, 20);
   label = addOptionsText(this, "gui_profile_small_ml_text", labelAt, labelExtent,
                          "<just:right>" + screenPhrase(labelKey));
   if (!self)
      return false;
   auto* made = new GuiSlider(this, handler);
   // The slider starts 10 to the right of the label and 5 above it: for the row at y 50 that is x
   // 10 + 120 + 10 = 140 and y 45.
   made->setPosition(Point2I(labelAt.x + labelExtent.x + 10, labelAt.y - 5));
   made->setExtent(Point2I(350, 27));
   GuiSlider* added = adoptChild(this, made);
   // The slider argument refers to a member of the page, so it may be written only while the page
   // exists.
   if (self)
      slider = added;
   return bool(self);
}

bool GuiAudioOptions::onAdd()
{
   SimObjectPtr<GuiAudioOptions> self = this;
   if (!Parent::onAdd())
      return false;
   // The parent's add succeeded, so the result stays true although nothing more can be built.
   if (!self)
      return true;
   const AudioRow rows[] = {
       {&GuiAudioOptions::mMasterLabel, &GuiAudioOptions::mMasterSlider, 50,
        "options_mastervolume", &GuiAudioOptions::setMasterVolume},
       {&GuiAudioOptions::mAmbientLabel, &GuiAudioOptions::mAmbientSlider, 80,
        "options_ambientvolume", &GuiAudioOptions::setAmbientVolume},
       {&GuiAudioOptions::mEffectsLabel, &GuiAudioOptions::mEffectsSlider, 110,
        "options_sfxvolume", &GuiAudioOptions::setEffectsVolume},
       {&GuiAudioOptions::mVoiceLabel, &GuiAudioOptions::mVoiceSlider, 140,
        "options_voicevolume", &GuiAudioOptions::setVoiceVolume},
       {&GuiAudioOptions::mMusicLabel, &GuiAudioOptions::mMusicSlider, 170,
        "options_musicvolume", &GuiAudioOptions::setMusicVolume},
   };
   for (const AudioRow& row : rows)
      if (!addRow(this->*row.label, this->*row.slider, row.y, row.labelKey, row.handler))
         return true;
   auto* box = new GuiCallbackCheckBox(this, &GuiAudioOptions::setLobbyMusic);
   box->setStaticField("profile", "gui_profile_checkbox");
   const std::string caption = screenPhrase("options_lobbymusic");
   box->setText(caption.c_str());
   box->setStaticField("autoSizeWidth", "true");
   box->setPosition(Point2I(10, 10));
   GuiCallbackCheckBox* added = adoptChild(this, box);
   if (!self)
      return true;
   // Stored only after the test above, because the member goes with the page. The info texts
   // follow last, when the controls they belong to have been made.
   mLobbyMusicBox = added;
   addInfo(mLobbyMusicBox, screenPhrase("options_lobbymusic_info"));
   addInfo(mMusicSlider, screenPhrase("options_musicvolume_information"));
   addInfo(mVoiceSlider, screenPhrase("options_voicevolume_information"));
   addInfo(mEffectsSlider, screenPhrase("options_sfxvolume_information"));
   addInfo(mAmbientSlider, screenPhrase("options_ambientvolume_information"));
   addInfo(mMasterSlider, screenPhrase("options_mastervolume_information"));
   return true;
}

void GuiAudioOptions::onRemove()
{
   // The parts are deleted while the page is still registered, before the parent's removal.
   deleteParts(mMasterLabel, mMasterSlider, mAmbientLabel, mAmbientSlider, mEffectsLabel,
               mEffectsSlider, mVoiceLabel, mVoiceSlider, mMusicLabel, mMusicSlider,
               mLobbyMusicBox, mInfoBox);
   Parent::onRemove();
}

// The record into the audio layer and onto the controls.
bool GuiAudioOptions::onWake()
{
   SimObjectPtr<GuiAudioOptions> self = this;
   // Unlike onAdd, this reports false when the page was deleted on the way.
   if (!Parent::onWake() || !self)
      return false;
   const OptionsSettings& s = *mSettings;
   alxSetMasterVolume(s.masterVolume);
   const F32 volumes[] = {s.ambientVolume, s.voiceVolume, s.effectsVolume, s.musicVolume};
   // The count 4 is the length of both arrays; a new channel needs an entry in each and a higher
   // count.
   for (U32 i = 0; i < 4; ++i)
      setChannel(kSoundChannels[i], volumes[i]);
   // Set before the sliders are, so that a handler run by setValue finds no difference from the
   // last sample and plays nothing.
   mLastEffectsSample = s.effectsVolume;
   mLastVoiceSample = s.voiceVolume;
   // Holds copies of the volumes, so a handler that writes to the record while one slider is set
   // cannot alter the values still to be shown.
   const std::pair<GuiSlider*, F32> shown[] = {{mMasterSlider, s.masterVolume},
                                               {mAmbientSlider, s.ambientVolume},
                                               {mEffectsSlider, s.effectsVolume},
                                               {mVoiceSlider, s.voiceVolume},
                                               {mMusicSlider, s.musicVolume}};
   for (const auto& [slider, value] : shown)
      if (slider)
         slider->setValue(value);
   if (GuiCallbackCheckBox* box = mLobbyMusicBox)
      box->setStateViaAction(s.lobbyMusic);
   return bool(self);
}

// --- the handlers --------------------------------------------------------------------------------

void GuiAudioOptions::playSample(const char* sound, F32 volume, F32& lastSample)
{
   // The distance is taken from the volume at the last sample played, not from the previous call,
   // so the small moves of a drag add up. After two moves of 0.6 SampleStep the first is silent;
   // the second, 1.2 steps away, plays and becomes the new reference.
   if (std::fabs(lastSample - volume) <= SampleStep)
      return;
   SoundManager::getInstance()->playUnique(sound);
   lastSample = volume;
}

void GuiAudioOptions::setMasterVolume(F32 volume)
{
   mSettings->masterVolume = volume;
   Con::setFloatVariable("$pref::audio::channelvolume0", volume);
   alxSetMasterVolume(volume);
   alxListenerf(AL_GAIN_LINEAR, volume);
   // The channels keep their own volumes but are updated to follow the new master volume.
   for (U32 channel : kSoundChannels)
      alxUpdateChannelVolume(channel);
}

void GuiAudioOptions::setAmbientVolume(F32 volume)
{
   mSettings->ambientVolume = volume;
   Con::setFloatVariable("$pref::audio::channelvolume1", volume);
   setChannel(AmbientChannel, volume);
   // The sound is switched off only below Silent; a volume of exactly Silent leaves it enabled.
   Con::setBoolVariable("$pref::audio::enableambientsound", !(volume < Silent));
}

void GuiAudioOptions::setEffectsVolume(F32 volume)
{
   mSettings->effectsVolume = volume;
   Con::setFloatVariable("$pref::audio::channelvolume3", volume);
   // Effects and voice each keep their own last sample, so moving one slider does not hold back
   // the other's sample.
   playSample("options_sfx", volume, mLastEffectsSample);
   setChannel(EffectsChannel, volume);
}

void GuiAudioOptions::setVoiceVolume(F32 volume)
{
   mSettings->voiceVolume = volume;
   Con::setFloatVariable("$pref::audio::channelvolume2", volume);
   playSample("options_voice", volume, mLastVoiceSample);
   setChannel(VoiceChannel, volume);
}

// Raising the volume from silence starts the screen's music; lowering it
// to silence fades the music out.
void GuiAudioOptions::setMusicVolume(F32 volume)
{
   mSettings->musicVolume = volume;
   Con::setFloatVariable("$pref::audio::channelvolume4", volume);
   // Empty in the lobby when its music is off, so raising the volume there starts nothing.
   const std::string music = currentMusic(mSettings->lobbyMusic);
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   // Any track counts as playing, whichever it is. That keeps a drag through audible volumes from
   // starting the music again at each move.
   const bool playing = !sounds->getTracks().empty();
   if (volume > Silent && !playing)
   {
      if (!music.empty())
         sounds->fadeIn(music, MusicFadeMs, true);
   }
   else if (volume < Silent && playing && !music.empty())
      sounds->fadeOut(music);
   setChannel(MusicChannel, volume);
}

void GuiAudioOptions::setLobbyMusic(bool on)
{
   mSettings->lobbyMusic = on;
   // Outside the lobby only the record changes; currentMusic is given the choice when the music
   // volume next moves.
   if (!screenExists("GUI_Lobby"))
      return;
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   // Switched on at a silent volume, nothing starts yet: setMusicVolume starts the music once the
   // volume rises above Silent. Switching off fades the track out at any volume.
   if (on && mSettings->musicVolume > Silent)
      sounds->fadeIn("lobby_music", MusicFadeMs, true);
   else if (!on)
      sounds->fadeOut("lobby_music");
}
} // namespace Thaumarchs

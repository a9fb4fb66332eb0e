// GuiAudioOptions: the options dialog's audio page: five volume sliders
// (master, ambient, effects, voice, music) and the lobby-music check box.
// Unlike the other pages it applies every change at once: a handler sets
// the record, the "$pref::audio::" variable and the audio layer's volume,
// and the effects and voice sliders play a sample at the new volume. The
// dialog calls the same handlers when it saves (and, after cancel, with the
// volumes of the time it opened): they are the one place where audio
// settings take effect.
#pragma once

#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiSlider.h"
#include "stormgild/gui/options/guiOptionsControl.h"

namespace Thaumarchs
{
class GuiAudioOptions : public GuiOptionsControl
{
public:
   typedef GuiOptionsControl Parent;

   // Below this a volume counts as off.
   static constexpr F32 Silent = 0.001f;
   // A sample plays again once its slider moved more than this.
   static constexpr F32 SampleStep = 0.005f;
   static constexpr S32 MusicFadeMs = 100;

   explicit GuiAudioOptions(OptionsSettings* settings) : Parent(settings) {}

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void setMasterVolume(F32 volume);
   void setAmbientVolume(F32 volume);
   void setEffectsVolume(F32 volume);
   void setVoiceVolume(F32 volume);
   void setMusicVolume(F32 volume);
   void setLobbyMusic(bool on);

   GuiSlider* getMasterSlider() const { return mMasterSlider; }
   GuiSlider* getAmbientSlider() const { return mAmbientSlider; }
   GuiSlider* getEffectsSlider() const { return mEffectsSlider; }
   GuiSlider* getVoiceSlider() const { return mVoiceSlider; }
   GuiSlider* getMusicSlider() const { return mMusicSlider; }
   GuiCallbackCheckBox* getLobbyMusicBox() const { return mLobbyMusicBox; }

private:
   bool addRow(SimObjectPtr<GuiMLTextCtrl>& label, SimObjectPtr<GuiSlider>& slider, S32 y,
               const char* labelKey, void (GuiAudioOptions::*handler)(F32));
   // Plays the sample when the volume moved far enough from where it last played.
   static void playSample(const char* sound, F32 volume, F32& lastSample);

   SimObjectPtr<GuiMLTextCtrl> mMasterLabel;
   SimObjectPtr<GuiSlider> mMasterSlider;
   SimObjectPtr<GuiMLTextCtrl> mAmbientLabel;
   SimObjectPtr<GuiSlider> mAmbientSlider;
   SimObjectPtr<GuiMLTextCtrl> mEffectsLabel;
   SimObjectPtr<GuiSlider> mEffectsSlider;
   F32 mLastEffectsSample = 0.0f;
   SimObjectPtr<GuiMLTextCtrl> mVoiceLabel;
   SimObjectPtr<GuiSlider> mVoiceSlider;
   F32 mLastVoiceSample = 0.0f;
   SimObjectPtr<GuiMLTextCtrl> mMusicLabel;
   SimObjectPtr<GuiSlider> mMusicSlider;
   SimObjectPtr<GuiCallbackCheckBox> mLobbyMusicBox;
};
} // namespace Thaumarchs

// GuiGraphicsOptions: the options dialog's graphics page: the screen
// resolution (the device's modes of 800 x 600 and more at the current
// refresh rate), a quality preset, the shadow quality, the texture filter
// and eight switches. Every change goes into the record at once; nothing is
// applied here: the dialog applies and saves the record. showVideoMode
// shows a mode the dialog switched to (or back to).
//
// Presets: choosing low, medium or high writes its values into the record
// and the controls; choosing the preset already shown does nothing, even
// after single settings were changed by hand. Each wake works the shown
// preset out again from the record (custom when none matches).
#pragma once

#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"
#include "stormgild/gui/options/guiOptionsControl.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiGraphicsOptions : public GuiOptionsControl
{
public:
   typedef GuiOptionsControl Parent;

   enum Preset : S32
   {
      PresetHigh = 0,
      PresetMedium = 1,
      PresetLow = 2,
      PresetCustom = 3,
   };
   struct ResolutionEntry
   {
      std::string text;
      S32 width = 0;
      S32 height = 0;
      U8 bitDepth = 0;
   };

   explicit GuiGraphicsOptions(OptionsSettings* settings) : Parent(settings) {}

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void showVideoMode(S32 width, S32 height, S32 bitDepth, bool fullScreen);

   // The drop-downs' choices (id 0 does nothing), as the lists report them.
   void resolutionChosen(S32 id);
   void shadowChosen(S32 id);
   void filterChosen(S32 id);
   void presetChosen(S32 id);

   S32 getPreset() const { return mPreset; }
   const std::vector<ResolutionEntry>& getResolutionEntries() const { return mResolutionEntries; }
   GuiCallbackPopupCtrl* getResolutionList() const { return mResolutionList; }
   GuiCallbackPopupCtrl* getShadowList() const { return mShadowList; }
   GuiCallbackPopupCtrl* getFilterList() const { return mFilterList; }
   GuiCallbackPopupCtrl* getPresetList() const { return mPresetList; }
   GuiCallbackCheckBox* getBloomBox() const { return mBloomBox; }
   GuiCallbackCheckBox* getVsyncBox() const { return mVsyncBox; }
   GuiCallbackCheckBox* getSpecularBox() const { return mSpecularBox; }
   GuiCallbackCheckBox* getCubeBox() const { return mCubeBox; }
   GuiCallbackCheckBox* getNormalBox() const { return mNormalBox; }
   GuiCallbackCheckBox* getFullScreenBox() const { return mFullScreenBox; }
   GuiCallbackCheckBox* getParticlesBox() const { return mParticlesBox; }
   GuiCallbackCheckBox* getWeatherBox() const { return mWeatherBox; }

private:
   GuiCallbackPopupCtrl* addDropDown(SimObjectPtr<GuiMLTextCtrl>& label, const Point2I& at,
                                     const char* labelKey,
                                     GuiCallbackPopupCtrl::CloseCallback chosen);
   GuiCallbackCheckBox* addCheckBox(const Point2I& at, const char* key,
                                    void (GuiGraphicsOptions::*toggled)(bool));
   bool buildDropDowns();
   bool buildCheckBoxes();
   void listResolutions();
   void addInfoTexts();
   // The record's preset (custom when none matches).
   S32 matchingPreset() const;
   void applyPreset(S32 preset);
   // The quality controls show the record, without callbacks.
   void showQuality();
   bool showBox(SimObjectPtr<GuiCallbackCheckBox>& box, bool on);

   void bloomToggled(bool on);
   void vsyncToggled(bool on);
   void specularToggled(bool on);
   void cubeToggled(bool on);
   void normalToggled(bool on);
   void fullScreenToggled(bool on);
   void particlesToggled(bool on);
   void weatherToggled(bool on);

   SimObjectPtr<GuiCallbackPopupCtrl> mResolutionList;
   SimObjectPtr<GuiMLTextCtrl> mResolutionLabel;
   std::vector<ResolutionEntry> mResolutionEntries;
   SimObjectPtr<GuiCallbackPopupCtrl> mShadowList;
   SimObjectPtr<GuiMLTextCtrl> mShadowLabel;
   SimObjectPtr<GuiCallbackPopupCtrl> mFilterList;
   SimObjectPtr<GuiMLTextCtrl> mFilterLabel;
   SimObjectPtr<GuiCallbackPopupCtrl> mPresetList;
   SimObjectPtr<GuiMLTextCtrl> mPresetLabel;
   S32 mPreset = PresetCustom;
   SimObjectPtr<GuiCallbackCheckBox> mBloomBox;
   SimObjectPtr<GuiCallbackCheckBox> mVsyncBox;
   SimObjectPtr<GuiCallbackCheckBox> mSpecularBox;
   SimObjectPtr<GuiCallbackCheckBox> mCubeBox;
   SimObjectPtr<GuiCallbackCheckBox> mNormalBox;
   SimObjectPtr<GuiCallbackCheckBox> mFullScreenBox;
   SimObjectPtr<GuiCallbackCheckBox> mParticlesBox;
   SimObjectPtr<GuiCallbackCheckBox> mWeatherBox;
};
} // namespace Thaumarchs

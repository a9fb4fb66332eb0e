// The options screen (stormgild/gui/options/): graphics, audio and controls
// settings for every player. A newcomer starts here.
//
// GuiFrameOptions ("GUI_Options", made by the script function
// GUI_Options_Dialog) covers the screen with a dimming background and
// centres the 600 x 400 GuiOptionsDlg, a tab book with one page per kind of
// setting (guiGraphicsOptions.h, guiAudioOptions.h, guiControlsOptions.h)
// and the save and cancel buttons. The pages edit the dialog's one
// OptionsSettings record; the audio page applies its changes at once, the
// rest waits for save, which writes every "$pref::" variable, applies what
// can be applied, writes the preference file and closes the frame. Cancel
// is a save of the record as it was when the dialog opened.
//
// A new screen mode is switched on at once and must be confirmed within 15
// seconds (a count-down on the 32 ms tick), else it is undone; a change of
// vertical synchronisation or of one of the three mapping switches asks the
// player to restart. A mode changed outside the dialog (full screen toggled)
// is adopted and saved at the next frame.
//
// Pages and message boxes are held by safe pointers: their scripts, and any
// other script, may delete them or the whole frame. Main thread only.
#pragma once

#include "gfx/gfxStructs.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/options/guiAudioOptions.h"
#include "stormgild/gui/options/guiControlsOptions.h"
#include "stormgild/gui/options/guiGraphicsOptions.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
// The device's screen mode: width, height, bit depth, refresh rate, full screen.
using VideoMode = GFXVideoMode;

// Every setting the options screen edits, copied as a whole.
struct OptionsSettings
{
   enum ShadowQuality : S32
   {
      ShadowsHigh = 0,
      ShadowsMedium = 1,
      ShadowsLow = 2,
      ShadowsCustom = 3,
      ShadowsDisabled = 4,
   };
   enum Bloom : S32
   {
      BloomOff = 0,
      BloomOn = 1,
      BloomMixed = 2, // the two bloom preferences disagree
   };

   VideoMode videoMode;
   S32 shadowQuality = ShadowsHigh;
   S32 pixelShaderLevel = 0; // 0 not forced; 1..4 forced to 1.1, 1.2, 2.0, 3.0
   S32 textureFiltering = 0; // 0 linear, 1 trilinear, 2 anisotropic
   S32 bloom = BloomOff;
   bool verticalSync = false;
   bool specularMapping = false;
   bool cubeMapping = false;
   bool normalMapping = false;
   bool particles = false;
   bool weather = false;
   F32 masterVolume = 1.0f;  // audio channel 0
   F32 ambientVolume = 1.0f; // channel 1
   F32 effectsVolume = 1.0f; // channel 3
   F32 voiceVolume = 1.0f;   // channel 2
   F32 musicVolume = 1.0f;   // channel 4
   bool lobbyMusic = false;
   bool simpleRings = false; // no page edits it: written back as read
   bool cameraLocked = false;
   bool invertMouseX = false;
   bool invertMouseY = false;

   // The shader version of a forced level (1: 1.1, 2: 1.2, 3: 2.0, 4: 3.0).
   static F32 shaderVersionOfLevel(S32 level);
};

// The preference file the dialog writes.
inline constexpr const char* OptionsPreferenceFile = "./vexa/system/preferences.xml";

class GuiOptionsDlg : public GuiResizableTabbook
{
public:
   typedef GuiResizableTabbook Parent;
   DECLARE_CONOBJECT(GuiOptionsDlg);

   static constexpr S32 Width = 600;
   static constexpr S32 Height = 400;
   static constexpr F32 KeepSeconds = 15.0f;
   static constexpr F32 TickSeconds = 0.032f;

   GuiOptionsDlg();

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // --- the record ----------------------------------------------------------------------------
   // Fills the record from the preferences and the device (the snapshot too).
   void readSettings();
   // Writes the record (not the object, which SimObject::save writes to a file).
   using Parent::save;
   void save();
   void cancel();

   // --- a new screen mode ---------------------------------------------------------------------
   void promptKeepResolution();
   void keepResolution();
   void revertResolution();
   void onCountdownTick();
   // The restart box's OK: the whole options frame goes.
   void closeOptions();

   OptionsSettings& getSettings() { return mSettings; }
   const OptionsSettings& getSnapshot() const { return mSnapshot; }
   const VideoMode& getConfirmedMode() const { return mConfirmedMode; }
   F32 getCountdown() const { return mCountdown; }
   S32 getShownSeconds() const { return mShownSeconds; }
   bool isCountingDown() const;
   GuiCallbackButton* getSaveButton() const { return mSaveButton; }
   GuiCallbackButton* getCancelButton() const { return mCancelButton; }
   GuiGraphicsOptions* getGraphicsPage() const { return mGraphicsPage; }
   GuiAudioOptions* getAudioPage() const { return mAudioPage; }
   GuiControlsOptions* getControlsPage() const { return mControlsPage; }
   GuiMessageBox* getKeepResolutionBox() const { return mKeepResolutionBox; }
   GuiMessageBox* getRestartBox() const { return mRestartBox; }

private:
   bool buildButtons();
   bool buildPages();
   template <class Page> Page* addPage(SimObjectPtr<Page>& slot, const char* phraseKey);
   // Each save step answers false when its scripts deleted the dialog.
   bool showRestartBox();
   void saveGraphics();
   bool saveAudio();
   void saveControls();
   void writeVideoModePreferences();
   void writePreferenceFile();
   void closeFrame();
   void adoptOutsideMode();

   SimObjectPtr<GuiCallbackButton> mSaveButton;
   SimObjectPtr<GuiCallbackButton> mCancelButton;
   std::shared_ptr<CallbackTimer> mTimer;
   F32 mCountdown = 0.0f;
   OptionsSettings mSettings;
   OptionsSettings mSnapshot;
   VideoMode mConfirmedMode;
   SimObjectPtr<GuiGraphicsOptions> mGraphicsPage;
   SimObjectPtr<GuiAudioOptions> mAudioPage;
   SimObjectPtr<GuiControlsOptions> mControlsPage;
   SimObjectPtr<GuiMessageBox> mKeepResolutionBox;
   SimObjectPtr<GuiMessageBox> mRestartBox;
   S32 mShownSeconds = 0;
};

class GuiFrameOptions : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFrameOptions);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   GuiOptionsDlg* getDialog() const { return mDialog; }
   GuiControl* getBackground() const { return mBackground; }

private:
   SimObjectPtr<GuiOptionsDlg> mDialog;
   SimObjectPtr<GuiControl> mBackground;
   VideoMode mLastMode;
};

// Fits every open screen to the current screen size after a mode change.
void relayoutScreens();
} // namespace Thaumarchs

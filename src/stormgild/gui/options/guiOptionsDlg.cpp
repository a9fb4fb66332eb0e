// The options dialog: building, reading the preferences, saving, the
// keep-resolution count-down, modes changed outside, and the frame round it.
#include "stormgild/gui/options/guiOptionsDlg.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/combat/guiFrameCombat.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"
#include "stormgild/gui/options/guiAudioOptions.h"
#include "stormgild/gui/options/guiControlsOptions.h"
#include "stormgild/gui/options/guiGraphicsOptions.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include <algorithm>
#include <cstdio>

namespace Thaumarchs
{
// Fills one settings record from the preferences and the device, lets the pages edit it and writes
// it back on save. A second copy, the snapshot, is what save compares with to find a new screen
// mode or a needed restart, and what cancel saves again. A new mode is switched on first, and save
// runs through only once it is confirmed; a refusal or a timeout returns to the snapshot's mode.
// Rendering compares the device's mode with the confirmed one, so the dialog's own switches set
// the confirmed mode before the device.
IMPLEMENT_CONOBJECT(GuiOptionsDlg);
IMPLEMENT_CONOBJECT(GuiFrameOptions);

namespace
{
// The phrase keys in page order. The translated phrase is both the title of a tab and the name its
// page is added under, so onAdd and buildPages must use the same entries.
const char* const kTabKeys[] = {"options_graphics", "options_audio", "options_controls"};
constexpr F32 kWeatherDensity = 0.8f;

GFXDevice* device()
{
   return GFXDevice::getActive();
}

// Without an active device this is a default VideoMode, which says nothing about the screen; the
// render methods therefore test device() before they trust a difference.
VideoMode currentMode()
{
   GFXDevice* active = device();
   return active ? active->getCurrentVideoMode() : VideoMode();
}

std::shared_ptr<SettingsManager> settings()
{
   return SettingsManager::getInstance();
}

F32 clampVolume(F32 volume)
{
   return std::clamp(volume, 0.0f, 1.0f);
}

// The shadow setting: multiple shadows mean high, no dynamic shadows
// disabled, else the stored quality.
S32 readShadowQuality(const SettingsManager& prefs)
{
   if (prefs.getBool("lightmanager::lxmultipledynamicshadows"))
      return OptionsSettings::ShadowsHigh;
   if (!prefs.getBool("lightmanager::lxusedynamicshadows"))
      return OptionsSettings::ShadowsDisabled;
   return prefs.getInt("lightmanager::lxdynamicshadowquality");
}

S32 readShaderLevel(const SettingsManager& prefs)
{
   if (!prefs.getBool("video::forcepixversion"))
      return 0;
   const F32 version = prefs.getFloat("video::forcedpixversion");
   S32 level = 1;
   if (version > 1.15f)
      level = 2;
   if (version > 1.25f)
      level = 3;
   if (version > 2.5f)
      level = 4;
   return level;
}

S32 readBloom(const SettingsManager& prefs)
{
   const bool glow = prefs.getBool("video::fullscreenglow");
   const bool dynamicRange = prefs.getBool("lightmanager::lxusedynamicrangelighting");
   if (glow != dynamicRange)
      return OptionsSettings::BloomMixed;
   return glow ? OptionsSettings::BloomOn : OptionsSettings::BloomOff;
}

void setBool(const char* variable, bool value)
{
   Con::setBoolVariable(variable, value);
}
} // namespace

// Levels count from 1 and the table from 0, so level 3 reads entry 2, which is 2.0. Level 0 (not
// forced) and levels outside 1 to 4 give 0.
F32 OptionsSettings::shaderVersionOfLevel(S32 level)
{
   static const F32 versions[] = {1.1f, 1.2f, 2.0f, 3.0f};
   return level >= 1 && level <= 4 ? versions[level - 1] : 0.0f;
}

// --- building ------------------------------------------------------------------------------------

GuiOptionsDlg::GuiOptionsDlg()
{
   // The timer lives as long as the dialog is registered but ticks only while a new screen mode
   // awaits its answer; promptKeepResolution switches it on.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiOptionsDlg::onCountdownTick);
}

// The order is fixed: the record is read before the pages that point at it are built, and the tabs
// exist before pages are added to them by title. Once the parent's onAdd has succeeded the answer
// is true even if a later step fails, so the dialog stays registered with whatever was built.
bool GuiOptionsDlg::onAdd()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self || !buildButtons())
      return true;
   readSettings();
   for (const char* key : kTabKeys)
   {
      addTab(screenPhrase(key), false, false, 0.0f, false);
      if (!self)
         return true;
   }
   if (buildPages())
      selectTab(screenPhrase(kTabKeys[0]));
   return true;
}

bool GuiOptionsDlg::buildButtons()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // The positions come from the dialog's extent, so that must be set before registration. At 600
   // x 400 the save button lands at (527, 355) and the cancel button at (30, 355).
   const struct
   {
      SimObjectPtr<GuiCallbackButton>& slot;
      void (GuiOptionsDlg::*action)();
      const char* caption;
      const char* tooltip;
      Point2I at;
   } buttons[] = {
       {mSaveButton, &GuiOptionsDlg::save, "options_button_save", "options_button_save_tooltip",
        Point2I(getExtent().x - 73, getExtent().y - 45)},
       {mCancelButton, &GuiOptionsDlg::cancel, "options_button_cancel",
        "options_button_cancel_tooltip", Point2I(30, getExtent().y - 45)},
   };
   for (const auto& entry : buttons)
   {
      auto* button = new GuiCallbackButton(this, entry.action);
      button->setStaticField("Bitmap", "vexa/client/gui/images/button");
      button->setText(screenPhrase(entry.caption).c_str());
      button->setTooltip(screenPhrase(entry.tooltip));
      SimObjectPtr<GuiCallbackButton> kept = registerOrDelete(button);
      if (!self || !kept)
         return false;
      kept->setPosition(entry.at);
      addObject(kept);
      if (!self)
         return false;
      // The slot is a reference to a member of the dialog, so it may be written only after the
      // test that the dialog still exists.
      entry.slot = kept;
   }
   return true;
}

// Makes a page that edits this dialog's record, and puts it on the tab titled with the phrase of
// phraseKey. The slot is filled last, once the dialog is known to have survived registering and
// adding; null tells buildPages to stop.
template <class Page> Page* GuiOptionsDlg::addPage(SimObjectPtr<Page>& slot, const char* phraseKey)
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   auto* page = new Page(&mSettings);
   page->setExtent(getExtent());
   SimObjectPtr<Page> kept = registerOrDelete(page);
   if (!self || !kept)
      return nullptr;
   addGuiControl(screenPhrase(phraseKey), kept);
   if (!self)
      return nullptr;
   slot = kept;
   return kept;
}

bool GuiOptionsDlg::buildPages()
{
   // The first page that fails ends the chain: the later ones are not built, and onAdd then
   // selects no tab.
   return addPage(mGraphicsPage, kTabKeys[0]) && addPage(mAudioPage, kTabKeys[1]) &&
          addPage(mControlsPage, kTabKeys[2]);
}

void GuiOptionsDlg::onRemove()
{
   // The tooltips are cleared while the buttons still exist, before deleteParts takes them away.
   // Scripts may have deleted either button earlier, hence the null test.
   for (GuiCallbackButton* button : {mSaveButton.getObject(), mCancelButton.getObject()})
      if (button)
         button->clearTooltip();
   deleteParts(mSaveButton, mCancelButton, mGraphicsPage, mAudioPage, mControlsPage);
   // From here on mTimer is null, which is why the methods that start, stop or query the
   // count-down test it first.
   mTimer.reset();
   Parent::onRemove();
}

// --- reading -------------------------------------------------------------------------------------

// The preferences as their script variables hold them now, and the device's mode.
void GuiOptionsDlg::readSettings()
{
   std::shared_ptr<SettingsManager> manager = settings();
   // The values are read back from the script variables first, so that a change made there since
   // the last load is seen by the reads below.
   manager->readBackAll();
   const SettingsManager& prefs = *manager;
   OptionsSettings& s = mSettings;
   // Both start as the device's own mode, not the stored preference, so the first render finds no
   // difference to adopt.
   s.videoMode = mConfirmedMode = currentMode();
   s.shadowQuality = readShadowQuality(prefs);
   s.pixelShaderLevel = readShaderLevel(prefs);
   s.textureFiltering = prefs.getInt("texturemanager::texturefiltering");
   s.bloom = readBloom(prefs);
   // This preference and the three mapping ones are stored as "disable" switches while the record
   // says "enabled"; saveGraphics turns them round again.
   s.verticalSync = !prefs.getBool("video::disableverticalsync");
   s.specularMapping = !prefs.getBool("video::disablepixspecular");
   s.cubeMapping = !prefs.getBool("video::disablecubemapping");
   s.normalMapping = !prefs.getBool("video::disablenormalmapping");
   // Only on or off is kept: a stored density of 0.3 reads as on, and saving writes
   // kWeatherDensity, 0.8, in its place.
   s.weather = prefs.getFloat("precipitationdensity") > 0.0f;
   s.particles = prefs.getBool("video::enableparticles");
   s.masterVolume = clampVolume(prefs.getFloat("audio::channelvolume0"));
   s.ambientVolume = clampVolume(prefs.getFloat("audio::channelvolume1"));
   s.voiceVolume = clampVolume(prefs.getFloat("audio::channelvolume2"));
   s.effectsVolume = clampVolume(prefs.getFloat("audio::channelvolume3"));
   s.musicVolume = clampVolume(prefs.getFloat("audio::channelvolume4"));
   s.lobbyMusic = prefs.getBool("audio::enablelobbymusic");
   s.cameraLocked = prefs.getBool("camera::locked");
   s.simpleRings = prefs.getBool("selection::usesimplerings");
   s.invertMouseX = prefs.getBool("input::invertmousex");
   s.invertMouseY = prefs.getBool("input::invertmousey");
   // Taken last, when the record is complete, since save and cancel treat the snapshot as the
   // state to compare with or go back to.
   mSnapshot = mSettings;
}

// --- saving --------------------------------------------------------------------------------------

void GuiOptionsDlg::saveGraphics()
{
   const OptionsSettings& s = mSettings;
   if (s.shadowQuality == OptionsSettings::ShadowsDisabled)
   {
      // Disabled is a value of the record only and is not written as a quality. The stored quality
      // becomes low, and the cleared lxUseDynamicShadows flag is what readShadowQuality
      // recognises. The multiple-shadows flag must be cleared too, because it is tested first and
      // would read back as high.
      Con::setIntVariable("$pref::LightManager::lxDynamicShadowQuality", OptionsSettings::ShadowsLow);
      setBool("$pref::LightManager::lxLightingProfileAllowShadows", false);
      setBool("$pref::LightManager::lxUseDynamicShadows", false);
      setBool("$pref::LightManager::lxMultipleDynamicShadows", false);
   }
   else
   {
      Con::setIntVariable("$pref::LightManager::lxDynamicShadowQuality", s.shadowQuality);
      setBool("$pref::LightManager::lxUseDynamicShadows", true);
      setBool("$pref::LightManager::lxLightingProfileAllowShadows", true);
      setBool("$pref::LightManager::lxMultipleDynamicShadows",
              s.shadowQuality == OptionsSettings::ShadowsHigh);
   }
   if (s.pixelShaderLevel == 0)
      setBool("$pref::Video::forcePixVersion", false);
   else
   {
      // Never more than the hardware can run.
      F32 version = OptionsSettings::shaderVersionOfLevel(s.pixelShaderLevel);
      // For example, level 4 asks for 3.0; on a device that can run 2.0, the smaller value 2.0 is
      // both stored and applied. Without a device the wanted version is stored as it is.
      if (GFXDevice* active = device())
         version = std::min(version, active->getRealPixelShaderVersion());
      setBool("$pref::Video::forcePixVersion", true);
      Con::setFloatVariable("$pref::Video::forcedPixVersion", version);
      if (GFXDevice* active = device())
         active->setPixelShaderVersion(version);
   }
   Con::setIntVariable("$pref::TextureManager::textureFiltering", s.textureFiltering);
   const bool bloom = s.bloom == OptionsSettings::BloomOn; // mixed is saved as off
   setBool("$pref::LightManager::lxUseDynamicRangeLighting", bloom);
   setBool("$pref::video::fullscreenglow", bloom);
   setBool("$pref::video::disableverticalsync", !s.verticalSync);
   setBool("$pref::video::disablePixSpecular", !s.specularMapping);
   setBool("$pref::video::disableCubemapping", !s.cubeMapping);
   setBool("$pref::video::disableNormalmapping", !s.normalMapping);
   setBool("$pref::video::enableparticles", s.particles);
   Con::setFloatVariable("$pref::precipitationdensity", s.weather ? kWeatherDensity : 0.0f);
}

// Each value goes into its variable, then through the audio page's handler,
// which applies it; false when a handler's work deleted the dialog.
bool GuiOptionsDlg::saveAudio()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // A copy, not a reference: a handler below may delete the dialog and the record with it, while
   // the later calls still need the values.
   const OptionsSettings s = mSettings;
   Con::setFloatVariable("$pref::audio::channelvolume0", s.masterVolume);
   Con::setFloatVariable("$pref::audio::channelvolume1", s.ambientVolume);
   // A volume equal to Silent still counts as on; only one below it switches the ambient sound
   // off.
   setBool("$pref::audio::enableambientsound", !(s.ambientVolume < GuiAudioOptions::Silent));
   Con::setFloatVariable("$pref::audio::channelvolume2", s.voiceVolume);
   Con::setFloatVariable("$pref::audio::channelvolume3", s.effectsVolume);
   Con::setFloatVariable("$pref::audio::channelvolume4", s.musicVolume);
   setBool("$pref::audio::enablelobbymusic", s.lobbyMusic);
   if (GuiAudioOptions* page = mAudioPage)
   {
      // Each handler may also delete the page, so it is tested before the next call. If it goes,
      // the remaining handlers are skipped, but their variables were already written above.
      SimObjectPtr<GuiAudioOptions> held = page;
      page->setMasterVolume(s.masterVolume);
      if (held)
         page->setAmbientVolume(s.ambientVolume);
      if (held)
         page->setVoiceVolume(s.voiceVolume);
      if (held)
         page->setEffectsVolume(s.effectsVolume);
      if (held)
         page->setMusicVolume(s.musicVolume);
      if (held)
         page->setLobbyMusic(s.lobbyMusic);
   }
   return bool(self);
}

void GuiOptionsDlg::saveControls()
{
   setBool("$pref::selection::usesimplerings", mSettings.simpleRings);
   setBool("$pref::camera::locked", mSettings.cameraLocked);
   setBool("$pref::input::invertmousex", mSettings.invertMouseX);
   setBool("$pref::input::invertmousey", mSettings.invertMouseY);
}

void GuiOptionsDlg::writeVideoModePreferences()
{
   const VideoMode& mode = mSettings.videoMode;
   Con::setIntVariable("$pref::Video::fullscreen", mode.fullScreen ? 1 : 0);
   char resolution[48];
   // The mode is stored as three numbers parted by spaces, such as "1024 768 32". Three 32-bit
   // integers with signs, two spaces and the end mark need 36 characters at most, so the 48
   // suffice.
   std::snprintf(resolution, sizeof resolution, "%d %d %d", mode.width, mode.height,
                 S32(mode.bitDepth));
   Con::setVariable("$pref::Video::resolution", resolution);
}

// The player's preference file (the one the client was started with). A
// failed write loses the file's update only: the dialog warns and goes on.
void GuiOptionsDlg::writePreferenceFile()
{
   // Without a user path the default OptionsPreferenceFile is written.
   std::shared_ptr<SettingsManager> manager = settings();
   const std::string path =
       manager->getUserPath().empty() ? OptionsPreferenceFile : manager->getUserPath();
   if (!manager->save(path))
      Con::warnf("The options could not be saved to %s; they hold until the game ends.",
                 path.c_str());
}

bool GuiOptionsDlg::showRestartBox()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   auto* box = new GuiMessageBox(screenPhrase("options_restart_title"),
                                 screenPhrase("options_restart"), GuiMessageBox::TypeInformation,
                                 "", "");
   // The frame stays open behind the box; it goes when the player answers, through closeOptions.
   box->mYesCallback.bind(this, &GuiOptionsDlg::closeOptions);
   SimObjectPtr<GuiMessageBox> kept = registerOrDelete(box);
   if (!self)
      return false;
   mRestartBox = kept;
   if (kept)
      Con::evaluatef("Canvas.pushDialog(%d);", S32(kept->getId()));
   return bool(self);
}

void GuiOptionsDlg::save()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // With a new mode nothing is written yet. Yes leads to keepResolution, which makes the
   // snapshot's mode equal and calls save again, this time past this test; No leaves the dialog
   // open with the other edits still waiting in the record.
   if (!(mSettings.videoMode == mSnapshot.videoMode))
   {
      promptKeepResolution();
      return;
   }
   // Worked out against the snapshot, so switching an option on and off again before saving asks
   // for no restart.
   const bool restart = mSettings.verticalSync != mSnapshot.verticalSync ||
                        mSettings.specularMapping != mSnapshot.specularMapping ||
                        mSettings.cubeMapping != mSnapshot.cubeMapping ||
                        mSettings.normalMapping != mSnapshot.normalMapping;
   saveGraphics();
   if (!saveAudio())
      return;
   saveControls();
   writePreferenceFile();
   // The restart box comes once everything is written; its OK closes the frame.
   if (restart)
      showRestartBox();
   else
      closeFrame();
}

void GuiOptionsDlg::cancel()
{
   // Saving the old values, rather than just closing, also takes back the volumes the audio page
   // has already applied. Record and snapshot are now equal, so this save neither prompts for a
   // mode nor asks for a restart.
   mSettings = mSnapshot;
   save();
}

// The frame round the dialog goes, and the dialog with it.
void GuiOptionsDlg::closeFrame()
{
   // Either branch deletes this dialog, so callers must not touch its members afterwards. A dialog
   // that does not sit in an options frame deletes only itself.
   if (auto* frame = dynamic_cast<GuiFrameOptions*>(getParent()))
      frame->deleteObject();
   else
      deleteObject();
}

void GuiOptionsDlg::closeOptions()
{
   closeFrame();
}

// --- a new screen mode ---------------------------------------------------------------------------

bool GuiOptionsDlg::isCountingDown() const
{
   return mTimer && mTimer->isTicking();
}

void GuiOptionsDlg::promptKeepResolution()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // Set before the device switches, so that onRender takes the new mode for the dialog's own and
   // does not adopt and save it as an outside change. The snapshot keeps the old mode for
   // revertResolution.
   mConfirmedMode = mSettings.videoMode;
   if (GFXDevice* active = device())
      active->setVideoMode(mConfirmedMode);
   auto* box = new GuiMessageBox(screenPhrase("options_keep_resolution_title"),
                                 screenPhrase("options_keep_resolution"),
                                 GuiMessageBox::TypeQuestion, "", "");
   box->mYesCallback.bind(this, &GuiOptionsDlg::keepResolution);
   box->mNoCallback.bind(this, &GuiOptionsDlg::revertResolution);
   SimObjectPtr<GuiMessageBox> kept = registerOrDelete(box);
   if (!self)
      return;
   mKeepResolutionBox = kept;
   if (kept)
   {
      kept->setOkText("Yes");
      kept->setNoText("No");
      Con::evaluatef("Canvas.pushDialog(%d);", S32(kept->getId()));
   }
   if (!self)
      return;
   if (mTimer)
      mTimer->setTicking(true);
   mCountdown = KeepSeconds;
   // Comes last because fitting the screens runs scripts; no member is used after it.
   relayoutScreens();
}

// Every 32 ms while the prompt is up: the seconds left in the message, and
// the old mode back when they ran out.
void GuiOptionsDlg::onCountdownTick()
{
   mCountdown -= TickSeconds;
   // 15 seconds at 0.032 a tick last about 469 ticks, since 468 of them make 14.976 and the next
   // one takes the count below zero.
   if (mCountdown < 0.0f)
   {
      // The box is held locally because revertResolution may delete the dialog, and its members
      // with it, before the box is taken down.
      SimObjectPtr<GuiMessageBox> box = mKeepResolutionBox;
      revertResolution();
      if (GuiMessageBox* shown = box)
         shown->deleteObject();
      return;
   }
   // Rounded to the nearest second: 14.968 after the first tick shows 15, and 14 appears once less
   // than 14.5 is left. The message is formatted again only when this number changes, not on each
   // tick.
   const S32 seconds = S32(mCountdown + 0.5f);
   if (seconds == mShownSeconds)
      return;
   mShownSeconds = seconds;
   LocalizedText text(LanguageParser::getInstance(), "options_keep_resolution");
   text.addIntArg(seconds);
   if (GuiMessageBox* shown = mKeepResolutionBox)
      shown->setMessage(text.format());
}

void GuiOptionsDlg::keepResolution()
{
   // With the snapshot's mode made equal to the record's, the save at the end finds no new mode
   // and writes the rest. The mode's variables are written here because save itself does not write
   // them.
   mSnapshot.videoMode = mConfirmedMode = mSettings.videoMode;
   writeVideoModePreferences();
   if (mTimer)
      mTimer->setTicking(false);
   save();
}

void GuiOptionsDlg::revertResolution()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // Only the mode goes back; the other edits stay in the record. The preferences need no undoing,
   // as a new mode is written to them only by keepResolution.
   mSettings.videoMode = mConfirmedMode = mSnapshot.videoMode;
   if (GFXDevice* active = device())
      active->setVideoMode(mConfirmedMode);
   if (mTimer)
      mTimer->setTicking(false);
   const VideoMode& mode = mConfirmedMode;
   // The page still shows the refused choice, so it is told the restored mode. Its work may delete
   // the dialog, hence the test before the screens are fitted.
   if (GuiGraphicsOptions* page = mGraphicsPage)
      page->showVideoMode(mode.width, mode.height, S32(mode.bitDepth), mode.fullScreen);
   if (self)
      relayoutScreens();
}

// A mode changed outside the dialog (full screen toggled) is taken over,
// shown and saved at once.
void GuiOptionsDlg::adoptOutsideMode()
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // Making the confirmed mode equal to the device's also ends the difference onRender looks for,
   // so the same change is not adopted again on the next frame.
   mConfirmedMode = mSettings.videoMode = currentMode();
   const VideoMode mode = mConfirmedMode;
   if (GuiGraphicsOptions* page = mGraphicsPage)
      page->showVideoMode(mode.width, mode.height, S32(mode.bitDepth), mode.fullScreen);
   if (!self)
      return;
   // Only the mode's variables are written here; the other edits in the record wait for save.
   writeVideoModePreferences();
   relayoutScreens();
   if (!self)
      return;
   writePreferenceFile();
   mSnapshot.videoMode.fullScreen = mode.fullScreen;
}

void GuiOptionsDlg::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiOptionsDlg> self = this;
   // The mode is polled on each frame. Adopting it may delete the dialog, so the parent draws only
   // if it is still there.
   if (device() && !(currentMode() == mConfirmedMode))
      adoptOutsideMode();
   if (self)
      Parent::onRender(offset, updateRect);
}

// --- the frame -----------------------------------------------------------------------------------

bool GuiFrameOptions::onAdd()
{
   SimObjectPtr<GuiFrameOptions> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mLastMode = currentMode();
   auto* background = new GuiControl;
   background->setStaticField("profile", "gui_profile_messagebox_background");
   background->setPosition(Point2I(0, 0));
   background->setExtent(Point2I(mLastMode.width, mLastMode.height));
   GuiControl* added = adoptChild(this, background);
   if (!self)
      return true;
   mBackground = added;
   auto* dialog = new GuiOptionsDlg;
   setKitTabBookFields(dialog);
   // Extent and tab fields are set before registration because the dialog's onAdd lays out its
   // buttons and pages from them. The position centres it: on a 1024 x 768 screen it is (212,
   // 184).
   dialog->setExtent(Point2I(GuiOptionsDlg::Width, GuiOptionsDlg::Height));
   dialog->setPosition(Point2I((mLastMode.width - GuiOptionsDlg::Width) / 2,
                               (mLastMode.height - GuiOptionsDlg::Height) / 2));
   // Taken before registration, so that a dialog deleted by scripts while it is being registered
   // shows as null in the test below.
   SimObjectPtr<GuiOptionsDlg> kept = dialog;
   if (!dialog->registerObject("GUI_OptionsDlg"))
   {
      // A dialog that was not registered has no other owner here, so it is deleted by hand. The
      // frame itself stays registered, with the background alone.
      delete dialog;
      return true;
   }
   if (!self || !kept)
      return true;
   addObject(kept);
   if (self)
      mDialog = kept;
   return true;
}

void GuiFrameOptions::onRemove()
{
   deleteParts(mDialog, mBackground);
   Parent::onRemove();
}

// A new screen mode centres the dialog again and stretches the background.
void GuiFrameOptions::onRender(Point2I offset, const RectI& updateRect)
{
   const VideoMode mode = currentMode();
   if (device() && !(mode == mLastMode))
   {
      // Remembered first, so the layout is done once for each change. It also comes before the
      // parent's render, so this same frame is drawn with the new places; at 1280 x 1024 the
      // dialog moves to (340, 312).
      mLastMode = mode;
      if (GuiOptionsDlg* dialog = mDialog)
         dialog->setPosition(Point2I((mode.width - GuiOptionsDlg::Width) / 2,
                                     (mode.height - GuiOptionsDlg::Height) / 2));
      if (GuiControl* background = mBackground)
         background->setExtent(Point2I(mode.width, mode.height));
   }
   Parent::onRender(offset, updateRect);
}

// --- fitting the screens -------------------------------------------------------------------------

void relayoutScreens()
{
   using GameServer::findScreen;
   // Screens are looked up by name each time, and one that is not open is simply skipped, so this
   // may be called from any of them.
   if (auto* lobby = findScreen<GuiFrameLobby>("GUI_Lobby"))
      lobby->layoutPanes();
   if (auto* combat = findScreen<GuiFrameCombat>("GUI_Combat"))
      combat->correctToResolution();
   if (auto* title = findScreen<GuiFrameMainmenu>("GUI_Mainmenu"))
      title->fitToScreen();
   if (auto* army = findScreen<ManagementFrame>("GUI_L_ManagementFrame"))
      if (ThaumarchWindow* window = army->getThaumarchWindow())
         window->fitToScreen();
   // The loading screen's button and the battle view's field of view, when they exist.
   if (Sim::findObject("LoadingGui_Ok"))
      Con::evaluatef("LoadingGui_Ok.position = getWord(getResolution(), 0) / 2 - 83 SPC "
                     "getWord(getResolution(), 1) * 0.8;");
   if (Sim::findObject("PlayGui"))
      Con::evaluatef("PlayGui.correctFov();");
}
} // namespace Thaumarchs

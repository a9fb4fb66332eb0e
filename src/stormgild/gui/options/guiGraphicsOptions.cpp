// The graphics page: its controls, the resolution list, showing the record
// and the presets.
#include "stormgild/gui/options/guiGraphicsOptions.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/options/guiOptionsDlg.h"

#include <cstdio>

namespace Thaumarchs
{
namespace
{
// Fills the graphics page and keeps its controls and the settings record in step. onAdd builds the
// drop-downs, then the check boxes, then the info texts; a user's choice comes back through
// reportChoice or a toggle handler and is written to the record. onWake runs the other way,
// showing the record in the controls and working out which preset it matches. The drop-downs share
// one convention: an entry's id is its zero-based value plus one, which leaves id 0 for no choice.
// Showing or adding a control can delete the page, so the code tests a SimObjectPtr to it between
// steps.
constexpr S32 kMinWidth = 800;
constexpr S32 kMinHeight = 600;
constexpr F32 kBloomShaderVersion = 2.0f;
// Used both to print an entry and to read it back in resolutionChosen, so a change must still work
// for snprintf and sscanf alike. A typical entry is "1024 x 768, 32-bit".
constexpr const char* kResolutionFormat = "%d x %d, %d-bit";

// A preset's quality values, indexed by the preset (high, medium, low).
struct PresetValues
{
   // Stored as the record stores it, one less than the drop-down's id. The same holds for the
   // texture filtering: 2 in the high preset is entry 3, anisotropic.
   S32 shadowQuality;
   S32 textureFiltering;
   S32 bloom;
   bool specular;
   bool cube;
   bool normal;
   bool particles;
};
// The rows must stay in the order of the Preset enum, which indexes them directly. PresetCustom is
// 3 and has no row, so it must not be used as an index.
const PresetValues kPresets[] = {
    {OptionsSettings::ShadowsHigh, 2, OptionsSettings::BloomOn, true, true, true, true},
    {OptionsSettings::ShadowsMedium, 0, OptionsSettings::BloomOff, true, false, false, true},
    {OptionsSettings::ShadowsLow, 0, OptionsSettings::BloomOff, false, false, false, false},
};

// Without a device this gives 0, which is below the version bloom needs, so bloom is then shown as
// off and its box disabled.
F32 currentShaderVersion()
{
   GFXDevice* device = GFXDevice::getActive();
   return device ? device->getPixelShaderVersion() : 0.0f;
}

// Asks for the device's real version rather than the one in use. matchingPreset decides by this
// one whether bloom takes part in the comparison.
F32 detectedShaderVersion()
{
   GFXDevice* device = GFXDevice::getActive();
   return device ? device->getRealPixelShaderVersion() : 0.0f;
}

// Turns a page method into the plain function the drop-down expects. The method is a template
// argument, so each choice gets its own function and no extra state has to be passed. A target
// that is null or not a graphics page is ignored.
template <void (GuiGraphicsOptions::*Chosen)(S32)>
void reportChoice(SimObject* target, GuiCallbackPopupCtrl*, S32 id)
{
   if (auto* page = dynamic_cast<GuiGraphicsOptions*>(target))
      (page->*Chosen)(id);
}
} // namespace

// --- building ------------------------------------------------------------------------------------

GuiCallbackPopupCtrl* GuiGraphicsOptions::addDropDown(SimObjectPtr<GuiMLTextCtrl>& label,
                                                      const Point2I& at, const char* labelKey,
                                                      GuiCallbackPopupCtrl::CloseCallback chosen)
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   const Point2I extent(180, 18);
   auto* list = new GuiCallbackPopupCtrl(this, chosen);
   list->setStaticField("profile", "gui_profile_dropdown");
   list->setExtent(extent);
   list->setPosition(at);
   // Held in a SimObjectPtr because making the label below can run scripts. If they delete the
   // list, this turns null and the caller gets null, not a dangling pointer.
   SimObjectPtr<GuiCallbackPopupCtrl> added = adoptChild(this, list);
   if (!self)
      return nullptr;
   // The label sits 15 pixels above its list: the resolution list at y 80 has its label at y 65.
   GuiMLTextCtrl* made = addOptionsText(this, "gui_profile_small_ml_text", at - Point2I(0, 15),
                                        extent, "<just:center>" + screenPhrase(labelKey));
   if (!self)
      return nullptr;
   // label refers to a member of the page, so it is written only after the test that the page
   // still exists.
   label = made;
   return added;
}

bool GuiGraphicsOptions::buildDropDowns()
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   mResolutionList = addDropDown(mResolutionLabel, Point2I(20, 80), "options_resolution",
                                 &reportChoice<&GuiGraphicsOptions::resolutionChosen>);
   if (!self)
      return false;
   // Needs mResolutionList, so it comes after the list is made and before the other drop-downs.
   listResolutions();
   mShadowList = addDropDown(mShadowLabel, Point2I(20, 190), "options_shadowquality",
                             &reportChoice<&GuiGraphicsOptions::shadowChosen>);
   // Ids are counted from the entries already present, so the five keys get 1 to 5 and
   // shadowChosen stores 0 to 4. Reordering the keys would change what a stored value means.
   if (GuiCallbackPopupCtrl* list = self ? mShadowList.getObject() : nullptr)
      for (const char* key : {"options_highquality", "options_mediumquality", "options_lowquality",
                              "options_customquality", "options_disabledquality"})
         list->appendEntry(screenPhrase(key).c_str(), S32(list->getEntryCount()) + 1, 0);
   if (!self)
      return false;
   mFilterList = addDropDown(mFilterLabel, Point2I(20, 150), "options_texturefilter",
                             &reportChoice<&GuiGraphicsOptions::filterChosen>);
   if (GuiCallbackPopupCtrl* list = self ? mFilterList.getObject() : nullptr)
      for (const char* key : {"options_linear", "options_trilinear", "options_anisotropic"})
         list->appendEntry(screenPhrase(key).c_str(), S32(list->getEntryCount()) + 1, 0);
   if (!self)
      return false;
   mPresetList = addDropDown(mPresetLabel, Point2I(20, 40), "options_current_settings",
                             &reportChoice<&GuiGraphicsOptions::presetChosen>);
   // These entries follow the Preset enum: high gets id 1 for PresetHigh, 0, and custom gets id 4
   // for PresetCustom, 3.
   if (GuiCallbackPopupCtrl* list = self ? mPresetList.getObject() : nullptr)
      for (const char* key : {"options_high", "options_medium", "options_low", "options_custom"})
         list->appendEntry(screenPhrase(key).c_str(), S32(list->getEntryCount()) + 1, 0);
   return bool(self);
}

GuiCallbackCheckBox* GuiGraphicsOptions::addCheckBox(const Point2I& at, const char* key,
                                                     void (GuiGraphicsOptions::*toggled)(bool))
{
   auto* box = new GuiCallbackCheckBox(this, toggled);
   box->setStaticField("profile", "gui_profile_checkbox");
   const std::string caption = screenPhrase(key);
   box->setText(caption.c_str());
   box->setStaticField("autoSizeWidth", "true");
   box->setPosition(at);
   return adoptChild(this, box);
}

bool GuiGraphicsOptions::buildCheckBoxes()
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   // Each entry pairs the member that will hold the box with its position, phrase key and handler.
   // A new switch needs a line here, a member and a handler, and its member in onRemove's list.
   const struct
   {
      SimObjectPtr<GuiCallbackCheckBox> GuiGraphicsOptions::*box;
      Point2I at;
      const char* key;
      void (GuiGraphicsOptions::*toggled)(bool);
   } boxes[] = {
       {&GuiGraphicsOptions::mBloomBox, {230, 35}, "options_bloom", &GuiGraphicsOptions::bloomToggled},
       {&GuiGraphicsOptions::mVsyncBox, {230, 65}, "options_vsync", &GuiGraphicsOptions::vsyncToggled},
       {&GuiGraphicsOptions::mSpecularBox, {230, 95}, "options_specularmapping",
        &GuiGraphicsOptions::specularToggled},
       {&GuiGraphicsOptions::mCubeBox, {230, 125}, "options_cubemapping",
        &GuiGraphicsOptions::cubeToggled},
       {&GuiGraphicsOptions::mNormalBox, {230, 155}, "options_normalmapping",
        &GuiGraphicsOptions::normalToggled},
       {&GuiGraphicsOptions::mParticlesBox, {230, 185}, "options_particles",
        &GuiGraphicsOptions::particlesToggled},
       {&GuiGraphicsOptions::mFullScreenBox, {20, 100}, "options_fullscreen",
        &GuiGraphicsOptions::fullScreenToggled},
       {&GuiGraphicsOptions::mWeatherBox, {350, 35}, "options_weather",
        &GuiGraphicsOptions::weatherToggled},
   };
   for (const auto& entry : boxes)
   {
      // Kept in a local until the page is known to exist, since storing it through the member
      // pointer would otherwise write into a deleted page.
      GuiCallbackCheckBox* made = addCheckBox(entry.at, entry.key, entry.toggled);
      if (!self)
         return false;
      this->*entry.box = made;
   }
   // The box stays visible but can't be used on a device below version 2.0. showQuality uses the
   // same limit to show it unticked.
   if (GuiCallbackCheckBox* bloom = mBloomBox; bloom && currentShaderVersion() < kBloomShaderVersion)
      bloom->setActive(false);
   return bool(self);
}

void GuiGraphicsOptions::addInfoTexts()
{
   addInfo(mFullScreenBox, screenPhrase("options_fullscreen_info"));
   addInfo(mNormalBox, screenPhrase("options_normalmapping_info"));
   addInfo(mCubeBox, screenPhrase("options_cubemapping_info"));
   addInfo(mSpecularBox, screenPhrase("options_specularmapping_info"));
   addInfo(mVsyncBox, screenPhrase("options_vsync_info"));
   addInfo(mBloomBox, screenPhrase("options_bloom_info"));
   addInfo(mPresetList, "Switch between different predefined settings");
   addInfo(mResolutionList, screenPhrase("options_resolution_info"));
   addInfo(mFilterList, screenPhrase("options_texturefilter_info"));
   addInfo(mShadowList, screenPhrase("options_shadowquality_info"));
   addInfo(mParticlesBox, screenPhrase("options_particles_info"));
   addInfo(mWeatherBox, screenPhrase("options_weather_info"));
}

bool GuiGraphicsOptions::onAdd()
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   if (!Parent::onAdd())
      return false;
   // The info texts come last because they are attached to the controls the two builders store in
   // the members.
   if (self && buildDropDowns() && buildCheckBoxes())
      addInfoTexts();
   return true;
}

// The device's modes of at least 800 x 600 at the record's refresh rate, in
// the device's order.
void GuiGraphicsOptions::listResolutions()
{
   // Without a list or a device the page has no resolution entries, and showVideoMode then finds
   // nothing to select.
   GuiCallbackPopupCtrl* list = mResolutionList;
   GFXDevice* device = GFXDevice::getActive();
   if (!list || !device)
      return;
   for (const GFXVideoMode& mode : device->getVideoModeList())
   {
      if (mode.width < kMinWidth || mode.height < kMinHeight ||
          mode.refreshRate != mSettings->videoMode.refreshRate)
         continue;
      // Three ints of at most 11 characters and 9 characters of fixed text make 42, so 64 bytes
      // hold any mode with the final null.
      char text[64];
      std::snprintf(text, sizeof text, kResolutionFormat, mode.width, mode.height,
                    S32(mode.bitDepth));
      // The entry is stored before the list gets its id, so the id is the new size: index 0 gets
      // id 1. showVideoMode relies on this to turn an index back into an id.
      mResolutionEntries.push_back({text, mode.width, mode.height, U8(mode.bitDepth)});
      list->appendEntry(text, S32(mResolutionEntries.size()), 0);
   }
}

void GuiGraphicsOptions::onRemove()
{
   deleteParts(mResolutionList, mResolutionLabel, mShadowList, mShadowLabel, mFilterList,
               mFilterLabel, mPresetList, mPresetLabel, mBloomBox, mVsyncBox, mSpecularBox,
               mCubeBox, mNormalBox, mFullScreenBox, mParticlesBox, mWeatherBox, mInfoBox);
   // Cleared along with the list, as the ids in the list stand for positions in this vector.
   mResolutionEntries.clear();
   Parent::onRemove();
}

// --- showing the record --------------------------------------------------------------------------

// Sets a box's state without its callback; false when its scripts deleted the page.
bool GuiGraphicsOptions::showBox(SimObjectPtr<GuiCallbackCheckBox>& box, bool on)
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   if (GuiCallbackCheckBox* shown = box)
      shown->setStateViaAction(on);
   return bool(self);
}

// Copies the quality part of the record into the controls, for onWake and after a preset is
// applied. It may return with the page deleted, so a caller must test for that before using
// members again.
void GuiGraphicsOptions::showQuality()
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   const OptionsSettings& s = *mSettings;
   if (GuiCallbackPopupCtrl* list = mShadowList)
      list->setSelected(s.shadowQuality + 1);
   if (GuiCallbackPopupCtrl* list = self ? mFilterList.getObject() : nullptr)
      list->setSelected(s.textureFiltering + 1);
   if (!self)
      return;
   // Bloom shows as off when the shader version in use is too low, even if the record has it on:
   // version 1.4 with BloomOn gives false.
   const bool bloom =
       currentShaderVersion() >= kBloomShaderVersion && s.bloom == OptionsSettings::BloomOn;
   const std::pair<SimObjectPtr<GuiCallbackCheckBox>*, bool> boxes[] = {
       {&mBloomBox, bloom},
       {&mSpecularBox, s.specularMapping},
       {&mCubeBox, s.cubeMapping},
       {&mNormalBox, s.normalMapping},
       {&mParticlesBox, s.particles}};
   for (const auto& [box, on] : boxes)
      if (!showBox(*box, on))
         return;
}

bool GuiGraphicsOptions::onWake()
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   if (!Parent::onWake() || !self)
      return false;
   const VideoMode& mode = mSettings->videoMode;
   showVideoMode(mode.width, mode.height, S32(mode.bitDepth), mode.fullScreen);
   if (self)
      showQuality();
   if (!self || !showBox(mVsyncBox, mSettings->verticalSync) ||
       !showBox(mWeatherBox, mSettings->weather))
      return false;
   // mPreset is set before the list is. Should the selection be reported to presetChosen, the id
   // matches mPreset and nothing is applied over the record.
   mPreset = matchingPreset();
   if (GuiCallbackPopupCtrl* list = mPresetList)
      list->setSelected(mPreset + 1);
   return bool(self);
}

// Selects the first entry that matches in width, height and bit depth; the entry at index 2 is id
// 3. With no match the list keeps its selection, but the full-screen box is still updated.
void GuiGraphicsOptions::showVideoMode(S32 width, S32 height, S32 bitDepth, bool fullScreen)
{
   SimObjectPtr<GuiGraphicsOptions> self = this;
   for (size_t i = 0; i < mResolutionEntries.size(); ++i)
   {
      const ResolutionEntry& entry = mResolutionEntries[i];
      if (entry.width == width && entry.height == height && entry.bitDepth == bitDepth)
      {
         if (GuiCallbackPopupCtrl* list = mResolutionList)
            list->setSelected(S32(i) + 1);
         break;
      }
   }
   if (self)
      showBox(mFullScreenBox, fullScreen);
}

// Low, medium, high: the first whose values the record holds. Bloom counts
// only on hardware that can show it.
S32 GuiGraphicsOptions::matchingPreset() const
{
   const OptionsSettings& s = *mSettings;
   const bool bloomCounts = detectedShaderVersion() >= kBloomShaderVersion;
   // At most one preset can match, because low and medium differ in specular mapping and high has
   // another texture filter. A record with medium's values but particles off matches none and
   // counts as custom.
   for (S32 preset : {PresetLow, PresetMedium, PresetHigh})
   {
      const PresetValues& v = kPresets[preset];
      if (s.textureFiltering == v.textureFiltering && (!bloomCounts || s.bloom == v.bloom) &&
          s.specularMapping == v.specular && s.cubeMapping == v.cube &&
          s.normalMapping == v.normal && s.shadowQuality == v.shadowQuality &&
          s.particles == v.particles)
         return preset;
   }
   return PresetCustom;
}

// --- choices -------------------------------------------------------------------------------------

void GuiGraphicsOptions::resolutionChosen(S32 id)
{
   GuiCallbackPopupCtrl* list = mResolutionList;
   if (id == 0 || !list)
      return;
   // Read into locals first, so text that doesn't yield all three numbers leaves the record's mode
   // unchanged. The refresh rate isn't touched, as the list only holds modes at the record's own
   // rate.
   S32 width = 0, height = 0, bitDepth = 0;
   if (std::sscanf(list->getTextById(id), kResolutionFormat, &width, &height, &bitDepth) != 3)
      return;
   mSettings->videoMode.width = width;
   mSettings->videoMode.height = height;
   mSettings->videoMode.bitDepth = U32(bitDepth);
}

void GuiGraphicsOptions::shadowChosen(S32 id)
{
   if (id != 0)
      mSettings->shadowQuality = id - 1;
}

void GuiGraphicsOptions::filterChosen(S32 id)
{
   if (id != 0)
      mSettings->textureFiltering = id - 1;
}

void GuiGraphicsOptions::presetChosen(S32 id)
{
   // Ids are one above the preset values, so id 1 is PresetHigh. Custom only changes the
   // remembered preset and keeps the record's values; ids above 4 are ignored because kPresets has
   // no row for them.
   if (id == 0 || id - 1 == mPreset)
      return;
   if (id - 1 == PresetCustom)
   {
      mPreset = PresetCustom;
      return;
   }
   if (id - 1 > PresetCustom)
      return;
   applyPreset(id - 1);
}

// Expects a preset with a row in kPresets, 0 to 2. Vertical sync, weather and the video mode
// aren't part of a preset and keep their values.
void GuiGraphicsOptions::applyPreset(S32 preset)
{
   const PresetValues& v = kPresets[preset];
   OptionsSettings& s = *mSettings;
   mPreset = preset;
   s.shadowQuality = v.shadowQuality;
   s.textureFiltering = v.textureFiltering;
   // Only high asks for bloom, so only high needs the fallback: on a device below version 2.0 it
   // stores BloomOff instead.
   s.bloom = preset == PresetHigh && currentShaderVersion() < kBloomShaderVersion
                 ? OptionsSettings::BloomOff
                 : v.bloom;
   s.specularMapping = v.specular;
   s.cubeMapping = v.cube;
   s.normalMapping = v.normal;
   s.particles = v.particles;
   // Comes last, once the record is complete, because it reads the record and may end with the
   // page deleted.
   showQuality();
}

// The record keeps bloom as one of two named values, not a bool, so the box's state is translated
// here and compared with BloomOn again in showQuality.
void GuiGraphicsOptions::bloomToggled(bool on)
{
   mSettings->bloom = on ? OptionsSettings::BloomOn : OptionsSettings::BloomOff;
}

void GuiGraphicsOptions::vsyncToggled(bool on)
{
   mSettings->verticalSync = on;
}

void GuiGraphicsOptions::specularToggled(bool on)
{
   mSettings->specularMapping = on;
}

void GuiGraphicsOptions::cubeToggled(bool on)
{
   mSettings->cubeMapping = on;
}

void GuiGraphicsOptions::normalToggled(bool on)
{
   mSettings->normalMapping = on;
}

// Written into the video mode beside the resolution, so both choices reach the dialog as one mode.
void GuiGraphicsOptions::fullScreenToggled(bool on)
{
   mSettings->videoMode.fullScreen = on;
}

// Particles are part of a preset, so this can change what matchingPreset finds at the next wake.
// mPreset itself stays as it is until then.
void GuiGraphicsOptions::particlesToggled(bool on)
{
   mSettings->particles = on;
}

void GuiGraphicsOptions::weatherToggled(bool on)
{
   mSettings->weather = on;
}
} // namespace Thaumarchs

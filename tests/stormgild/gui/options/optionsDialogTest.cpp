// The options screen as the options buttons open it: where its parts lie at
// two screen sizes, the preferences it reads and writes (the saved file
// read back by Python's XML reader), the presets, the keep-resolution
// count-down on the test's ticks, the restart box and cancel.
#include "optionsTestSupport.h"

#include "gfx/gfxDevice.h"

#include <filesystem>

using namespace optionsTest;

namespace
{
Point2I globalOf(GuiControl* control)
{
   return control ? control->localToGlobalCoord(Point2I(0, 0)) : Point2I(-1, -1);
}

// The options dialog's size and places on a screen, by screen size.
TEST_F(OptionsTest, PartsLieWhereTheScreenSizeAsks)
{
   const struct
   {
      Point2I screen;
      Point2I dialog;
   } table[] = {{{800, 600}, {100, 100}}, {{1024, 768}, {212, 184}}};
   for (const auto& row : table)
   {
      SCOPED_TRACE(row.screen.x);
      window->resize(row.screen);
      GuiFrameOptions* frame = open();
      ASSERT_NE(nullptr, frame);
      ASSERT_TRUE(frame->isAwake());
      GuiOptionsDlg* dlg = frame->getDialog();
      ASSERT_EQ(dlg, dialog());
      EXPECT_EQ(row.dialog, dlg->getPosition());
      EXPECT_EQ(Point2I(600, 400), dlg->getExtent());
      EXPECT_EQ(row.screen, frame->getBackground()->getExtent());
      EXPECT_EQ(Point2I(527, 355), dlg->getSaveButton()->getPosition());
      EXPECT_EQ(Point2I(30, 355), dlg->getCancelButton()->getPosition());
      ASSERT_EQ(3u, dlg->getTabs().size());
      EXPECT_EQ(screenTest::phrase("options_graphics"), dlg->getTabs()[0].name);
      EXPECT_EQ(screenTest::phrase("options_audio"), dlg->getTabs()[1].name);
      EXPECT_EQ(screenTest::phrase("options_controls"), dlg->getTabs()[2].name);
      GuiOptionsControl* pages[] = {dlg->getGraphicsPage(), dlg->getAudioPage(),
                                    dlg->getControlsPage()};
      for (GuiOptionsControl* page : pages)
      {
         ASSERT_NE(nullptr, page);
         ASSERT_NE(nullptr, page->getInfoBox());
         EXPECT_EQ(Point2I(30, 210), page->getInfoBox()->getPosition());
         EXPECT_EQ(Point2I(540, 100), page->getInfoBox()->getExtent());
      }
      // Only the graphics page shows.
      EXPECT_TRUE(dlg->getGraphicsPage()->getParent()->isVisible());
      EXPECT_FALSE(dlg->getAudioPage()->getParent()->isVisible());
      GuiAudioOptions* audio = dlg->getAudioPage();
      GuiSlider* sliders[] = {audio->getMasterSlider(), audio->getAmbientSlider(),
                              audio->getEffectsSlider(), audio->getVoiceSlider(),
                              audio->getMusicSlider()};
      for (S32 i = 0; i < 5; ++i)
      {
         EXPECT_EQ(Point2I(140, 45 + 30 * i), sliders[i]->getPosition());
         EXPECT_EQ(Point2I(350, 27), sliders[i]->getExtent());
      }
      GuiControlsOptions* controls = dlg->getControlsPage();
      EXPECT_EQ(Point2I(400, 200), controls->getTableScroll()->getExtent());
      EXPECT_EQ(323, controls->getTableContent()->getExtent().y);
      const auto& rows = controls->getRows();
      ASSERT_EQ(18u, rows.size());
      // Light, dark, ... the gap takes a dark row's place: both headings light.
      const std::string light = "gui_profile_small_ml_text_lightbg";
      EXPECT_EQ(light, rows[0]->getControlProfile()->getName());
      EXPECT_EQ(0, rows[0]->getPosition().y);
      EXPECT_EQ(light, rows[4]->getControlProfile()->getName());
      EXPECT_EQ(light, rows[5]->getControlProfile()->getName());
      EXPECT_EQ("gui_profile_small_ml_text_darkbg",
                std::string(rows[6]->getControlProfile()->getName()));
      EXPECT_EQ(6 * 17, rows[5]->getPosition().y);
      EXPECT_EQ("<just:left><color:9ed5ff>" + screenTest::phrase("general_combat") + "<just:right>",
                std::string(rows[5]->getText()));
      EXPECT_EQ(Point2I(380, 17), rows[5]->getExtent());
      frame->deleteObject();
      EXPECT_EQ(nullptr, dialog());
   }
}

// The frame dims the whole screen first; made at one size, it follows a
// later mode change at its next draw.
TEST_F(OptionsTest, FrameDimsTheScreenAndFollowsAModeChange)
{
   Con::evaluate("new GuiControlProfile(gui_profile_messagebox_background)"
                 "{ opaque = true; fillColor = \"0 0 0 140\"; };");
   GuiFrameOptions* frame = open();
   ASSERT_NE(nullptr, frame);
   frame->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   ASSERT_FALSE(window->fillColours().empty());
   EXPECT_EQ("0 0 0 140", window->fillColours().front());
   window->resize(Point2I(1024, 768));
   frame->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768));
   EXPECT_EQ(Point2I(212, 184), globalOf(frame->getDialog()));
   EXPECT_EQ(Point2I(1024, 768), frame->getBackground()->getExtent());
   Sim::findObject("gui_profile_messagebox_background")->deleteObject();
}

// The preferences as the dialog reads them.
TEST_F(OptionsTest, ReadsThePreferencesIntoTheRecord)
{
   const struct
   {
      const char* script;
      S32 shaderLevel;
      S32 bloom;
      S32 shadows;
   } table[] = {
       {"$pref::video::forcepixversion = 0; $pref::video::forcedpixversion = 3.0;", 0, 1, 0},
       {"$pref::video::forcepixversion = 1; $pref::video::forcedpixversion = 1.1;", 1, 1, 0},
       {"$pref::video::forcepixversion = 1; $pref::video::forcedpixversion = 1.2;", 2, 1, 0},
       {"$pref::video::forcepixversion = 1; $pref::video::forcedpixversion = 2.0;", 3, 1, 0},
       {"$pref::video::forcepixversion = 1; $pref::video::forcedpixversion = 3.0;", 4, 1, 0},
       {"$pref::video::fullscreenglow = 0;", 0, 2, 0},
       {"$pref::video::fullscreenglow = 0; $pref::LightManager::lxUseDynamicRangeLighting = 0;",
        0, 0, 0},
       {"$pref::LightManager::lxMultipleDynamicShadows = 0;"
        "$pref::LightManager::lxDynamicShadowQuality = 1;",
        0, 1, 1},
       {"$pref::LightManager::lxMultipleDynamicShadows = 0;"
        "$pref::LightManager::lxUseDynamicShadows = 0;",
        0, 1, 4},
   };
   for (const auto& row : table)
   {
      SCOPED_TRACE(row.script);
      SettingsManager::getInstance()->load(DefaultsFile);
      SettingsManager::getInstance()->publishAll();
      Con::evaluate(row.script);
      ASSERT_NE(nullptr, open());
      const OptionsSettings& s = dialog()->getSettings();
      EXPECT_EQ(row.shaderLevel, s.pixelShaderLevel);
      EXPECT_EQ(row.bloom, s.bloom);
      EXPECT_EQ(row.shadows, s.shadowQuality);
      EXPECT_EQ(Point2I(800, 600), Point2I(s.videoMode.width, s.videoMode.height));
      EXPECT_EQ(1.0f, s.musicVolume);
      EXPECT_FALSE(s.lobbyMusic);
      EXPECT_TRUE(s.weather);
      Sim::findObject("GUI_Options")->deleteObject();
   }
}

// Volumes outside 0..1 are clamped when read.
TEST_F(OptionsTest, ReadVolumesAreClamped)
{
   Con::evaluate("$pref::audio::channelvolume2 = 1.7; $pref::audio::channelvolume4 = -0.5;");
   ASSERT_NE(nullptr, open());
   EXPECT_EQ(1.0f, dialog()->getSettings().voiceVolume);
   EXPECT_EQ(0.0f, dialog()->getSettings().musicVolume);
}

// What save writes for a record, in the variables and in the file.
TEST_F(OptionsTest, SavesTheRecordIntoVariablesAndFile)
{
   const struct
   {
      const char* name;
      void (*change)(OptionsSettings&);
      const char* variables; // script expressions that must all hold
      const char* file;      // path=value pairs
      F32 deviceShader = 0.0f; // the device's shader version after, when not 0
   } table[] = {
       {"shadows off", [](OptionsSettings& s) { s.shadowQuality = 4; },
        "$pref::LightManager::lxDynamicShadowQuality == 2 && "
        "!$pref::LightManager::lxUseDynamicShadows && "
        "!$pref::LightManager::lxLightingProfileAllowShadows && "
        "!$pref::LightManager::lxMultipleDynamicShadows",
        "lightmanager/lxdynamicshadowquality=2 lightmanager/lxusedynamicshadows=0 "
        "lightmanager/lxlightingprofileallowshadows=0 lightmanager/lxmultipledynamicshadows=0"},
       {"shadows medium", [](OptionsSettings& s) { s.shadowQuality = 1; },
        "$pref::LightManager::lxDynamicShadowQuality == 1 && "
        "$pref::LightManager::lxUseDynamicShadows && !$pref::LightManager::lxMultipleDynamicShadows",
        "lightmanager/lxdynamicshadowquality=1 lightmanager/lxmultipledynamicshadows=0"},
       {"shader above the hardware", [](OptionsSettings& s) { s.pixelShaderLevel = 4; },
        "$pref::Video::forcePixVersion && $pref::Video::forcedPixVersion == 2.0",
        "video/forcepixversion=1 video/forcedpixversion=2.0", 2.0f},
       {"shader below the hardware", [](OptionsSettings& s) { s.pixelShaderLevel = 2; },
        "$pref::Video::forcePixVersion && mAbs($pref::Video::forcedPixVersion - 1.2) < 0.0001",
        "video/forcedpixversion=1.2", 1.2f},
       {"mixed bloom", [](OptionsSettings& s) { s.bloom = 2; },
        "!$pref::LightManager::lxUseDynamicRangeLighting && !$pref::video::fullscreenglow",
        "lightmanager/lxusedynamicrangelighting=0 video/fullscreenglow=0"},
       {"weather on, filter", [](OptionsSettings& s) { s.weather = true; s.textureFiltering = 1; },
        "mAbs($pref::precipitationdensity - 0.8) < 0.0001 && "
        "$pref::TextureManager::textureFiltering == 1",
        "precipitationdensity=0.8 texturemanager/texturefiltering=1"},
       {"weather off, controls",
        [](OptionsSettings& s) { s.weather = false; s.invertMouseY = true; s.cameraLocked = true; },
        "$pref::precipitationdensity == 0 && $pref::input::invertmousey && $pref::camera::locked",
        "precipitationdensity=0 input/invertmousey=1 camera/locked=1 input/invertmousex=0"},
       {"volumes", [](OptionsSettings& s) { s.voiceVolume = 0.25f; s.ambientVolume = 0.0005f; },
        "$pref::audio::channelvolume2 == 0.25 && !$pref::audio::enableambientsound",
        "audio/channelvolume2=0.25 audio/enableambientsound=0"},
   };
   for (const auto& row : table)
   {
      SCOPED_TRACE(row.name);
      SettingsManager::getInstance()->load(DefaultsFile);
      SettingsManager::getInstance()->publishAll();
      ASSERT_NE(nullptr, open());
      row.change(dialog()->getSettings());
      dialog()->save();
      // Nothing to confirm or restart: saved and closed.
      EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
      EXPECT_STREQ("1", Con::evaluatef("return (%s) ? 1 : 0;", row.variables));
      EXPECT_EQ(0, checkSavedFile(row.file));
      if (row.deviceShader > 0.0f)
         EXPECT_FLOAT_EQ(row.deviceShader, window->device->getPixelShaderVersion());
   }
}

// The safe form of a failed save: a warning, and the screen closes as usual.
TEST_F(OptionsTest, AFailedFileSaveWarnsAndCloses)
{
   SettingsManager::getInstance()->setUserPath("no/such/folder/preferences.xml");
   ASSERT_NE(nullptr, open());
   dialog()->getSettings().textureFiltering = 2;
   ConsoleCapture capture;
   dialog()->save();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
   EXPECT_EQ(2, Con::getIntVariable("$pref::TextureManager::textureFiltering"));
   const std::vector<std::string> warnings = capture.warnings();
   ASSERT_EQ(1u, warnings.size());
   EXPECT_NE(std::string::npos, warnings[0].find("no/such/folder/preferences.xml"));
   EXPECT_FALSE(std::filesystem::exists(UserFile));
}

// The presets write their values; the one shown, chosen again, changes nothing.
TEST_F(OptionsTest, PresetsWriteTheirValues)
{
   ASSERT_NE(nullptr, open());
   GuiGraphicsOptions* page = dialog()->getGraphicsPage();
   OptionsSettings& s = dialog()->getSettings();
   // The shipped defaults are high quality with the linear filter: no preset.
   EXPECT_EQ(GuiGraphicsOptions::PresetCustom, page->getPreset());
   const struct
   {
      S32 id;
      S32 shadows, filter, bloom;
      bool specular, cube, normal, particles;
   } table[] = {{3, 2, 0, 0, false, false, false, false},
                {2, 1, 0, 0, true, false, false, true},
                {1, 0, 2, 1, true, true, true, true}};
   for (const auto& row : table)
   {
      SCOPED_TRACE(row.id);
      page->presetChosen(row.id);
      EXPECT_EQ(row.id - 1, page->getPreset());
      EXPECT_EQ(row.shadows, s.shadowQuality);
      EXPECT_EQ(row.filter, s.textureFiltering);
      EXPECT_EQ(row.bloom, s.bloom);
      EXPECT_EQ(row.specular, s.specularMapping);
      EXPECT_EQ(row.cube, s.cubeMapping);
      EXPECT_EQ(row.normal, s.normalMapping);
      EXPECT_EQ(row.particles, s.particles);
      EXPECT_EQ(row.shadows + 1, page->getShadowList()->getSelected());
      EXPECT_EQ(row.specular, page->getSpecularBox()->isStateOn());
   }
   // A hand-made change, then the shown preset again: nothing changes.
   s.shadowQuality = 3;
   page->presetChosen(1);
   EXPECT_EQ(3, s.shadowQuality);
   page->presetChosen(4);
   EXPECT_EQ(GuiGraphicsOptions::PresetCustom, page->getPreset());
   EXPECT_EQ(3, s.shadowQuality);
   page->presetChosen(1);
   EXPECT_EQ(0, s.shadowQuality);
}

// A waking page works its preset out from the record.
TEST_F(OptionsTest, WakingShowsTheMatchingPreset)
{
   Con::evaluate("$pref::TextureManager::textureFiltering = 0; $pref::video::fullscreenglow = 0;"
                 "$pref::LightManager::lxUseDynamicRangeLighting = 0;"
                 "$pref::video::disablecubemapping = 1; $pref::video::disablenormalmapping = 1;"
                 "$pref::LightManager::lxMultipleDynamicShadows = 0;"
                 "$pref::LightManager::lxDynamicShadowQuality = 1;");
   ASSERT_NE(nullptr, open());
   GuiGraphicsOptions* page = dialog()->getGraphicsPage();
   EXPECT_EQ(GuiGraphicsOptions::PresetMedium, page->getPreset());
   EXPECT_EQ(2, page->getPresetList()->getSelected());
   EXPECT_EQ(2, page->getShadowList()->getSelected());
   EXPECT_FALSE(page->getCubeBox()->isStateOn());
   EXPECT_TRUE(page->getSpecularBox()->isStateOn());
}

// The resolution list: the fixed list's modes of 800 x 600 and more at the
// current refresh rate, in the device's order.
TEST_F(OptionsTest, ResolutionListTakesLargeModesOfTheRefreshRate)
{
   ASSERT_NE(nullptr, open());
   GuiGraphicsOptions* page = dialog()->getGraphicsPage();
   std::vector<std::string> texts;
   for (const auto& entry : page->getResolutionEntries())
      texts.push_back(entry.text);
   const std::vector<std::string> expected = {
       "800 x 600, 16-bit",   "1024 x 768, 16-bit", "1280 x 720, 16-bit", "1920 x 1080, 16-bit",
       "800 x 600, 32-bit",   "1024 x 768, 32-bit", "1280 x 720, 32-bit", "1920 x 1080, 32-bit"};
   EXPECT_EQ(expected, texts);
   EXPECT_EQ(5, page->getResolutionList()->getSelected());
   Sim::findObject("GUI_Options")->deleteObject();

   // Another refresh rate than the modes': nothing listed.
   GFXVideoMode mode = window->device->getCurrentVideoMode();
   mode.refreshRate = 75;
   window->device->setVideoMode(mode);
   ASSERT_NE(nullptr, open());
   EXPECT_TRUE(dialog()->getGraphicsPage()->getResolutionEntries().empty());
   EXPECT_EQ(75u, dialog()->getSettings().videoMode.refreshRate);
}

// Saving a new resolution switches to it and asks to keep it; the count-down
// shows 15 after the first tick, one less each second, and gives the old
// mode back on the 469th tick with the dialog still open.
TEST_F(OptionsTest, KeepResolutionCountsDownAndReverts)
{
   ASSERT_NE(nullptr, open());
   GuiOptionsDlg* dlg = dialog();
   dlg->getGraphicsPage()->resolutionChosen(6); // 1024 x 768, 32-bit
   dlg->save();
   EXPECT_EQ(1024, window->device->getCurrentVideoMode().width);
   GuiMessageBox* box = dlg->getKeepResolutionBox();
   ASSERT_NE(nullptr, box);
   EXPECT_EQ("Yes", screenTest::okCaptionOf(box));
   EXPECT_EQ("No", std::string(box->getNoButton()->getText()));
   EXPECT_TRUE(dlg->isCountingDown());
   dlg->onCountdownTick();
   EXPECT_EQ(15, dlg->getShownSeconds());
   EXPECT_NE(std::string::npos, screenTest::messageOf(box).find(" 15 "));
   std::vector<S32> changes;
   S32 shown = 15;
   for (S32 tick = 2; tick <= 468; ++tick)
   {
      dlg->onCountdownTick();
      if (dlg->getShownSeconds() != shown)
      {
         shown = dlg->getShownSeconds();
         changes.push_back(tick);
      }
   }
   // Whole seconds change every 31 or 32 ticks, down to 0 (the last half second).
   ASSERT_EQ(15u, changes.size());
   EXPECT_EQ(0, shown);
   for (size_t i = 1; i < changes.size(); ++i)
      EXPECT_NEAR(31.25, changes[i] - changes[i - 1], 1.0);
   EXPECT_TRUE(dlg->isCountingDown());
   EXPECT_EQ(1024, window->device->getCurrentVideoMode().width);
   SimObjectPtr<GuiMessageBox> held = box;
   dlg->onCountdownTick();
   EXPECT_FALSE(dlg->isCountingDown());
   EXPECT_EQ(800, window->device->getCurrentVideoMode().width);
   EXPECT_EQ(nullptr, held.getObject());
   ASSERT_EQ(dlg, dialog());
   EXPECT_EQ(800, dlg->getSettings().videoMode.width);
   EXPECT_EQ(5, dlg->getGraphicsPage()->getResolutionList()->getSelected());
}

// Yes saves everything and closes; the mode stays.
TEST_F(OptionsTest, KeepingTheResolutionSavesAndCloses)
{
   ASSERT_NE(nullptr, open());
   dialog()->getGraphicsPage()->resolutionChosen(6);
   dialog()->save();
   GuiMessageBox* box = dialog()->getKeepResolutionBox();
   ASSERT_NE(nullptr, box);
   box->answerYes();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
   EXPECT_EQ(1024, window->device->getCurrentVideoMode().width);
   EXPECT_STREQ("1024 768 32", Con::getVariable("$pref::Video::resolution"));
   EXPECT_EQ(0, checkSavedFile("video/resolution='1024 768 32'"));
}

// A changed vertical synchronisation: the restart box comes once the file
// is written; its OK closes the screen.
TEST_F(OptionsTest, VsyncChangeAsksForARestartAfterSaving)
{
   ASSERT_NE(nullptr, open());
   GuiOptionsDlg* dlg = dialog();
   const bool before = dlg->getSettings().verticalSync;
   dlg->getSettings().verticalSync = !before;
   dlg->save();
   GuiMessageBox* box = dlg->getRestartBox();
   ASSERT_NE(nullptr, box);
   EXPECT_EQ(screenTest::phrase("options_restart_title"), screenTest::titleOf(box));
   EXPECT_EQ(nullptr, box->getNoButton());
   EXPECT_EQ(0, checkSavedFile(before ? "video/disableverticalsync=1" : "video/disableverticalsync=0"));
   ASSERT_NE(nullptr, Sim::findObject("GUI_Options"));
   box->answerYes();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
}

// A mode changed outside the open dialog is taken over and saved at once.
TEST_F(OptionsTest, AdoptsAModeChangedOutside)
{
   ASSERT_NE(nullptr, open());
   GuiOptionsDlg* dlg = dialog();
   GFXVideoMode mode = window->device->getCurrentVideoMode();
   mode.fullScreen = true;
   window->device->setVideoMode(mode);
   dlg->onRender(dlg->getPosition(), dlg->getBounds());
   EXPECT_TRUE(dlg->getConfirmedMode().fullScreen);
   EXPECT_TRUE(dlg->getSnapshot().videoMode.fullScreen);
   EXPECT_TRUE(dlg->getGraphicsPage()->getFullScreenBox()->isStateOn());
   EXPECT_EQ(1, Con::getIntVariable("$pref::Video::fullscreen"));
   EXPECT_EQ(0, checkSavedFile("video/fullscreen=1"));
   // Saving now needs no confirmation.
   dlg->save();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_Options"));
}
} // namespace

namespace
{
void moveMouseTo(GuiControl* control, const Point2I& local)
{
   const Point2I at = control->localToGlobalCoord(local);
   MouseMoveEvent move;
   move.xPos = at.x;
   move.yPos = at.y;
   Canvas->routeMouseMoveEvent(move);
}

// The information box shows the text of the listed control under the mouse,
// and empties when the mouse leaves them all.
TEST_F(OptionsTest, InformationFollowsTheMouse)
{
   ASSERT_NE(nullptr, open());
   GuiGraphicsOptions* page = dialog()->getGraphicsPage();
   GuiMLTextCtrl* info = page->getInfoBox()->getTextCtrl();
   const struct
   {
      GuiControl* control;
      std::string text;
   } table[] = {
       {page->getFullScreenBox(), screenTest::phrase("options_fullscreen_info")},
       {page->getPresetList(), "Switch between different predefined settings"},
       {page->getWeatherBox(), screenTest::phrase("options_weather_info")},
   };
   for (const auto& row : table)
   {
      moveMouseTo(row.control, Point2I(3, 3));
      EXPECT_EQ(row.text, textOf(info));
      EXPECT_EQ(row.control, page->getShownInfoControl());
   }
   moveMouseTo(page, Point2I(500, 150));
   EXPECT_EQ("", textOf(info));
   EXPECT_EQ(nullptr, page->getShownInfoControl());
}
} // namespace

namespace
{
// A new resolution with a changed vertical synchronisation: the resolution
// is confirmed first, then everything is saved and the restart box follows.
TEST_F(OptionsTest, NewResolutionAndVsyncAskInTurn)
{
   ASSERT_NE(nullptr, open());
   GuiOptionsDlg* dlg = dialog();
   dlg->getGraphicsPage()->resolutionChosen(6);
   dlg->getSettings().verticalSync = !dlg->getSettings().verticalSync;
   dlg->save();
   EXPECT_EQ(nullptr, dlg->getRestartBox());
   GuiMessageBox* keep = dlg->getKeepResolutionBox();
   ASSERT_NE(nullptr, keep);
   EXPECT_FALSE(std::filesystem::exists(UserFile));
   keep->answerYes();
   ASSERT_EQ(dlg, dialog());
   ASSERT_NE(nullptr, dlg->getRestartBox());
   EXPECT_EQ(0, checkSavedFile("video/resolution='1024 768 32'"));
   EXPECT_EQ(1024, dlg->getSnapshot().videoMode.width);
}

// The table's stripes fill their rows with their profiles' colours, though
// the profiles are not opaque.
TEST_F(OptionsTest, StripesFillTheirRows)
{
   ASSERT_NE(nullptr, open());
   const auto& rows = dialog()->getControlsPage()->getRows();
   ASSERT_GE(rows.size(), 2u);
   for (size_t i = 0; i < 2; ++i)
   {
      window->device->clearLog();
      rows[i]->onRender(Point2I(40, 45 + 17 * S32(i)), RectI(0, 0, 800, 600));
      ASSERT_FALSE(window->fillColours().empty());
      EXPECT_EQ(i == 0 ? "70 62 90 255" : "40 34 56 255", window->fillColours().front());
   }
}
} // namespace

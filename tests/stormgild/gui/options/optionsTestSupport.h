// What the options screen's tests share: a data root with the shipped
// phrases and preference defaults (the settings manager reset to them,
// saving into the root), the window of the screens at a chosen size on the
// recording device (whose mode list is fixed), the shipped script that
// opens the screen, and the screen it opened.
#pragma once

#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "../../screenTestSupport.h"

#include "audio/audioSource.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gui/options/guiAudioOptions.h"
#include "stormgild/gui/options/guiControlsOptions.h"
#include "stormgild/gui/options/guiGraphicsOptions.h"
#include "stormgild/gui/options/guiOptionsDlg.h"
#include "stormgild/utility/settingsManager.h"

#include <cstdlib>
#include <memory>

namespace optionsTest
{
using namespace Thaumarchs;
using screenTest::ScreenDataRoot;
using screenTest::ScreenWindow;

inline const char* const UserFile = "vexa/system/preferences.xml";
inline const char* const DefaultsFile = "vexa/system/defaults/preferences_default.xml";

// The shipped GUI_Options_Dialog, taken from the front end's script.
inline std::string shippedOpenFunction()
{
   const std::vector<U8> bytes =
       readFileBytes(ScreenDataRoot::Shipped + "client/ui/mainMenu/frontEnd.cs");
   const std::string text(bytes.begin(), bytes.end());
   const size_t at = text.find("function GUI_Options_Dialog()");
   const size_t end = text.find("\n}", at);
   return at == std::string::npos || end == std::string::npos ? "" : text.substr(at, end + 2 - at);
}

// Runs the python check of the saved file: each "path=value" must be found.
inline int checkSavedFile(const std::string& pairs)
{
   const std::string command = "python3 " THAUM_FIXTURES
                               "/../stormgild/gui/options/checkPreferences.py " +
                               std::string(UserFile) + " " + pairs;
   return std::system(command.c_str());
}

class OptionsTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void openRoot(const Point2I& size = Point2I(800, 600))
   {
      data = std::make_unique<ScreenDataRoot>();
      ScreenDataRoot::copy(ScreenDataRoot::Shipped + "system/defaults/preferences_default.xml",
                           DefaultsFile);
      ResourceManager->addWrittenFile(DefaultsFile);
      std::shared_ptr<SettingsManager> settings = SettingsManager::getInstance();
      settings->load(DefaultsFile);
      settings->setDefaultsPath(DefaultsFile);
      settings->setUserPath(UserFile);
      window = std::make_unique<ScreenWindow>(size);
      Con::evaluate("new GuiControlProfile(gui_profile_small_ml_text_lightbg) { fillColor = \"70 62 90 255\"; };"
                    "new GuiControlProfile(gui_profile_small_ml_text_darkbg) { fillColor = \"40 34 56 255\"; };");
      const std::string open = shippedOpenFunction();
      ASSERT_FALSE(open.empty());
      Con::evaluate(open.c_str());
   }
   void SetUp() override { openRoot(); }
   void TearDown() override
   {
      if (SimObject* frame = Sim::findObject("GUI_Options"))
         frame->deleteObject();
      for (const char* name : {"gui_profile_small_ml_text_lightbg", "gui_profile_small_ml_text_darkbg",
                               "GUI_Lobby", "GUI_Mainmenu"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      Con::evaluate("function GUI_Options_Dialog() {}");
      std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
      sounds->stopAll();
      sounds->clear();
      std::shared_ptr<SettingsManager> settings = SettingsManager::getInstance();
      settings->setUserPath("");
      settings->setDefaultsPath("");
      window.reset();
      data.reset();
   }

   // Opens the screen as the other screens' options buttons do.
   GuiFrameOptions* open()
   {
      Con::evaluate("GUI_Options_Dialog();");
      return dynamic_cast<GuiFrameOptions*>(Sim::findObject("GUI_Options"));
   }
   static GuiOptionsDlg* dialog()
   {
      return dynamic_cast<GuiOptionsDlg*>(Sim::findObject("GUI_OptionsDlg"));
   }
   // A plain control under a screen's name, so that code looking for the
   // screen finds it.
   static void pretendScreen(const char* name)
   {
      auto* screen = new GuiControl;
      ASSERT_TRUE(screen->registerObject(name));
   }
   // The sound profiles the options play, through the sound manager.
   static void loadSounds()
   {
      ScreenDataRoot::put("vexa/data/soundfiles.xml",
                          "<files><data path=\"sfx\"/>"
                          "<descriptionfiles><file path=\"descriptions.xml\"/></descriptionfiles>"
                          "<definitionfiles><file path=\"sounds.xml\"/></definitionfiles></files>");
      ScreenDataRoot::put("sfx/descriptions.xml",
                          "<descriptions><description name=\"music\"><audiotype value=\"music\"/>"
                          "</description><description name=\"effect\"><audiotype value=\"effect\"/>"
                          "</description></descriptions>");
      std::string profiles = "<definitions>";
      for (const char* music : {"theme_music", "lobby_music", "combat_music"})
         profiles += std::string("<profile name=\"") + music + "\" file=\"m.ogg\" description=\"music\"/>";
      for (const char* sample : {"options_sfx", "options_voice"})
         profiles += std::string("<profile name=\"") + sample + "\" file=\"s.wav\" description=\"effect\"/>";
      ScreenDataRoot::put("sfx/sounds.xml", profiles + "</definitions>");
      const char* paths[] = {"vexa", "sfx"};
      ResourceManager->setModPaths(2, paths);
      ASSERT_TRUE(SoundManager::getInstance()->load("vexa/data/soundfiles.xml"));
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
};
} // namespace optionsTest

// The start-up's localisation and settings steps on a small data root laid
// out in a temporary directory, which the test makes the working directory.
#include "stormgild/demoGame.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include "console/console.h"

#include "../fileTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using Thaumarchs::DemoGame;
using Thaumarchs::LanguageParser;
using Thaumarchs::SettingsManager;

namespace
{
// Each test lays out locale and preference files under a fresh root, runs the start-up steps of
// DemoGame on them with relative paths, and reads the outcome from the language parser and the
// settings manager. Both managers are process-wide instances, so each step has to replace what an
// earlier one loaded. Localisation runs before the settings, because the loaded language decides
// which language defaults are layered over the general ones. The working directory is shared by
// the whole process and is put back after each test.
class StartupTest : public ::testing::Test
{
protected:
   // The current directory is remembered before anything else. The change to the root comes last,
   // once the folders and phrase files that the relative paths lead to are in place.
   void SetUp() override
   {
      ASSERT_NE(nullptr, ::getcwd(mOldDirectory, sizeof(mOldDirectory)));
      std::filesystem::create_directories(root / "vexa/system/locale");
      std::filesystem::create_directories(root / "vexa/system/defaults");
      writeFileText(root / "vexa/system/locale/language", "en\n");
      phrases("en", "Hello");
      phrases("de", "Hallo");
      ASSERT_EQ(0, ::chdir(root.path().c_str()));
   }
   // Runs before the fixture's members are destroyed, so the process has left the temporary folder
   // by the time root goes.
   void TearDown() override { ASSERT_EQ(0, ::chdir(mOldDirectory)); }

   // Writes a phrase file with the single id "hello", so its text alone tells which language was
   // loaded. The arguments go into the XML unescaped and must hold no markup characters.
   void phrases(const std::string& lang, const std::string& hello)
   {
      writeFileText(root / ("vexa/system/locale/locale_" + lang + ".xml"),
                    "<phrases lang=\"" + lang + "\"><phrase id=\"hello\" text=\"" + hello +
                       "\"/></phrases>");
   }
   // The name is relative to vexa/system and may include the "defaults/" folder, which SetUp has
   // made.
   void preferences(const std::string& name, const std::string& inner)
   {
      writeFileText(root / ("vexa/system/" + name), "<settings>" + inner + "</settings>");
   }

   TempDir root;

private:
   char mOldDirectory[4096];
};
} // namespace

TEST_F(StartupTest, LanguageFromTheCommandLineOrTheLanguageFileOrEnglish)
{
   // The argument outranks the language file, which says "en" at this point.
   DemoGame::loadLocalisation("de");
   EXPECT_EQ("de", LanguageParser::getInstance()->getLanguage());
   EXPECT_EQ("Hallo", LanguageParser::getInstance()->findPhrase("hello"));

   // With an empty argument the language file decides. "Hello" also shows that the German phrase
   // of the same id was replaced in the shared parser.
   DemoGame::loadLocalisation("");
   EXPECT_EQ("Hello", LanguageParser::getInstance()->findPhrase("hello"));

   writeFileText(root / "vexa/system/locale/language", ""); // locale_.xml: falls back
   DemoGame::loadLocalisation("");
   EXPECT_EQ("en", LanguageParser::getInstance()->getLanguage());
   EXPECT_EQ("Hello", LanguageParser::getInstance()->findPhrase("hello"));
}

TEST_F(StartupTest, PreferenceFilesLoadInOrderWithTheOverrides)
{
   // The three files overlap on purpose: each setting checked below has a different winner. The
   // player's name starts empty, so the one read back at the end can only come from the console
   // variable.
   preferences("defaults/preferences_default.xml",
               "<video><resolution>800 600</resolution></video>"
               "<chat><lang>en</lang></chat>"
               "<matchserver><ip>10.0.0.1</ip></matchserver>"
               "<lightmanager><lxusedrlhighdynamicrange>0</lxusedrlhighdynamicrange></lightmanager>"
               "<player><name></name></player>");
   preferences("defaults/preferences_de.xml",
               "<chat><lang>de</lang></chat><matchserver><ip>10.0.0.2</ip></matchserver>");
   preferences("preferences.xml", "<video><resolution>1280 720</resolution></video>"
                                  "<matchserver><ip>192.168.1.1</ip></matchserver>"
                                  "<lightmanager><lxusedrlhighdynamicrange>1"
                                  "</lxusedrlhighdynamicrange></lightmanager>");
   // loadSettings takes no language, so preferences_de.xml is chosen through the localisation
   // loaded here.
   DemoGame::loadLocalisation("de");
   DemoGame::loadSettings();

   auto settings = SettingsManager::getInstance();
   EXPECT_EQ("1280 720", settings->get("video::resolution"));   // the player's file
   EXPECT_EQ("de", settings->get("chat::lang"));                 // the language's defaults
   EXPECT_EQ("10.0.0.2", settings->get("matchserver::ip"));      // kept by the network override
   // The player's file says 1, yet the default 0 holds.
   EXPECT_EQ("0", settings->get("lightmanager::lxusedrlhighdynamicrange"));
   EXPECT_STREQ("10.0.0.2", Con::getVariable("$pref::matchserver::ip"));
   EXPECT_EQ("vexa/system/preferences.xml", settings->getUserPath());
   EXPECT_EQ("vexa/system/defaults/preferences_default.xml", settings->getDefaultsPath());

   // The change is made only in the console variable, so saving has to collect it from there.
   Con::setVariable("$pref::player::name", "Ayla");
   DemoGame::saveSettings();
   // A separate manager starts without the values of the shared one, so what it returns was really
   // written to the file.
   SettingsManager reread;
   reread.load("vexa/system/preferences.xml");
   EXPECT_EQ("Ayla", reread.get("player::name"));
   EXPECT_EQ("1280 720", reread.get("video::resolution"));
   EXPECT_EQ("10.0.0.2", reread.get("matchserver::ip"));
}

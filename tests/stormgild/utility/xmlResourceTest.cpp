// The game's XML files come through the resource manager, so a mod's zip
// archive may hold them; the player's preference file is written to disk and
// read from there afterwards.
#include "stormgild/ambience/soundManager.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include "../../core/resTestSupport.h"

#include <tinyxml.h>

using Thaumarchs::LanguageParser;
using Thaumarchs::SettingsManager;

namespace
{
// Builds a mod archive with the game's XML files and makes it the only place they can be read
// from.
class XmlResourceTest : public DataRoot
{
protected:
   void SetUp() override
   {
      // Comes first because the steps below work in the root folder of the base class.
      DataRoot::SetUp();
      TiXmlBase::SetCondenseWhiteSpace(false);
      put("stage/system/locale/locale_de.xml",
          "<phrases lang=\"de\"><phrase id=\"hello\" text=\"Hallo\"/></phrases>");
      put("stage/system/defaults/preferences_default.xml",
          "<settings><video><resolution>800 600</resolution></video></settings>");
      put("stage/system/preferences.xml",
          "<settings><video><resolution>1024 768</resolution></video></settings>");
      put("stage/data/soundfiles.xml", "<files><data path=\"vexa/data\"/><definitionfiles>"
                                       "<file path=\"ui.xml\"/></definitionfiles></files>");
      put("stage/data/ui.xml", "<definitions><data path=\"vexa/data\"/>"
                               "<profile name=\"click\" file=\"click.wav\"/>"
                               "</definitions>");
      // Packed from inside "stage", so the entries begin with "system" and "data" and not with the
      // staging folder's name.
      ASSERT_TRUE(zip("-r ../vexa.zip system data", "stage"));
      // With the loose files gone, a successful read must have come from the archive.
      std::filesystem::remove_all(mRoot / "stage");
      const char* modPaths[] = {"vexa"};
      // Set after the archive has been written. From here on "vexa/..." names lead into vexa.zip.
      ResourceManager->setModPaths(1, modPaths);
   }
};
} // namespace

TEST_F(XmlResourceTest, PhrasesSettingsAndSoundsAreReadFromAModsArchive)
{
   LanguageParser phrases;
   ASSERT_TRUE(phrases.loadFile("vexa/system/locale/locale_de.xml"));
   EXPECT_EQ("de", phrases.getLanguage());
   EXPECT_EQ("Hallo", phrases.findPhrase("hello"));

   SettingsManager settings;
   settings.load("vexa/system/defaults/preferences_default.xml");
   EXPECT_EQ("800 600", settings.get("video::resolution"));
   ASSERT_TRUE(settings.loadSettings("vexa/system/preferences.xml"));
   EXPECT_EQ("1024 768", settings.get("video::resolution"));

   Thaumarchs::SoundManager sounds;
   // Follows a chain inside the archive: the list's data path leads to "vexa/data/ui.xml", whose
   // own data path is then put before "click.wav". The sound itself is not in the archive, so
   // loading does not depend on it.
   ASSERT_TRUE(sounds.load("vexa/data/soundfiles.xml"));
   ASSERT_NE(nullptr, sounds.findProfile("click"));
   EXPECT_EQ("vexa/data/click.wav", sounds.findProfile("click")->file);
   EXPECT_FALSE(sounds.load("vexa/data/missing.xml"));
}

TEST_F(XmlResourceTest, ThePreferenceFileIsWrittenToDiskAndReadFromThereAfterwards)
{
   std::filesystem::create_directories(mRoot / "vexa/system"); // the player's folder
   SettingsManager settings;
   // The template for saving lies in the archive too, so saving has to read it from there while
   // writing to disk.
   settings.setDefaultsPath("vexa/system/defaults/preferences_default.xml");
   settings.load("vexa/system/defaults/preferences_default.xml");
   ASSERT_TRUE(settings.loadSettings("vexa/system/preferences.xml"));
   // The third value for this key, after 800 600 from the defaults and 1024 768 from the player's
   // file. It occurs nowhere in the archive.
   settings.set("video::resolution", "1920 1080");
   ASSERT_TRUE(settings.save("vexa/system/preferences.xml"));
   // Read by its real path, past the resource manager, to prove that the file is on disk.
   std::vector<U8> bytes = readFileBytes(mRoot / "vexa/system/preferences.xml");
   EXPECT_NE(std::string::npos,
             std::string(bytes.begin(), bytes.end()).find("<resolution>1920 1080</resolution>"));

   // A new manager has no values left over from the first. The archive still holds 1024 768 under
   // the same name, so the answer below shows that the file on disk goes first.
   SettingsManager again;
   ASSERT_TRUE(again.loadSettings("vexa/system/preferences.xml"));
   EXPECT_EQ("1920 1080", again.get("video::resolution"));
}

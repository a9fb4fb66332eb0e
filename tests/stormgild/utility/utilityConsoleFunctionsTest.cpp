// The script functions of the namespaces "Setting" and "LanguageParser",
// called by name as the interpreter calls Setting::get(key): the entry of the
// namespace, with argv[0] the function name and no object.
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include "../../consoleTestSupport.h"
#include "../../fileTestSupport.h"

#include "console/consoleInternal.h"

#include <string>
#include <vector>

namespace
{
// The functions under test work on the manager shared by the whole process, so the fixture notes
// its user path and puts it back. The table is not restored: a test must load the settings it
// reads.
class UtilityFunctions : public ConsoleSuite
{
protected:
   void SetUp() override { mOldUserPath = settings()->getUserPath(); }
   void TearDown() override { settings()->setUserPath(mOldUserPath); }

   static std::shared_ptr<Thaumarchs::SettingsManager> settings()
   {
      return Thaumarchs::SettingsManager::getInstance();
   }

   TempDir dir;
   std::string mOldUserPath;
};

// Calls nsName::argv[0]; a missing function is a failure of its own.
std::string callIn(const char* nsName, const std::vector<const char*>& argv)
{
   // Names are interned first, because the string table gives equal names the same pointer and the
   // comparison below is by pointer. That comparison also rejects an entry that was found in a
   // different namespace.
   NamespaceEntry* entry = Con::lookupNamespace(nsName)->lookup(StringTable::insert(argv[0]));
   if (!entry || entry->mNamespace->mName != StringTable::insert(nsName))
   {
      ADD_FAILURE() << nsName << "::" << argv[0] << " is not registered";
      return "";
   }
   // The call needs an array it may write to, which the constant argument list cannot give. The
   // count passed on includes the function name.
   std::vector<const char*> copy = argv;
   return entry->execute(S32(copy.size()), copy.data(), nullptr);
}

// Fixes the namespace, so that this can be handed to expectCountRefused as a plain caller.
std::string setting(const std::vector<const char*>& argv)
{
   return callIn("Setting", argv);
}
std::string phrase(const std::vector<const char*>& argv)
{
   return callIn("LanguageParser", argv);
}
} // namespace

TEST_F(UtilityFunctions, SettingFunctionsWorkOnTheProcessWideManager)
{
   std::string user = dir / "preferences.xml";
   writeFileText(user, "<settings><video><resolution>800 600</resolution></video>"
                       "<word>yes</word><loud>TRUE</loud><quiet>FALSE</quiet></settings>");
   // The script function takes no path, so the manager must know the file before the reload.
   settings()->setUserPath(user);
   EXPECT_EQ("", setting({"reload"}));

   EXPECT_EQ("800 600", setting({"get", "video::resolution"}));
   EXPECT_EQ("", setting({"get", "video::missing"}));
   setting({"set", "video::resolution", "1024 768"});
   EXPECT_EQ("1024 768", setting({"get", "video::resolution"}));
   EXPECT_STREQ("1024 768", Con::getVariable("$pref::video::resolution"));
   setting({"set", "video::missing", "1"});
   EXPECT_EQ("", setting({"get", "video::missing"})) << "set never adds a key";

   // The console's rule, not the manager's: "yes" is false, any-case "true" true.
   struct
   {
      // The manager's own getBool would call both "yes" and "FALSE" true; here both give "0". A
      // missing key gives "0" as well.
      const char* key;
      const char* result;
   } bools[] = {{"word", "0"}, {"loud", "1"}, {"quiet", "0"}, {"missing", "0"}};
   for (const auto& b : bools)
      EXPECT_EQ(b.result, setting({"getBoolVar", b.key})) << b.key;

   // Apart from the function name, get and getBoolVar take one argument, set takes two and reload
   // none. Each call here has too few or too many.
   const std::vector<std::vector<const char*>> refused = {
       {"get"},        {"get", "a", "b"}, {"set", "a"}, {"set", "a", "b", "c"},
       {"getBoolVar"}, {"reload", "now"},
   };
   for (const auto& call : refused)
      expectCountRefused("Setting", call, setting);
}

TEST_F(UtilityFunctions, LanguageParserFunctionsWorkOnTheProcessWideParser)
{
   std::string path = dir / "locale_en.xml";
   writeFileText(path, "<?xml version=\"1.0\"?>\r\n<phrases lang=\"en\">\r\n"
                       "<phrase id=\"won\" text=\"${0} won ${1} of ${7}\"/>\r\n</phrases>\r\n");
   EXPECT_EQ("1", phrase({"load", path.c_str()}));
   EXPECT_EQ("en", phrase({"getLanguage"}));
   // Placeholders count from 0, so ${7} is the eighth value, "h". Values that the phrase does not
   // mention are ignored.
   EXPECT_EQ("Ayla won 3 of h",
             phrase({"getPhrase", "won", "Ayla", "3", "c", "d", "e", "f", "g", "h"}));
   // Without values the placeholders stay in the text.
   EXPECT_EQ("${0} won ${1} of ${7}", phrase({"getPhrase", "won"}));
   // An unknown id comes back with "!" in front instead of as an empty string.
   EXPECT_EQ("!lost", phrase({"getPhrase", "lost"}));
   std::string missing = dir / "missing.xml";
   EXPECT_EQ("0", phrase({"load", missing.c_str()}));

   // Eight values are the most getPhrase takes after the id; the long call has nine.
   const std::vector<std::vector<const char*>> refused = {
       {"load"},
       {"load", "a", "b"},
       {"getPhrase"},
       {"getPhrase", "id", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
       {"getLanguage", "x"},
   };
   for (const auto& call : refused)
      expectCountRefused("LanguageParser", call, phrase);
}

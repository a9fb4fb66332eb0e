// The script functions of the namespaces "Setting" (the settings manager) and
// "LanguageParser" (the phrase table), called from scripts as Setting::get(key)
// and so on. A namespace call passes no object: argv[0] is the function name,
// the script arguments follow, and the registered counts include the name.
// Usage texts are empty. Text results are copied into the console's return
// buffer, valid until the script copies them.
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"
#include "stormgild/utility/settingsManager.h"

#include "console/consoleObject.h"

#include <string>
#include <vector>

namespace
{
using namespace Thaumarchs;

// --- Setting ---------------------------------------------------------------------------

const char* settingGet(SimObject*, S32, const char** argv)
{
   return returnText(Setting::get(argv[1]));
}

void settingSet(SimObject*, S32, const char** argv)
{
   Setting::set(argv[1], argv[2]);
}

bool settingGetBoolVar(SimObject*, S32, const char** argv)
{
   return Setting::getBoolVar(argv[1]);
}

void settingReload(SimObject*, S32, const char**)
{
   Setting::reload();
}

// --- LanguageParser -------------------------------------------------------------------------

bool phraseLoad(SimObject*, S32, const char** argv)
{
   return PhraseScript::load(argv[1]);
}

// (id, up to 8 texts for the placeholders "${0}" .. "${7}").
const char* phraseGetPhrase(SimObject*, S32 argc, const char** argv)
{
   return returnText(
       PhraseScript::getPhrase(argv[1], std::vector<std::string>(argv + 2, argv + argc)));
}

const char* phraseGetLanguage(SimObject*, S32, const char**)
{
   return returnText(PhraseScript::getLanguage());
}

// namespace, function, callback, usage, minimum and maximum count
ConsoleRegistration gSettingGet("Setting", "get", settingGet, "", 2, 2);
ConsoleRegistration gSettingSet("Setting", "set", settingSet, "", 3, 3);
ConsoleRegistration gSettingGetBoolVar("Setting", "getBoolVar", settingGetBoolVar, "", 2, 2);
ConsoleRegistration gSettingReload("Setting", "reload", settingReload, "", 1, 1);
ConsoleRegistration gPhraseLoad("LanguageParser", "load", phraseLoad, "", 2, 2);
ConsoleRegistration gPhraseGetPhrase("LanguageParser", "getPhrase", phraseGetPhrase, "", 2, 10);
ConsoleRegistration gPhraseGetLanguage("LanguageParser", "getLanguage", phraseGetLanguage, "", 1,
                                       1);
} // namespace

#include "stormgild/utility/languageParser.h"

#include <fstream>

namespace Thaumarchs
{
std::shared_ptr<LanguageParser> LanguageParser::getInstance()
{
   static std::shared_ptr<LanguageParser> instance(new LanguageParser);
   return instance;
}

bool LanguageParser::load(const std::string& languageFile, const std::string& localeBase,
                          const std::string& language)
{
   std::string code = language;
   if (code.empty())
   {
      std::ifstream file(languageFile);
      if (!(file >> code))
         return false;
   }
   if (!loadFile(localeBase + "_" + code + ".xml"))
      return false;
   mLanguage = code;
   return true;
}

bool LanguageParser::loadFile(const std::string& path)
{
   // The phrases themselves are read with the phrase file format; until then
   // a phrase file loads when it can be read.
   std::ifstream file(path);
   if (!file)
      return false;
   std::string::size_type underscore = path.rfind('_');
   std::string::size_type dot = path.rfind('.');
   if (underscore != std::string::npos && dot != std::string::npos && dot > underscore)
      mLanguage = path.substr(underscore + 1, dot - underscore - 1);
   return true;
}
} // namespace Thaumarchs

// LanguageParser: the phrase table of the current language. Every screen takes
// its texts from it by key. A singleton, created on first use.
#pragma once

#include <memory>
#include <string>

namespace Thaumarchs
{
class LanguageParser
{
public:
   static std::shared_ptr<LanguageParser> getInstance();

   // Loads the phrase file localeBase + "_" + language + ".xml". An empty
   // language is read as the first word of languageFile.
   bool load(const std::string& languageFile, const std::string& localeBase,
             const std::string& language);
   // Clears the table and loads the phrase file at path.
   bool loadFile(const std::string& path);

   // The language code of the loaded phrase file ("en", "de").
   const std::string& getLanguage() const { return mLanguage; }

private:
   std::string mLanguage;
};
} // namespace Thaumarchs

/*
 * Loads phrase tables from XML and turns phrase ids into finished texts. loadLanguage settles the
 * language code and builds the path, and loadFile parses that file into a new table and swaps it
 * in. findPhrase searches whichever table was current when it was called, and LocalizedText fills
 * the placeholders of the phrase it finds. The mutex is held only to copy or replace members, so
 * parsing and searching do not block other threads.
 */
#include "stormgild/utility/languageParser.h"

#include "console/console.h"
#include "stormgild/utility/fileLogging.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cctype>
#include <sstream>

namespace Thaumarchs
{
namespace
{
bool isLanguageCode(const std::string& code)
{
   // The code becomes part of a file path, so dots and slashes must not pass. The cast to U8 is
   // needed because isalnum is undefined for negative char values.
   for (char c : code)
      if (!std::isalnum(U8(c)) && c != '-' && c != '_')
         return false;
   return true;
}

// The first word of the language file: up to the first white space.
bool readLanguageCode(const std::string& path, std::string& code)
{
   std::string text;
   if (!readTextFile(path, text))
      return false;
   std::istringstream words(text);
   code.clear();
   words >> code;
   return true;
}

// The "text" attribute when present (even empty), else the first child's
// value when it is a text node, else "".
std::string phraseText(const TiXmlElement& phrase)
{
   if (const char* text = phrase.Attribute("text"))
      return text;
   const TiXmlNode* first = phrase.FirstChild();
   return first && first->ToText() ? first->ValueStr() : std::string();
}
} // namespace

std::shared_ptr<LanguageParser> LanguageParser::getInstance()
{
   static std::shared_ptr<LanguageParser> instance = std::make_shared<LanguageParser>();
   return instance;
}

// Starting with an empty table instead of null lets findPhrase use the pointer before the first
// load.
LanguageParser::LanguageParser() : mTable(std::make_shared<Table>()) {}

bool LanguageParser::loadLanguage(const std::string& languageFile, const std::string& prefix,
                                  const std::string& language)
{
   std::string code = language;
   if (code.empty() && !readLanguageCode(languageFile, code))
      return false;
   if (!isLanguageCode(code))
   {
      Con::errorf("LanguageParser: \"%s\" is not a language code", code.c_str());
      return false;
   }
   return loadFile(prefix + "_" + code + ".xml");
}

bool LanguageParser::loadFile(const std::string& path)
{
   {
      std::lock_guard<std::mutex> hold(mLock);
      // Swapping in an empty table first means that each failing return below leaves no phrases of
      // the previous language. A successful load therefore raises mTableChanges by two, a failed
      // one by one.
      mTable = std::make_shared<Table>();
      mTableChanges++;
   }
   // Phrase texts keep their white space; every later XML file is read so too.
   TiXmlBase::SetCondenseWhiteSpace(false);
   // The white space setting is global in TinyXML and acts during parsing, so it has to be set
   // before this call.
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(path);
   const TiXmlElement* root = document ? document->FirstChildElement("phrases") : nullptr;
   if (!root)
      return false;
   if (const char* language = root->Attribute("lang"))
   {
      std::lock_guard<std::mutex> hold(mLock);
      mLanguage = language;
   }
   // Filled without the lock, since no other thread can reach this table until it is stored in
   // mTable. After that it is only read.
   auto table = std::make_shared<Table>();
   for (auto* phrase = root->FirstChildElement("phrase"); phrase;
        phrase = phrase->NextSiblingElement("phrase"))
   {
      const char* id = phrase->Attribute("id");
      if (!id)
         return false;
      std::string text = phraseText(*phrase);
      if (Con::getBoolVariable("$Localization::Debug", false))
         text = "[L]" + text;
      // emplace ignores an id that is already present, which is how the first phrase wins.
      table->emplace(id, std::move(text));
   }
   std::lock_guard<std::mutex> hold(mLock);
   mTable = std::move(table);
   mTableChanges++;
   return true;
}

std::string LanguageParser::findPhrase(const std::string& id) const
{
   std::shared_ptr<const Table> table;
   {
      std::lock_guard<std::mutex> hold(mLock);
      // The copied pointer keeps this table alive while a load replaces mTable, so the search
      // below needs no lock.
      table = mTable;
   }
   auto found = table->find(id);
   if (found != table->end())
      return found->second;
   traceErrorf(TraceCategory::Localization, "[LOCALIZATION] Localized string %s not found",
               id.c_str());
   return "!" + id;
}

std::string LanguageParser::getLanguage() const
{
   std::lock_guard<std::mutex> hold(mLock);
   return mLanguage;
}

U32 LanguageParser::getTableChanges() const
{
   std::lock_guard<std::mutex> hold(mLock);
   return mTableChanges;
}

// --- LocalizedText -----------------------------------------------------------------

LocalizedText::LocalizedText(const std::shared_ptr<LanguageParser>& parser, const std::string& id)
   : text(parser ? parser->findPhrase(id) : std::string("!no_language_parser"))
{
}

void LocalizedText::addIntArg(S32 value)
{
   addArg(std::to_string(value));
}

void LocalizedText::addFloatArg(F32 value)
{
   std::ostringstream out;
   out << value;
   std::string written = out.str();
   // The stream writes at least two exponent digits; the phrases expect three.
   size_t exponent = written.find_first_of("eE");
   // "1.23457e+06" has its "e" at index 7, so the digits start at 9, after the sign; two are there
   // and one "0" is inserted, giving "1.23457e+006". Texts without an exponent are left alone.
   if (exponent != std::string::npos && exponent + 1 < written.size())
   {
      size_t digits = exponent + 2;
      while (written.size() - digits < 3)
         written.insert(digits, "0");
   }
   addArg(written);
}

void LocalizedText::addCharArg(U8 value)
{
   // The value is a character code, not a number to print: 65 adds "A".
   addArg(std::string(1, char(value)));
}

std::string LocalizedText::format()
{
   for (size_t i = 0; i < arguments.size(); ++i)
   {
      // The closing brace is part of the key, so "${1}" does not match inside "${10}". With the
      // single argument "5", "${0} of ${0}" becomes "5 of ${0}".
      std::string key = "${" + std::to_string(i) + "}";
      size_t at = text.find(key);
      if (at != std::string::npos)
         text.replace(at, key.size(), arguments[i]);
   }
   return text;
}

// --- script functions ------------------------------------------------------------------

namespace PhraseScript
{
bool load(const std::string& path)
{
   return LanguageParser::getInstance()->loadFile(path);
}

std::string getPhrase(const std::string& id, const std::vector<std::string>& arguments)
{
   LocalizedText text(LanguageParser::getInstance(), id);
   // Arguments past the eighth are ignored, so "${8}" and higher stay in the text.
   for (size_t i = 0; i < arguments.size() && i < 8; ++i)
      text.addArg(arguments[i]);
   return text.format();
}

std::string getLanguage()
{
   return LanguageParser::getInstance()->getLanguage();
}
} // namespace PhraseScript
} // namespace Thaumarchs

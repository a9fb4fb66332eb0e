// LanguageParser: the phrase table of the current language, from which every
// text shown to the player is looked up by phrase id (lower-case words joined
// by underscores, compared byte for byte). One process-wide instance
// (getInstance), loaded at start-up before the preference files.
//
// Phrase file (vexa/system/locale/locale_<language>.xml):
//   <phrases lang="en">
//     <phrase id="network_loginfailed" text="Login failed"/>     attribute text
//     <phrase id="ability_name">Text kept as written</phrase>    else content
//   </phrases>
// The first phrase of an id wins; a phrase without id fails the whole file.
//
// Threads: the main thread loads; any thread may look up while it does. A
// load builds a new table and swaps it in whole, so a reader sees either the
// old table or the new one, never a half-filled one.
#pragma once

#include "platform/types.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Thaumarchs
{
class LanguageParser
{
public:
   static std::shared_ptr<LanguageParser> getInstance();

   LanguageParser();

   // Loads prefix + "_" + language + ".xml". An empty language is taken as
   // the first word of languageFile (false when it cannot be read). A code
   // other than letters, digits, '-' and '_' is refused.
   bool loadLanguage(const std::string& languageFile, const std::string& prefix,
                     const std::string& language);
   // Empties the table, then reads the phrase file at path. False (table
   // empty) when it cannot be read, is not well-formed, has no "phrases"
   // element or holds a "phrase" without "id". A file without "lang" keeps
   // the previous language.
   bool loadFile(const std::string& path);

   // The phrase text; for an unknown id, "!" + id, after a localisation trace
   // "[LOCALIZATION] Localized string %s not found".
   std::string findPhrase(const std::string& id) const;
   std::string getLanguage() const;
   // Counts the times the table was replaced (each load empties it first): a
   // text kept from findPhrase is current while this stays the same.
   U32 getTableChanges() const;

private:
   using Table = std::unordered_map<std::string, std::string>;

   mutable std::mutex mLock; // guards the three members below
   std::shared_ptr<const Table> mTable;
   std::string mLanguage;
   U32 mTableChanges = 0;
};

// One shown text: a phrase whose "${0}", "${1}", ... placeholders are filled
// by the arguments in that order.
struct LocalizedText
{
   // The phrase of id on parser, or "!no_language_parser" without a parser.
   LocalizedText(const std::shared_ptr<LanguageParser>& parser, const std::string& id);

   void addArg(const std::string& argument) { arguments.push_back(argument); }
   // Decimal, "-" when negative.
   void addIntArg(S32 value);
   // As a standard stream writes a float: 6 significant digits, no trailing
   // zeros, exponent form with three digits ("1.23457e+006") when the
   // exponent is below -4 or at least 6.
   void addFloatArg(F32 value);
   // A one-character text with that character code.
   void addCharArg(U8 value);

   // For i = 0, 1, ...: the first "${i}" in the text becomes argument i;
   // later copies of the key, and keys without an argument, stay. The text
   // keeps the filled form; the result is a copy.
   std::string format();

   std::vector<std::string> arguments;
   std::string text;
};

// The script functions of the namespace "LanguageParser", on the
// process-wide parser, for the console registration to wrap.
namespace PhraseScript
{
bool load(const std::string& path);
// The phrase of id with up to 8 arguments filled in.
std::string getPhrase(const std::string& id, const std::vector<std::string>& arguments);
std::string getLanguage();
} // namespace PhraseScript
} // namespace Thaumarchs

// Language string tables: numbered strings per language, looked up by id in
// the current language with a fall-back to the default language.
//
// A LangFile is one language: a name and the strings of a language file,
// loaded when the language becomes default or current and unloaded again when
// it stops being both. A LangTable (a script object) owns its LangFiles. One
// table may be the core table; GUI controls find the table of their mod through
// the global variable "$I18N::<mod>" that holds its id.
//
// Language file format: strings up to the end of the file, each
//    | length L (U8) | L bytes of text |
// so a text holds at most 255 bytes; string id n is the (n+1)-th string.
//
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/vector.h"

#include <memory>
#include <string>

class Stream;

class LangFile
{
public:
   // A language without a file (strings added in memory) or, with
   // setLangFile, one that loads from a file.
   explicit LangFile(const char* langName = nullptr);
   virtual ~LangFile() = default;
   LangFile(const LangFile&) = delete;
   LangFile& operator=(const LangFile&) = delete;

   void setLangName(const char* langName);
   void setLangFile(const char* filePath);
   // The name or path; the empty text when none was given.
   const char* getLangName() const { return mLangName.c_str(); }
   const char* getLangFile() const { return mFilePath.c_str(); }

   // Replaces the strings by those read whole from the stream; a string cut
   // off by the end of the stream is left out with a warning. Always true.
   bool load(Stream& stream);
   // Loads from a file known to the resource manager; false when it cannot
   // be opened.
   bool load(const char* filePath);

   // Appends a copy; returns its id.
   U32 addString(const char* text);
   // The text of that id, or null for an id out of range.
   const char* getString(S32 id) const;
   U32 getNumStrings() const { return mStrings.size(); }

   // True when strings are present or could be loaded from the file path.
   bool activateLanguage();
   // Frees the strings, but only when the file path can load them again.
   void deactivateLanguage();
   void freeTable() { mStrings.clear(); }

private:
   Vector<std::string> mStrings; // the string id is the index
   std::string mLangName;
   std::string mFilePath; // empty for a language without a file
};

class LangTable : public SimObject
{
public:
   typedef SimObject Parent;

   LangTable() = default;
   DECLARE_CONOBJECT(LangTable);

   // Takes ownership and answers the new index. The first language that
   // activates becomes the default and the current language.
   S32 addLanguage(LangFile* langFile, const char* langName = nullptr);
   // A language loaded from filePath when it is activated; -1 when the
   // resource manager does not know the path.
   S32 addLanguage(const char* filePath, const char* langName = nullptr);

   // Each ignores an index out of range or a language that does not activate.
   // A language that stops being both default and current is unloaded.
   void setDefaultLanguage(S32 index);
   void setCurrentLanguage(S32 index);
   S32 getDefaultLanguage() const { return mDefaultLang; }
   S32 getCurrentLanguage() const { return mCurrentLang; }

   // The string in the current language, else in the default language, else null.
   const char* getString(S32 id) const;
   // The language at index, or null.
   const LangFile* getLanguage(S32 index) const;
   U32 getNumLang() const { return mLangTable.size(); }

   // The table whose id the variable "$I18N::<mod>" holds, with every run of
   // characters other than letters and digits in the mod name folded to one
   // '_'; null when it names no LangTable.
   static LangTable* getModLangTable(const char* modName);
   // The core table (null when none or deleted).
   static LangTable* getCoreLangTable();
   static void setCoreLangTable(LangTable* table);

private:
   bool isValidIndex(S32 index) const { return index >= 0 && U32(index) < mLangTable.size(); }
   bool releaseIfUnused(S32 index);

   Vector<std::unique_ptr<LangFile>> mLangTable;
   S32 mDefaultLang = -1; // -1 when none
   S32 mCurrentLang = -1;
};

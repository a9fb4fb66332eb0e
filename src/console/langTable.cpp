/*
 * Keeps the texts of a program by language and hands them out by numeric id, to C++ callers and to
 * scripts. A language's strings are loaded when it becomes the default or the current one; those
 * that came from a file are unloaded once it holds neither role. A lookup asks the current
 * language first and then the default. Tables themselves are found by object id, through a script
 * variable named after a mod or through the stored core id, so a caller must expect null.
 */
#include "console/langTable.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stream.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(LangTable);

namespace
{
// Script file names expand into a buffer of this size.
constexpr U32 ExpandedNameSize = 1024;
// The variable name "I18N::<mod>" is cut to fit this many bytes with its 0.
constexpr size_t ModVariableSize = 256;

// The id of the core table, looked up at each use so that a deleted table
// leaves no dangling pointer; 0 when none was set.
U32 gCoreLangTableId = 0;

bool isAsciiAlnum(char c)
{
   // Explicit ranges give the same answer in every locale, and bytes outside ASCII count as other
   // characters.
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A script argument as an index; texts that are no number give 0, numbers
// out of range give values no table accepts.
S32 scriptIndex(const char* text)
{
   long value = std::strtol(text, nullptr, 10);
   // Checked before the cast: where long has 64 bits, 4294967296 would otherwise narrow to 0,
   // which can be a real index.
   return value < -1 || value > S32_MAX ? -1 : S32(value);
}
} // namespace

// --- LangFile ----------------------------------------------------------------------------------

LangFile::LangFile(const char* langName)
{
   setLangName(langName);
}

void LangFile::setLangName(const char* langName)
{
   mLangName = langName ? langName : "";
}

void LangFile::setLangFile(const char* filePath)
{
   mFilePath = filePath ? filePath : "";
}

bool LangFile::load(Stream& stream)
{
   // Ids are positions in mStrings, so strings of an earlier load must go before new ones are
   // appended.
   freeTable();
   // A length byte is at most 255, so any string fits; no terminator is needed because the length
   // is passed on.
   char text[256];
   U8 length;
   // Each string is one length byte and then its characters: 2, 'O', 'K' gives "OK".
   while (stream.read(&length))
   {
      if (!stream.readBytes(length, text))
      {
         Con::warnf("LangFile::load - the last string of '%s' is cut off and left out",
                    mFilePath.empty() ? mLangName.c_str() : mFilePath.c_str());
         break;
      }
      mStrings.push_back(std::string(text, length));
   }
   // True even after a cut-off string: those read before it keep their ids.
   return true;
}

bool LangFile::load(const char* filePath)
{
   // Without a manager or a stream the strings already held stay untouched.
   Stream* stream = ResourceManager ? ResourceManager->openStreamByPath(filePath) : nullptr;
   if (!stream)
      return false;
   load(*stream);
   ResourceManager->closeStream(stream);
   return true;
}

U32 LangFile::addString(const char* text)
{
   // A null text still takes an id, as an empty string.
   mStrings.push_back(text ? text : "");
   return mStrings.size() - 1;
}

const char* LangFile::getString(S32 id) const
{
   // The sign is tested before the cast. Null means there is no such id, which
   // LangTable::getString tells apart from an empty text.
   return id >= 0 && U32(id) < mStrings.size() ? mStrings[U32(id)].c_str() : nullptr;
}

bool LangFile::activateLanguage()
{
   if (!mStrings.empty())
      return true;
   // With neither strings nor a path the language cannot be activated, so it gets no role.
   return !mFilePath.empty() && load(mFilePath.c_str());
}

void LangFile::deactivateLanguage()
{
   // Strings without a file behind them could not be read again, so they are kept.
   if (!mFilePath.empty() && !mStrings.empty())
      freeTable();
}

// --- LangTable ---------------------------------------------------------------------------------

S32 LangTable::addLanguage(LangFile* langFile, const char* langName)
{
   if (langName)
      langFile->setLangName(langName);
   // The table owns langFile from here on.
   mLangTable.push_back(std::unique_ptr<LangFile>(langFile));
   S32 index = S32(mLangTable.size() - 1);
   // The first language takes both roles. If its activation fails the role stays at -1, and the
   // next language added is tried.
   if (mDefaultLang == -1)
      setDefaultLanguage(index);
   if (mCurrentLang == -1)
      setCurrentLanguage(index);
   return index;
}

S32 LangTable::addLanguage(const char* filePath, const char* langName)
{
   if (!ResourceManager || !ResourceManager->lookup(filePath))
      return -1;
   LangFile* langFile = new LangFile;
   langFile->setLangFile(filePath);
   return addLanguage(langFile, langName);
}

// A language that is neither default nor current any more is unloaded; true
// when index named such a language. The language just made default or
// current is never released, even when it held that role already.
bool LangTable::releaseIfUnused(S32 index)
{
   if (!isValidIndex(index) || index == mDefaultLang || index == mCurrentLang)
      return false;
   mLangTable[U32(index)]->deactivateLanguage();
   return true;
}

void LangTable::setDefaultLanguage(S32 index)
{
   // Activation comes first, so a failed load leaves the old default in place.
   if (!isValidIndex(index) || !mLangTable[U32(index)]->activateLanguage())
      return;
   S32 previous = mDefaultLang;
   // The role moves before the release, which compares against both roles: going from default 0 to
   // 2 unloads 0 unless 0 is also current.
   mDefaultLang = index;
   releaseIfUnused(previous);
}

void LangTable::setCurrentLanguage(S32 index)
{
   if (!isValidIndex(index) || !mLangTable[U32(index)]->activateLanguage())
      return;
   const LangFile* language = mLangTable[U32(index)].get();
   Con::printf("Language %s [%s] activated.", language->getLangName(), language->getLangFile());
   S32 previous = mCurrentLang;
   mCurrentLang = index;
   if (releaseIfUnused(previous))
   {
      language = mLangTable[U32(previous)].get();
      Con::printf("Language %s [%s] deactivated.", language->getLangName(),
                  language->getLangFile());
   }
}

const char* LangTable::getString(S32 id) const
{
   // The fallback works per string: if the current language has 10 strings and the default 12, id
   // 11 comes from the default.
   if (isValidIndex(mCurrentLang))
      if (const char* text = mLangTable[U32(mCurrentLang)]->getString(id))
         return text;
   if (mDefaultLang != mCurrentLang && isValidIndex(mDefaultLang))
      return mLangTable[U32(mDefaultLang)]->getString(id);
   return nullptr;
}

const LangFile* LangTable::getLanguage(S32 index) const
{
   return isValidIndex(index) ? mLangTable[U32(index)].get() : nullptr;
}

LangTable* LangTable::getModLangTable(const char* modName)
{
   std::string name = "I18N::";
   bool inRun = false; // within a run of other characters, already folded
   // Stops at 255 characters, the prefix included. A run of other characters becomes one
   // underscore: "my--mod" gives "I18N::my_mod".
   for (const char* c = modName ? modName : ""; *c && name.size() < ModVariableSize - 1; ++c)
   {
      if (isAsciiAlnum(*c))
         name += *c;
      else if (!inRun)
         name += '_';
      inRun = !isAsciiAlnum(*c);
   }
   S32 id = Con::getIntVariable(name.c_str(), 0);
   // The cast gives null when the id belongs to another kind of object.
   return id > 0 ? dynamic_cast<LangTable*>(Sim::findObject(U32(id))) : nullptr;
}

LangTable* LangTable::getCoreLangTable()
{
   return gCoreLangTableId ? dynamic_cast<LangTable*>(Sim::findObject(gCoreLangTableId)) : nullptr;
}

void LangTable::setCoreLangTable(LangTable* table)
{
   gCoreLangTableId = table ? table->getId() : 0;
}

// --- script methods and functions --------------------------------------------------------------

ConsoleMethod(LangTable, addLanguage, S32, 3, 4, "")
{
   char path[ExpandedNameSize];
   if (!Con::expandScriptFilename(path, sizeof(path), argv[2]))
      return -1;
   return object->addLanguage(path, argc == 4 ? argv[3] : nullptr);
}

ConsoleMethod(LangTable, getString, const char*, 3, 3, "")
{
   const char* text = object->getString(scriptIndex(argv[2]));
   if (!text)
      return "";
   size_t length = std::strlen(text);
   // Copied with its zero, so the script's result does not depend on the language staying loaded.
   char* result = Con::getReturnBuffer(U32(length + 1));
   std::memcpy(result, text, length + 1);
   return result;
}

ConsoleMethod(LangTable, setDefaultLanguage, void, 3, 3, "")
{
   object->setDefaultLanguage(scriptIndex(argv[2]));
}

ConsoleMethod(LangTable, setCurrentLanguage, void, 3, 3, "")
{
   object->setCurrentLanguage(scriptIndex(argv[2]));
}

ConsoleMethod(LangTable, getCurrentLanguage, S32, 2, 2, "")
{
   return object->getCurrentLanguage();
}

ConsoleMethod(LangTable, getLangName, const char*, 3, 3, "")
{
   const LangFile* language = object->getLanguage(scriptIndex(argv[2]));
   return language ? language->getLangName() : "";
}

ConsoleMethod(LangTable, getNumLang, S32, 2, 2, "")
{
   return S32(object->getNumLang());
}

ConsoleFunction(getCoreLangTable, S32, 1, 1, "")
{
   LangTable* table = LangTable::getCoreLangTable();
   return table ? S32(table->getId()) : 0;
}

ConsoleFunction(setCoreLangTable, void, 2, 2, "")
{
   LangTable* table;
   // A failed lookup leaves the previous core table set.
   if (Sim::findObject(argv[1], table))
      LangTable::setCoreLangTable(table);
   else
      Con::errorf("setCoreLangTable - Unable to find LanTable '%s'", argv[1]);
}

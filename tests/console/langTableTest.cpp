// Language string tables: language files read from bytes written by hand,
// activation and unloading as languages become and stop being default or
// current, the fall-back to the default language, and the script methods and
// functions through the console.
#include "console/langTable.h"

#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "console/sim.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
// A language file: per string one length byte, then its bytes.
std::string langBytes(std::initializer_list<std::string> strings)
{
   // One byte holds each length, so a string here may have at most 255 bytes. {"ja", "nein"}
   // becomes 02 j a 04 n e i n, eight bytes in all.
   std::string bytes;
   for (const std::string& text : strings)
      bytes += char(U8(text.size())) + text;
   return bytes;
}

class LangTableTest : public DataRoot
{
protected:
   void SetUp() override
   {
      // The base fixture is set up before the files are put in place and torn down after the table
      // is gone.
      DataRoot::SetUp();
      put("vexa/lang/en.lang", langBytes({"yes", "no", "cancel"}));
      put("vexa/lang/de.lang", langBytes({"ja", "nein"}));
      put("vexa/lang/fr.lang", langBytes({"oui"}));
      scan();
      mTable = new LangTable;
      ASSERT_TRUE(mTable->registerObject());
   }
   void TearDown() override
   {
      // The core table test deletes the table itself and sets mTable to null, so it must not be
      // deleted a second time here.
      if (mTable)
         mTable->deleteObject();
      DataRoot::TearDown();
   }

   // Sets the mod paths again. A test that puts further files calls this once more before it loads
   // them.
   void scan()
   {
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
   }

   // The count passed on includes the method name but not the object: call("getLangName", "0")
   // passes 2. b may only be given together with a.
   std::string call(const char* method, const char* a = nullptr, const char* b = nullptr)
   {
      if (b)
         return Con::executefObject(mTable, 3, method, a, b);
      return a ? Con::executefObject(mTable, 2, method, a) : Con::executefObject(mTable, 1, method);
   }

   // Adds en, de and fr in that order (en becomes default and current).
   void addThree()
   {
      // The returned index is the position in order of adding, as decimal text. A failed ASSERT
      // ends only this helper, not the test that called it.
      ASSERT_EQ("0", call("addLanguage", "vexa/lang/en.lang", "en"));
      ASSERT_EQ("1", call("addLanguage", "vexa/lang/de.lang", "de"));
      ASSERT_EQ("2", call("addLanguage", "vexa/lang/fr.lang", "fr"));
   }

   // Number of strings the language holds in memory; 0 stands for an unloaded one. The index must
   // belong to an added language, as the result of getLanguage is used unchecked.
   U32 loaded(S32 index) { return mTable->getLanguage(index)->getNumStrings(); }

   LangTable* mTable = nullptr;
};
} // namespace

TEST_F(LangTableTest, TheFirstLanguageBecomesDefaultAndCurrent)
{
   ConsoleCapture capture;
   // The path differs in case from the file that SetUp put there. It is found all the same, and
   // the message keeps the spelling given here.
   EXPECT_EQ("0", call("addLanguage", "VEXA/Lang/EN.lang", "English"));
   EXPECT_EQ(std::vector<std::string>{"Language English [VEXA/Lang/EN.lang] activated."},
             capture.at(Con::Normal));
   EXPECT_EQ("0", call("getCurrentLanguage"));
   EXPECT_EQ(0, mTable->getDefaultLanguage());
   EXPECT_EQ("1", call("getNumLang"));
   EXPECT_EQ("English", call("getLangName", "0"));
   EXPECT_EQ("", call("getLangName", "1"));
   EXPECT_EQ("no", call("getString", "1"));
   EXPECT_EQ(std::to_string(mTable->getId()), call("getId")); // a SimObject's method
}

TEST_F(LangTableTest, ReadsLanguageFilesStringByString)
{
   // Two strings, the second empty, then an empty third that ends the file exactly.
   put("vexa/lang/raw.lang", std::string("\x02hi\x00\x00", 5));
   // The count of 6 keeps 02 h i 05 h e: the second string announces five bytes and only two
   // follow. The counts are passed explicitly in both files because a zero byte would otherwise
   // end the C string early.
   put("vexa/lang/cut.lang", std::string("\x02hi\x05hel", 6)); // the second string is cut off
   scan();

   LangFile raw;
   ASSERT_TRUE(raw.load("vexa/lang/raw.lang"));
   EXPECT_EQ(3u, raw.getNumStrings());
   EXPECT_STREQ("hi", raw.getString(0));
   // An empty string inside the range is "", which differs from the null given for an index past
   // the end or below zero.
   EXPECT_STREQ("", raw.getString(2));
   EXPECT_EQ(nullptr, raw.getString(3));
   EXPECT_EQ(nullptr, raw.getString(-1));

   ConsoleCapture capture;
   LangFile cut;
   // A file that is cut off still counts as loaded: the whole strings before the cut stay, with
   // one warning. Only the missing file below makes load fail.
   ASSERT_TRUE(cut.load("vexa/lang/cut.lang"));
   EXPECT_EQ(1u, cut.getNumStrings());
   EXPECT_EQ(1u, capture.warnings().size());
   EXPECT_FALSE(cut.load("vexa/lang/none.lang"));
}

TEST_F(LangTableTest, FallsBackToTheDefaultLanguage)
{
   addThree();
   ConsoleCapture capture;
   call("setCurrentLanguage", "1");
   EXPECT_EQ(std::vector<std::string>{"Language de [vexa/lang/de.lang] activated."},
             capture.at(Con::Normal)); // en stays loaded as the default
   EXPECT_EQ("ja", call("getString", "0"));
   EXPECT_EQ("cancel", call("getString", "2")); // de has no string 2
   // Neither de, with two strings, nor en, with three, has index 3.
   EXPECT_EQ("", call("getString", "3"));
   EXPECT_EQ("", call("getString", "-1"));
}

TEST_F(LangTableTest, LanguagesAreLoadedOnlyWhileDefaultOrCurrent)
{
   addThree();
   EXPECT_EQ(3u, loaded(0));
   EXPECT_EQ(0u, loaded(1));
   EXPECT_EQ(0u, loaded(2));

   call("setCurrentLanguage", "1");
   // Starts after the change to de, so that only the change from de to fr is recorded. The new
   // language is activated before the old one is dropped.
   ConsoleCapture capture;
   call("setCurrentLanguage", "2");
   EXPECT_EQ((std::vector<std::string>{"Language fr [vexa/lang/fr.lang] activated.",
                                       "Language de [vexa/lang/de.lang] deactivated."}),
             capture.at(Con::Normal));
   EXPECT_EQ(0u, loaded(1));

   call("setDefaultLanguage", "1"); // en, neither default nor current now, is unloaded
   EXPECT_EQ(0u, loaded(0));
   EXPECT_EQ(2u, loaded(1));
   // The current language fr holds only string 0, so index 1 comes from the new default de.
   EXPECT_EQ("nein", call("getString", "1"));

   call("setDefaultLanguage", "2"); // de is dropped; fr is both
   EXPECT_EQ(0u, loaded(1));
   // Default and current are now both fr, which leaves nothing to fall back to for index 1.
   EXPECT_EQ("", call("getString", "1"));
}

TEST_F(LangTableTest, ANewDefaultKeepsTheOldOneLoadedWhileItIsCurrent)
{
   addThree();
   call("setDefaultLanguage", "1");
   EXPECT_EQ(3u, loaded(0)); // still current
   EXPECT_EQ(2u, loaded(1));
   call("setCurrentLanguage", "1"); // now en is neither
   EXPECT_EQ(0u, loaded(0));
}

TEST_F(LangTableTest, SettingTheSameLanguageAgainUnloadsNothing)
{
   addThree();
   call("setCurrentLanguage", "1");
   ConsoleCapture capture;
   // Old and new are the same language here, so dropping the old one after the change would free
   // the strings in use.
   call("setCurrentLanguage", "1");
   call("setDefaultLanguage", "0");
   EXPECT_EQ(2u, loaded(1));
   EXPECT_EQ(3u, loaded(0));
   // Choosing de again reports it as activated once more, while setting en as default again
   // reports nothing.
   EXPECT_EQ(std::vector<std::string>{"Language de [vexa/lang/de.lang] activated."},
             capture.at(Con::Normal));
   call("setCurrentLanguage", "0"); // the default: de goes, en stays
   EXPECT_EQ(0u, loaded(1));
   EXPECT_EQ("cancel", call("getString", "2"));
}

TEST_F(LangTableTest, BadIndexesAndUnloadableLanguagesChangeNothing)
{
   // Through the console a missing file is refused and takes no index.
   EXPECT_EQ("-1", call("addLanguage", "vexa/lang/none.lang"));
   EXPECT_EQ("0", call("getNumLang"));

   LangFile* ghost = new LangFile("ghost");
   ghost->setLangFile("vexa/lang/gone.lang");
   // A LangFile object handed over directly does get an index even though its file is missing, but
   // it becomes neither default nor current.
   EXPECT_EQ(0, mTable->addLanguage(ghost));
   EXPECT_EQ(-1, mTable->getCurrentLanguage());
   EXPECT_EQ(-1, mTable->getDefaultLanguage());
   EXPECT_EQ(nullptr, mTable->getString(0));

   EXPECT_EQ("1", call("addLanguage", "vexa/lang/de.lang"));
   // The first language that can be loaded becomes the default, here index 1, not simply the first
   // one added.
   EXPECT_EQ(1, mTable->getDefaultLanguage());
   // In turn: the ghost that cannot be loaded, one past the last index, a negative index, and a
   // number too large for 32 bits.
   for (const char* index : {"0", "2", "-1", "99999999999"})
   {
      call("setCurrentLanguage", index);
      call("setDefaultLanguage", index);
   }
   EXPECT_EQ("1", call("getCurrentLanguage"));
   EXPECT_EQ(1, mTable->getDefaultLanguage());
}

TEST_F(LangTableTest, LanguagesWithoutAFileKeepTheirStrings)
{
   LangFile* memory = new LangFile;
   EXPECT_EQ(0u, memory->addString("one"));
   EXPECT_EQ(1u, memory->addString("two"));
   mTable->addLanguage(memory, "mem");
   call("addLanguage", "vexa/lang/de.lang", "de");
   // Once de is both default and current, mem at index 0 is neither, the state in which a language
   // with a file would be unloaded.
   call("setDefaultLanguage", "1");
   call("setCurrentLanguage", "1");
   EXPECT_EQ(2u, loaded(0)); // nothing to reload it from, so it is not freed
   EXPECT_STREQ("mem", memory->getLangName());
}

TEST_F(LangTableTest, ModTablesAreFoundThroughTheFoldedModName)
{
   Con::setIntVariable("$I18N::my_mod_1", S32(mTable->getId()));
   // Each run of other characters folds into a single underscore: "my mod-1" and "my -- mod!1"
   // both give my_mod_1, and the variable $I18N::my_mod_1 holds the table's id.
   EXPECT_EQ(mTable, LangTable::getModLangTable("my mod-1"));
   EXPECT_EQ(mTable, LangTable::getModLangTable("my -- mod!1"));
   EXPECT_EQ(nullptr, LangTable::getModLangTable("my mod 2"));

   Con::setIntVariable("$I18N::_lead", S32(mTable->getId()));
   // A run at the start folds in the same way: "..lead" gives _lead.
   EXPECT_EQ(mTable, LangTable::getModLangTable("..lead"));

   SimObject plain;
   ASSERT_TRUE(plain.registerObject());
   Con::setIntVariable("$I18N::plain", S32(plain.getId()));
   // The id leads to a registered object, but not to a LangTable, so the answer is null.
   EXPECT_EQ(nullptr, LangTable::getModLangTable("plain"));
   // plain lives on the stack, so it is unregistered before it goes out of scope rather than
   // deleted through deleteObject.
   plain.unregisterObject();

   EXPECT_EQ(nullptr, LangTable::getModLangTable(std::string(2000, 'x').c_str()));
}

TEST_F(LangTableTest, TheCoreTableIsSetByNameAndForgottenWhenDeleted)
{
   // The core table is shared static state, so it is cleared first to give the test a known start.
   LangTable::setCoreLangTable(nullptr);
   EXPECT_STREQ("0", Con::executef(1, "getCoreLangTable"));
   mTable->assignName("CoreStrings");
   Con::executef(2, "setCoreLangTable", "CoreStrings");
   EXPECT_EQ(std::to_string(mTable->getId()), Con::executef(1, "getCoreLangTable"));

   SimObject plain;
   ASSERT_TRUE(plain.registerObject("PlainObject"));
   ConsoleCapture capture;
   Con::executef(2, "setCoreLangTable", "PlainObject");
   EXPECT_EQ(std::vector<std::string>{"setCoreLangTable - Unable to find LanTable 'PlainObject'"},
             capture.errors());
   // The failed call leaves the earlier core table in place.
   EXPECT_EQ(mTable, LangTable::getCoreLangTable());
   plain.unregisterObject();

   mTable->deleteObject();
   // Keeps TearDown from deleting the table again.
   mTable = nullptr;
   EXPECT_STREQ("0", Con::executef(1, "getCoreLangTable"));
   EXPECT_EQ(nullptr, LangTable::getCoreLangTable());
}

// Variables: names, the hash table's growth, cached numbers, bound variables,
// frames, export and deletion by pattern.
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Interns text, since the dictionary's add and lookup take table entries rather than plain
// strings. Interning has a lasting effect: a test that checks that a miss leaves the string table
// alone must not pass its name through here first.
StringTableEntry name(const char* text)
{
   return StringTable::insert(text);
}

// Runs the test in a fresh directory, so that relative file names land there.
class InTempDir : public testing::Test
{
protected:
   void SetUp() override
   {
      // The old directory has to be read before the change, as TearDown returns to it. TearDown
      // runs before the fixture's members are destroyed, so the process has already left the
      // temporary directory when mDir goes.
      mSaved = std::filesystem::current_path();
      std::filesystem::current_path(mDir.path());
   }
   void TearDown() override { std::filesystem::current_path(mSaved); }
   std::string fileText(const char* file) const
   {
      // Reads raw bytes, so that the CR LF line ends an export writes stay visible to the
      // comparisons.
      std::vector<U8> bytes = readFileBytes(mDir / file);
      return std::string(bytes.begin(), bytes.end());
   }
   TempDir mDir;
   std::filesystem::path mSaved;
   ResourceManagerScope mResources;
};
} // namespace

// --- entries and the table -------------------------------------------------------------------

TEST(VariableDictionary, NamesIgnoreCaseAndLocalsAreFramed)
{
   Con::setVariable("$TestCase::Value", "one");
   EXPECT_STREQ("one", Con::getVariable("$testcase::VALUE"));

   Con::EvalState& state = Con::evalState();
   // Each pushed frame has its own locals. The lookup of %x right after the second push finds
   // nothing, though the outer frame holds a variable of that name, and popping the inner frame
   // brings the outer value back untouched.
   state.pushFrame(name("outer"), nullptr);
   state.addVariable(name("%x"))->setStringValue("outer");
   state.pushFrame(name("inner"), nullptr);
   EXPECT_EQ(nullptr, state.findVariable(name("%x")));
   state.addVariable(name("%x"))->setStringValue("inner");
   state.popFrame();
   EXPECT_STREQ("outer", state.findVariable(name("%x"))->getStringValue());
   state.popFrame();
   // With both frames popped there is nowhere to put a local, so addVariable returns null. Code
   // that adds a local must be ready for that outside a function.
   EXPECT_EQ(nullptr, state.addVariable(name("%x"))) << "no locals at top level";
}

TEST(VariableDictionary, TableGrowsPastTwiceItsBuckets)
{
   VariableDictionary dictionary;
   char text[32];
   // Thirty entries in 15 buckets are exactly twice the bucket count, which is still allowed. The
   // 31st, $grow30, passes the limit and the table goes to 59 buckets.
   for (S32 i = 0; i < 30; ++i)
   {
      std::snprintf(text, sizeof(text), "$grow%d", i);
      dictionary.add(name(text));
   }
   EXPECT_EQ(15, dictionary.getBucketCount());
   dictionary.add(name("$grow30"));
   EXPECT_EQ(59, dictionary.getBucketCount());
   EXPECT_EQ(31, dictionary.getCount());
   // Growth moves entries to other buckets, so all 31 names are looked up again; one left in its
   // old bucket would be missed here.
   for (S32 i = 0; i <= 30; ++i)
   {
      std::snprintf(text, sizeof(text), "$grow%d", i);
      EXPECT_NE(nullptr, dictionary.lookup(name(text))) << text;
   }
   // reset drops the variables and also gives the table its first size of 15 buckets back.
   dictionary.reset();
   EXPECT_EQ(15, dictionary.getBucketCount());
   EXPECT_EQ(nullptr, dictionary.lookup(name("$grow3")));
}

// A name built at run time (an array element's) is looked up by its text:
// found whatever its case, not interned when no variable has it, interned
// once a variable is made for it.
TEST(VariableDictionary, NamesBuiltAtRunTimeAreFoundByTheirText)
{
   VariableDictionary dictionary;
   VariableEntry* made = dictionary.add(name("$Built::Elem12"));
   for (const char* text : {"$Built::Elem12", "$built::elem12", "$BUILT::ELEM12"})
      EXPECT_EQ(made, dictionary.lookupText(text, U32(std::strlen(text)))) << text;
   // The text has 15 characters. With the full length it names element 123, which does not exist;
   // with length 14 it ends after "12" and names the variable made above. The text passed in
   // therefore need not end where the name does.
   const std::string longer = "$built::elem123";
   EXPECT_EQ(nullptr, dictionary.lookupText(longer.c_str(), U32(longer.size())));
   EXPECT_EQ(made, dictionary.lookupText(longer.c_str(), U32(longer.size() - 1)))
       << "only the first length bytes name it";

   // The literal is written out instead of going through name(), which would intern it and make
   // the next check fail.
   EXPECT_EQ(nullptr, dictionary.lookupText("$neverNamedBuiltQ", 17));
   EXPECT_EQ(nullptr, StringTable::lookup("$neverNamedBuiltQ")) << "a miss interns nothing";
   VariableEntry* added = dictionary.addText("$NewBuilt7", 10);
   ASSERT_NE(nullptr, added);
   EXPECT_EQ(added, dictionary.lookup(name("$newbuilt7")));
   // Adding a name that exists, in whatever case, gives back the existing entry. The count is
   // therefore 2: $Built::Elem12 and $NewBuilt7.
   EXPECT_EQ(added, dictionary.addText("$NEWBUILT7", 10));
   EXPECT_EQ(2, dictionary.getCount());
}

// Elements remembered by array and index stay true to the variables: a
// removed variable is not found through them, and a name reached from two
// arrays (e12: e[12] and e1[2]) is one variable.
TEST(VariableDictionary, RememberedElementsGoWithTheVariables)
{
   VariableDictionary dictionary;
   StringTableEntry array = name("$RemElem");
   VariableEntry* twelve = dictionary.addText("$RemElem12", 10);
   // Remembering is a separate step from adding: the variable is stored under its full name, and
   // this call only ties it to the pair of array name and index.
   dictionary.rememberElement(array, 12, twelve);
   EXPECT_EQ(twelve, dictionary.element(array, 12));
   EXPECT_EQ(nullptr, dictionary.element(array, 11));
   // $RemElem1 with index 2 spells the same name, $RemElem12, but nothing was remembered for that
   // array. A null here means "not remembered", not "no such variable", so a caller still has to
   // look the name up.
   EXPECT_EQ(nullptr, dictionary.element(name("$RemElem1"), 2)) << "each array remembers its own";

   // Far past what is remembered, or negative: not held (looked up by name).
   dictionary.rememberElement(array, 1000000, twelve);
   dictionary.rememberElement(array, -1, twelve);
   EXPECT_EQ(nullptr, dictionary.element(array, 1000000));
   EXPECT_EQ(nullptr, dictionary.element(array, -1));

   // The remembered element points at the entry being removed. Were it kept, element() would hand
   // out a pointer to a variable that is gone; reset has to clear such pointers for the same
   // reason.
   dictionary.remove(twelve);
   EXPECT_EQ(nullptr, dictionary.element(array, 12)) << "a removed variable is forgotten";
   dictionary.rememberElement(array, 3, dictionary.addText("$RemElem3", 9));
   dictionary.reset();
   EXPECT_EQ(nullptr, dictionary.element(array, 3));
}

TEST(VariableDictionary, NumbersAreCachedBesideTheText)
{
   VariableDictionary dictionary;
   VariableEntry* entry = dictionary.add(name("$n"));
   // The number is taken from the front of the text, so "12abc" counts as 12, while the text
   // itself stays as it was set.
   entry->setStringValue("12abc");
   EXPECT_EQ(12u, entry->getIntValue());
   EXPECT_FLOAT_EQ(12.0f, entry->getFloatValue());

   // A text of 300 characters, "12" and 298 zeros, reads as 0 in both number forms although it
   // starts with digits. The text is still returned whole.
   std::string longText = "12" + std::string(298, '0');
   entry->setStringValue(longText.c_str());
   EXPECT_EQ(0u, entry->getIntValue());
   EXPECT_EQ(0.0f, entry->getFloatValue());
   EXPECT_EQ(longText, entry->getStringValue());

   // Setting a number replaces the text as well: it reads back as "-2.75". The integer form drops
   // the fraction, giving -2, which is compared as its U32 bit pattern because getIntValue returns
   // an unsigned value.
   entry->setFloatValue(-2.75f);
   EXPECT_EQ(U32(-2), entry->getIntValue()) << "truncated toward zero";
   EXPECT_STREQ("-2.75", entry->getStringValue());
   entry->setIntValue(7);
   EXPECT_STREQ("7", entry->getStringValue());
   EXPECT_FLOAT_EQ(7.0f, entry->getFloatValue());
}

TEST(VariableDictionary, BoundVariablesGoThroughTheirType)
{
   // The console keeps the address of this variable and the binding is not undone here, so it is
   // static: a plain local would leave the console pointing at dead stack memory after the test.
   static S32 bound = 5;
   // Bound without the leading $, the variable is then reached by its name with the $.
   Con::addVariable("TestBound::count", &bound);
   EXPECT_STREQ("5", Con::getVariable("$TestBound::count"));
   // Text goes through the S32 type, and "abc" holds no number, so 0 is stored. In the same way
   // 9.6 is stored as 9 below, cut off rather than rounded.
   Con::setVariable("$TestBound::count", "abc");
   EXPECT_EQ(0, bound);
   VariableEntry* entry = Con::evalState().globalVars.lookup(name("$TestBound::count"));
   entry->setFloatValue(9.6f);
   EXPECT_EQ(9, bound);
   // The C++ side changes the value without telling the console. The entry must read the bound
   // memory on each access; a cached number would still give 9.
   bound = 41;
   EXPECT_EQ(41u, entry->getIntValue());
}

TEST(VariableDictionary, UndefinedVariablesWarnWhenAsked)
{
   ConsoleCapture capture;
   EXPECT_STREQ("", Con::getVariable("$TestUndefined::a"));
   EXPECT_TRUE(capture.warnings().empty());
   // The flag is a global that later tests share, so it is on for one read only and switched off
   // before the checks, where a failing ASSERT could leave the test early.
   Con::setBoolVariable("$Con::warnUndefinedVariables", true);
   Con::getVariable("$TestUndefined::a");
   Con::setBoolVariable("$Con::warnUndefinedVariables", false);
   ASSERT_EQ(1u, capture.warnings().size());
   EXPECT_EQ(" *** Accessed undefined variable '$TestUndefined::a'", capture.warnings()[0]);
}

// --- export and deletion --------------------------------------------------------------------

namespace
{
void setExportVariables()
{
   // The variables are added out of order and with one prefix in another case, so that sorting and
   // matching are both put to work. By plain character codes $PrefTest::C would come first;
   // ignoring case it comes after b.
   VariableDictionary& globals = Con::evalState().globalVars;
   // Quotes and a newline in the value make the export escape them, so that the line written can
   // be run as script again. The numbers below are exported without quotes.
   globals.add(name("$prefTest::b"))->setStringValue("x \"q\"\n");
   globals.add(name("$prefTest::a"))->setIntValue(1);
   globals.add(name("$PrefTest::C"))->setFloatValue(0.5f);
   globals.add(name("$other::a"))->setIntValue(2);
}
} // namespace

using VariableExport = InTempDir;

TEST_F(VariableExport, FileLinesAreSortedAndEndInCrLf)
{
   setExportVariables();
   // The first argument of executef counts the strings that follow, the function's name included:
   // three here, four when the append argument is given.
   Con::executef(3, "export", "$prefTest::*", "game/prefs.cs");
   EXPECT_EQ("$prefTest::a = 1;\r\n"
             "$prefTest::b = \"x \\\"q\\\"\\n\";\r\n"
             "$PrefTest::C = 0.5;\r\n",
             fileText("game/prefs.cs"));
   // The last argument "1" appends: the new line follows the three already in the file, and
   // sorting covers only the variables of this one export.
   Con::executef(4, "export", "$other::*", "game/prefs.cs", "1");
   EXPECT_EQ("$prefTest::a = 1;\r\n"
             "$prefTest::b = \"x \\\"q\\\"\\n\";\r\n"
             "$PrefTest::C = 0.5;\r\n"
             "$other::a = 2;\r\n",
             fileText("game/prefs.cs"));
}

TEST_F(VariableExport, WithoutFileLinesArePrinted)
{
   setExportVariables();
   ConsoleCapture capture;
   // The ? stands for one character and so matches a, b and C. Printed lines carry no CR LF, and
   // each variable is a line of its own.
   Con::executef(2, "export", "$prefTest::?");
   ASSERT_EQ(3u, capture.all().size());
   EXPECT_EQ("$prefTest::a = 1;", capture.all()[0].second);
   EXPECT_EQ("$prefTest::b = \"x \\\"q\\\"\\n\";", capture.all()[1].second);
   EXPECT_EQ("$PrefTest::C = 0.5;", capture.all()[2].second);
}

TEST_F(VariableExport, TheJoinPasswordIsNeverSavedOrPrinted)
{
   // PasswordHint is there to show that the whole name is compared: a check on the beginning of
   // the name would drop it too.
   Con::evaluate("$Pref::Server::Password = \"hunter2\";"
                 "$Pref::Server::Name = \"Keep\";"
                 "$Pref::Server::PasswordHint = \"kept too\";"
                 "export(\"$Pref::Server::*\", \"game/prefs.cs\");");
   std::string saved = fileText("game/prefs.cs");
   EXPECT_EQ("$Pref::Server::Name = \"Keep\";\r\n"
             "$Pref::Server::PasswordHint = \"kept too\";\r\n",
             saved);
   // Any spelling of the name, and the printed form, leave it out too.
   Con::evaluate("$pref::server::PASSWORD = \"hunter3\";"
                 "export(\"$pref::server::*\", \"game/prefs.cs\", true);");
   EXPECT_EQ(saved + saved, fileText("game/prefs.cs"));
   ConsoleCapture capture;
   Con::evaluate("export(\"$Pref::Server::*\");");
   ASSERT_EQ(2u, capture.all().size());
   for (const auto& line : capture.all())
      EXPECT_EQ(std::string::npos, line.second.find("hunter")) << line.second;
   // Only the export leaves the variable out; scripts still read its current value. The deletion
   // that follows clears the shared globals for other tests.
   EXPECT_STREQ("hunter3", Con::getVariable("$Pref::Server::Password"));
   Con::evaluate("deleteVariables(\"$Pref::Server::*\");");
}

TEST_F(VariableExport, PathsOutsideTheWorkingDirectoryAreRefused)
{
   setExportVariables();
   // This absolute path lies inside the working directory and is refused all the same: the form of
   // the path decides, not where it leads. The other two cases are a step upwards and a backslash.
   std::string outside = mDir / "abs.cs";
   for (const std::string& path : {outside, std::string("../up.cs"), std::string("a\\b.cs")})
   {
      ConsoleCapture capture;
      Con::executef(3, "export", "$prefTest::*", path.c_str());
      ASSERT_EQ(2u, capture.errors().size()) << path;
      EXPECT_EQ("Unable to open file '" + path + " for writing.", capture.errors()[1]);
   }
   EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST(VariableDelete, MatchingVariablesAreRemoved)
{
   setExportVariables();
   // Deletion matches without regard to case, so $PrefTest::C goes with the lower-case pattern,
   // while $other::a stays.
   Con::executef(2, "deleteVariables", "$prefTest::*");
   VariableDictionary& globals = Con::evalState().globalVars;
   EXPECT_EQ(nullptr, globals.lookup(name("$prefTest::a")));
   EXPECT_EQ(nullptr, globals.lookup(name("$PrefTest::C")));
   EXPECT_NE(nullptr, globals.lookup(name("$other::a")));
}

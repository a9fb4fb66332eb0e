// The process's tagged strings: ids, reference counts, growth, re-use and
// expansion of %n placeholders.
#include "sim/net/netStringTable.h"

#include "../../core/consoleCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A new table for each test makes ids start at 1, which the expected tags rely on.
class NetStringTableTest : public testing::Test
{
protected:
   void SetUp() override { NetStringTable::create(); }
   void TearDown() override { NetStringTable::destroy(); }

   std::string expand(U32 id, std::initializer_list<const char*> args, U32 size = 256)
   {
      std::vector<const char*> argv(args);
      std::vector<char> buffer(size);
      NetStringTable::expandTaggedString(id, buffer.data(), size, S32(argv.size()), argv.data());
      return buffer.data();
   }
};

TEST_F(NetStringTableTest, SameTextSameIdAndOneRemoveKeepsATwiceAddedText)
{
   std::string first = addTaggedString("hello");
   EXPECT_EQ("\x01" "1", first);
   EXPECT_EQ(first, addTaggedString("hello"));
   EXPECT_EQ("\x01" "2", addTaggedString("Hello"));
   // The text was added twice, so it takes two removals to free it. The tag may be given with or
   // without its leading \x01.
   removeTaggedString(first.c_str());
   EXPECT_STREQ("hello", getTaggedString(first.c_str()));
   EXPECT_STREQ("hello", getTaggedString("1"));
   removeTaggedString(first.c_str());
   EXPECT_STREQ("", getTaggedString(first.c_str()));
   // The freed id is the next one handed out.
   EXPECT_EQ(1u, NetStringTable::addString("again"));
}

TEST_F(NetStringTableTest, TheSixteenthTextGrowsTheTableTo32)
{
   // Id 0 is not handed out, so a table of 16 holds 15 texts. The next one doubles it, and the
   // loop at the end checks that ids and texts survive the growth.
   for (U32 i = 1; i <= 15; ++i)
      EXPECT_EQ(i, NetStringTable::addString(("text" + std::to_string(i)).c_str()));
   EXPECT_EQ(16u, NetStringTable::getCapacity());
   EXPECT_EQ(16u, NetStringTable::addString("text16"));
   EXPECT_EQ(32u, NetStringTable::getCapacity());
   for (U32 i = 1; i <= 16; ++i)
      EXPECT_STREQ(("text" + std::to_string(i)).c_str(), NetStringTable::lookupString(i));
}

TEST_F(NetStringTableTest, HandleAndScriptReferencesBothKeepTheText)
{
   U32 id = NetStringTable::addString("shared");
   NetStringTable::addScriptReference(id);
   // The flag picks the count to lower: false for the handle reference that addString took, true
   // for the script one. The text goes when both counts are 0.
   NetStringTable::releaseString(id, false);
   EXPECT_STREQ("shared", NetStringTable::lookupString(id));
   NetStringTable::releaseString(id, true);
   EXPECT_EQ(nullptr, NetStringTable::lookupString(id));
}

TEST_F(NetStringTableTest, ReleasingAMissingScriptReferenceIsAnErrorAndChangesNothing)
{
   U32 id = NetStringTable::addString("held");
   ConsoleCapture capture;
   NetStringTable::releaseString(id, true);
   EXPECT_EQ(std::vector<std::string>{"removeTaggedString failed!  Ref count is already 0 for string: held"},
             capture.errors());
   EXPECT_STREQ("held", NetStringTable::lookupString(id));
}

TEST_F(NetStringTableTest, BadIdsHaveNoTextAndChangeNothing)
{
   // 0 is not handed out, 5 is a free slot, 16 is the first id past the initial capacity, and the
   // last two are far outside. A number too big for 32 bits must not wrap round to an id in use.
   for (U32 id : {0u, 5u, 16u, 1000000u, 0xFFFFFFFFu})
   {
      NetStringTable::retainString(id);
      NetStringTable::releaseString(id, true);
      NetStringTable::releaseString(id, false);
      EXPECT_EQ(nullptr, NetStringTable::lookupString(id)) << id;
   }
   EXPECT_STREQ("", getTaggedString("\x01" "99999999999"));
}

TEST_F(NetStringTableTest, ExpansionReplacesPlaceholders)
{
   U32 id = NetStringTable::addString("%1 hits %2 for %3%%!");
   U32 name = NetStringTable::addString("Orc");
   // An expanded text starts with \x01, its id and a space. When it is passed on as an argument
   // this prefix is removed, so %2 becomes "Orc".
   std::string tagged = expand(name, {});
   EXPECT_EQ("\x01" "2 Orc", tagged);
   struct Case
   {
      std::vector<const char*> args;
      std::string text;
   } cases[] = {
      {{"Knight", tagged.c_str(), "12"}, "Knight hits Orc for 12%!"},
      {{"Knight"}, "Knight hits  for %!"},
   };
   // A placeholder without an argument becomes nothing and the rest of the text still follows,
   // unlike in buildTaggedString(), which stops there. "%3%%" puts the argument before a single
   // percent sign.
   for (const Case& c : cases)
   {
      std::vector<char> buffer(256);
      NetStringTable::expandTaggedString(id, buffer.data(), 256, S32(c.args.size()), c.args.data());
      EXPECT_EQ("\x01" "1 " + c.text, std::string(buffer.data()));
   }
   // Seven bytes hold \x01, "1", a space, "Kni" and the terminating zero, so the size includes the
   // terminator and the prefix.
   EXPECT_EQ("\x01" "1 Kni", expand(id, {"Knight"}, 7));
   EXPECT_EQ("\x01" "77 <NULL>", expand(77, {}));
}
} // namespace

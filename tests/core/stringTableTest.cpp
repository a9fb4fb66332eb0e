#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every test starts from a fresh table of 29 buckets.
class StringTableTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      StringTable::destroy();
      StringTable::create();
   }
   void TearDown() override { StringTable::destroy(); }

   // Interns "name0", "name1", ... up to count distinct strings.
   static std::vector<StringTableEntry> internNames(U32 first, U32 count)
   {
      std::vector<StringTableEntry> entries;
      for (U32 i = first; i < first + count; ++i)
         entries.push_back(StringTable::insert(("name" + std::to_string(i)).c_str()));
      return entries;
   }
};
} // namespace

TEST_F(StringTableTest, HashFoldsCaseAndMatchesTheHandComputedValue)
{
   // table['A'] = table['a'] = low byte of 97 * 97 = 0xC1; table['b'] = low byte of 98 * 98 = 0x84.
   // "Ab": h = 0xC1, then (0xC1 << 1) ^ 0x84 = 0x106.
   EXPECT_EQ(0x106u, StringTable::hashString("Ab"));
   EXPECT_EQ(0x106u, StringTable::hashString("aB"));
   EXPECT_EQ(0x106u, StringTable::hashStringN("Abcdef", 2));
   EXPECT_EQ(0x106u, StringTable::hashStringN("Ab", 10)) << "stops at the 0 byte";
   EXPECT_EQ(0u, StringTable::hashString(nullptr));
   // Bytes above 0x7F are taken unsigned: table[0xFF] = low byte of 255 * 255 = 0x01.
   EXPECT_EQ(0x01u, StringTable::hashString("\xFF"));
}

TEST_F(StringTableTest, CaseModesShareOneBucketAndKeepTheFirstCopy)
{
   StringTableEntry upper = StringTable::insert("Foo");
   EXPECT_STREQ("Foo", upper);
   EXPECT_EQ(upper, StringTable::insert("foo")) << "case-insensitive interning returns the first copy";
   EXPECT_EQ(1u, StringTable::getEntryCount());

   StringTableEntry lower = StringTable::insert("foo", true);
   EXPECT_NE(upper, lower);
   EXPECT_STREQ("foo", lower);
   EXPECT_EQ(2u, StringTable::getEntryCount());
   EXPECT_EQ(StringTable::hashString("Foo"), StringTable::hashString("foo")) << "same bucket";

   EXPECT_EQ(upper, StringTable::lookup("FOO")) << "the first copy in the bucket answers";
   EXPECT_EQ(upper, StringTable::lookup("Foo", true));
   EXPECT_EQ(lower, StringTable::lookup("foo", true));
   EXPECT_EQ(nullptr, StringTable::lookup("FOO", true));
   EXPECT_EQ(nullptr, StringTable::lookup("Fo"));
   EXPECT_EQ(nullptr, StringTable::lookup(nullptr));
}

TEST_F(StringTableTest, AnySpellingFindsTheEntryWhateverTheLengthAndPosition)
{
   // Letters at every position of texts of every length up to three words,
   // beside the bytes around 'A'..'Z' and 'a'..'z' ('@' '[' '`' '{') and
   // bytes above 0x7F, which fold to nothing: each case-blind spelling finds
   // the one entry, and texts that differ only in those neighbours stay apart.
   const std::string pattern = "@aZ[`zQ{\xC1m\xDA" "9_";
   for (size_t length = 1; length <= 24; ++length)
   {
      std::string lower;
      for (size_t i = 0; i < length; ++i)
         lower += pattern[i % pattern.size()];
      std::string upper = lower;
      for (char& c : upper)
         if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      StringTableEntry entry = StringTable::insert(lower.c_str());
      EXPECT_EQ(entry, StringTable::lookup(upper.c_str())) << "length " << length;
      EXPECT_EQ(entry, StringTable::insert(upper.c_str())) << "length " << length;
      if (upper != lower)
         EXPECT_EQ(nullptr, StringTable::lookup(upper.c_str(), true)) << "length " << length;
      for (size_t i = 0; i < length; ++i)
      {
         // A neighbour of a letter range in place of a byte is another text.
         std::string other = lower;
         other[i] = other[i] == '@' ? '`' : other[i] == '[' ? '{' : '@';
         EXPECT_NE(entry, StringTable::insert(other.c_str())) << "length " << length << " at " << i;
      }
   }
}

TEST_F(StringTableTest, GrowsTo115AfterThe59thEntryAnd459AfterThe231st)
{
   std::vector<StringTableEntry> entries = internNames(0, 58);
   EXPECT_EQ(29u, StringTable::getBucketCount());
   internNames(58, 1);
   EXPECT_EQ(115u, StringTable::getBucketCount());
   internNames(59, 230 - 59);
   EXPECT_EQ(115u, StringTable::getBucketCount());
   internNames(230, 1);
   EXPECT_EQ(459u, StringTable::getBucketCount());
   EXPECT_EQ(231u, StringTable::getEntryCount());

   // Every entry is still found at its old address after the resizes.
   for (U32 i = 0; i < entries.size(); ++i)
      EXPECT_EQ(entries[i], StringTable::lookup(("NAME" + std::to_string(i)).c_str())) << i;
}

TEST_F(StringTableTest, ResizeKeepsTheOrderOfEntriesThatDifferOnlyInCase)
{
   // After a resize, case-insensitive interning must still return the copy made
   // first, or the same name would intern to two addresses.
   StringTableEntry first = StringTable::insert("Texture");
   StringTableEntry second = StringTable::insert("texture", true);
   StringTableEntry third = StringTable::insert("TEXTURE", true);
   internNames(0, 100);
   StringTable::resize(7);
   EXPECT_EQ(7u, StringTable::getBucketCount());
   EXPECT_EQ(first, StringTable::insert("tExTuRe"));
   EXPECT_EQ(second, StringTable::lookup("texture", true));
   EXPECT_EQ(third, StringTable::lookup("TEXTURE", true));
   EXPECT_EQ(103u, StringTable::getEntryCount());
}

TEST_F(StringTableTest, InsertNInternsAPrefixOfAtMost255Bytes)
{
   StringTableEntry hello = StringTable::insertN("HelloWorld", 5);
   EXPECT_STREQ("Hello", hello);
   EXPECT_EQ(hello, StringTable::insert("hello"));
   EXPECT_EQ(hello, StringTable::insertN("HELLO there", 5));
   EXPECT_NE(hello, StringTable::insertN("hello there", 5, true));

   std::string longText(300, 'x');
   StringTableEntry cut = StringTable::insertN(longText.c_str(), 300);
   EXPECT_EQ(255u, std::strlen(cut));
   EXPECT_EQ(cut, StringTable::insert(std::string(255, 'X').c_str()));

   EXPECT_STREQ("ab", StringTable::insertN("ab", 10)) << "a 0 byte ends the prefix early";
}

TEST_F(StringTableTest, LookupNNeedsTheEntryToEndAfterThePrefix)
{
   StringTableEntry hello = StringTable::insert("Hello");
   EXPECT_EQ(hello, StringTable::lookupN("Hello there", 5));
   EXPECT_EQ(hello, StringTable::lookupN("HELLO", 5));
   EXPECT_EQ(nullptr, StringTable::lookupN("HELLO", 5, true));
   EXPECT_EQ(nullptr, StringTable::lookupN("Hel", 3)) << "Hello does not end after Hel";
   EXPECT_EQ(nullptr, StringTable::lookupN("Hello there", 6));
   EXPECT_EQ(1u, StringTable::getEntryCount()) << "look-ups add nothing";
}

TEST_F(StringTableTest, TextsLongerThanAChunkAreStoredWhole)
{
   // 16375 characters fill a 16376-byte chunk exactly with the terminator; the
   // longer ones do not fit in any chunk.
   for (size_t length : {size_t(16375), size_t(16376), size_t(40000)})
   {
      std::string text(length, 'a');
      text.back() = 'z';
      StringTableEntry entry = StringTable::insert(text.c_str());
      ASSERT_NE(nullptr, entry);
      EXPECT_EQ(text, entry);
      EXPECT_EQ(entry, StringTable::lookup(text.c_str())) << length;
   }
   // Short entries carved after the long ones are intact and aligned.
   std::vector<StringTableEntry> names = internNames(0, 40);
   for (U32 i = 0; i < names.size(); ++i)
      EXPECT_EQ("name" + std::to_string(i), names[i]);
}

TEST_F(StringTableTest, EntriesOfEveryLengthStayIntact)
{
   // Texts of lengths 0 to 40 interleave texts and nodes in the chunks at every
   // offset; each must come back unchanged and be found again.
   std::vector<StringTableEntry> entries;
   for (size_t length = 0; length <= 40; ++length)
      entries.push_back(StringTable::insert(std::string(length, char('A' + length % 26)).c_str(), true));
   for (size_t length = 0; length <= 40; ++length)
   {
      std::string text(length, char('A' + length % 26));
      EXPECT_EQ(text, entries[length]);
      EXPECT_EQ(entries[length], StringTable::lookup(text.c_str(), true));
   }
   EXPECT_EQ(StringTable::empty(), entries[0]);
}

TEST(NextBucketCount, ReturnsTheFirstLargerPrimeOrTheLast)
{
   struct Case
   {
      U32 n, expected;
   } cases[] = {{0, 53},
                {52, 53},
                {53, 97},
                {100, 193},
                {805306457, 1610612741},
                {4294967290u, 4294967291u},
                {4294967291u, 4294967291u},
                {U32_MAX, 4294967291u}};
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, nextBucketCount(c.n)) << "n = " << c.n;
}

// What callers keep of the table (entries) is valid only under the
// generation they took it in: destroying and making the table change it,
// interning does not.
TEST_F(StringTableTest, TheGenerationChangesWithTheTableOnly)
{
   const U32 before = StringTable::generation();
   StringTable::insert("generationName");
   StringTable::resize(115);
   EXPECT_EQ(before, StringTable::generation());
   StringTable::destroy();
   const U32 destroyed = StringTable::generation();
   EXPECT_NE(before, destroyed);
   StringTable::create();
   EXPECT_NE(destroyed, StringTable::generation());
   EXPECT_NE(before, StringTable::generation());
}

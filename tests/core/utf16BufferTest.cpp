/*
 * Checks a growable UTF-16 text buffer: filling it, reading it back and editing it in place. The
 * rule behind nearly every comparison is that a 0 unit follows the last unit of the text, also
 * after a move or when the text is empty. Conversion from UTF-8 passes through frame-temporary
 * memory, which therefore has to be set up before each test and must be given back afterwards.
 * Several cases use a buffer as its own source, where the storage being read is also the storage
 * being changed.
 */
#include "core/utf16Buffer.h"

#include "core/frameTemp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The units of a buffer, terminator included.
std::vector<UTF16> unitsOf(const UTF16Buffer& buffer)
{
   // One unit past length() is read on purpose, so each comparison also checks the terminator.
   return std::vector<UTF16>(buffer.units(), buffer.units() + buffer.length() + 1);
}

// The units of an ASCII text, terminator included.
std::vector<UTF16> ascii(const char* text)
{
   // Each char is widened to one unit, which is right for ASCII only.
   return std::vector<UTF16>(text, text + std::strlen(text) + 1);
}

// Prepares the frame-temporary buffer before each test, ahead of the first conversion that draws
// on it.
class UTF16BufferTest : public ::testing::Test
{
protected:
   void SetUp() override { FrameTemp::init(); }
};
} // namespace

TEST_F(UTF16BufferTest, ConvertsFromUTF8AndUTF16)
{
   UTF16Buffer empty;
   EXPECT_EQ(0u, empty.length());
   EXPECT_EQ(ascii(""), unitsOf(empty));
   EXPECT_EQ(0, empty.getChar(0));

   // a, e-acute, euro sign, an emoji outside the plane, an invalid lead byte.
   UTF16Buffer text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF!");
   // The four bytes of the emoji become one 0xFFFD and the stray FF another, so the text has six
   // units.
   EXPECT_EQ((std::vector<UTF16>{0x61, 0xE9, 0x20AC, 0xFFFD, 0xFFFD, 0x21, 0}), unitsOf(text));
   EXPECT_EQ(0x20AC, text.getChar(2));
   // Index 6 is the terminator's place; an index far beyond the text gives 0 as well.
   EXPECT_EQ(0, text.getChar(6));
   EXPECT_EQ(0, text.getChar(1000));

   const UTF16 wide[] = {0x41, 0xD800, 0x42, 0};
   // The lone surrogate 0xD800 stays, because nothing is decoded when the source is already
   // UTF-16.
   EXPECT_EQ((std::vector<UTF16>{0x41, 0xD800, 0x42, 0}), unitsOf(UTF16Buffer(wide)))
      << "UTF-16 units are taken as they are";

   // The cast picks the overload; a bare nullptr would fit both pointer types.
   text.set(static_cast<const UTF8*>(nullptr));
   EXPECT_EQ(ascii(""), unitsOf(text));
   text.set("xyz");
   text.set("");
   EXPECT_EQ(ascii(""), unitsOf(text));
   text.set(static_cast<const UTF16*>(nullptr));
   EXPECT_EQ(ascii(""), unitsOf(text));

   UTF16Buffer self("own units");
   // The source lies in the buffer's own storage, so it must not be released or overwritten before
   // it has been read. Starting 4 units in, the text also moves down within that storage.
   self.set(self.units());
   EXPECT_EQ(ascii("own units"), unitsOf(self));
   self.set(self.units() + 4);
   EXPECT_EQ(ascii("units"), unitsOf(self));
}

TEST_F(UTF16BufferTest, SetGivesTheFrameTemporaryMemoryBack)
{
   U32 top = FrameTemp::getTop();
   UTF16* scratch = static_cast<UTF16*>(FrameTemp::alloc(0)); // where the next piece starts
   UTF16Buffer text("Hello");
   EXPECT_EQ(top, FrameTemp::getTop());
   EXPECT_EQ(ascii("Hello"), unitsOf(text));
   EXPECT_EQ(ascii("Hello"), std::vector<UTF16>(scratch, scratch + 6))
      << "the conversion went through frame-temporary memory";

   // With the frame-temporary buffer nearly full, a large text still converts whole.
   FrameTemp::Mark mark;
   // Leaves about 64 bytes, far too little for 100000 units, so the conversion cannot rely on
   // getting all its room here.
   ASSERT_NE(nullptr, FrameTemp::alloc(FrameTemp::getSize() - FrameTemp::getTop() - 64));
   U32 fullTop = FrameTemp::getTop();
   std::string large(100000, 'q');
   text.set(large.c_str());
   EXPECT_EQ(100000u, text.length());
   EXPECT_EQ('q', text.getChar(99999));
   EXPECT_EQ(fullTop, FrameTemp::getTop());
}

TEST_F(UTF16BufferTest, GetUtf8AndCopyUnits)
{
   UTF16Buffer text("a\xC3\xA9\xE2\x82\xAC");
   char utf8[16];
   // One, two and three bytes for the three characters.
   EXPECT_EQ(6u, text.getUtf8(utf8, sizeof(utf8)));
   EXPECT_STREQ("a\xC3\xA9\xE2\x82\xAC", utf8);
   // After a, 1 < 4 - 3 is false, so the two-byte character is not started although it would have
   // fitted.
   EXPECT_EQ(1u, text.getUtf8(utf8, 4)) << "room is kept for a 3-byte character";
   EXPECT_STREQ("a", utf8);

   // The 9s show how far copyUnits writes: three units and the terminator, leaving the fifth
   // alone. The target needs length() + 1 units.
   UTF16 copy[5] = {9, 9, 9, 9, 9};
   text.copyUnits(copy);
   EXPECT_EQ((std::vector<UTF16>{0x61, 0xE9, 0x20AC, 0, 9}), std::vector<UTF16>(copy, copy + 5));
}

TEST_F(UTF16BufferTest, AppendAndInsert)
{
   // An index past the end appends, as 99 does with hello.
   struct Case
   {
      const char* text;
      U32 index;
      const char* inserted;
      const char* expected;
   } cases[] = {
      {"world", 0, "hello ", "hello world"}, {"held", 2, "llo wor", "hello world"},
      {"hello", 5, " world", "hello world"}, {"hello", 99, "!", "hello!"},
      {"", 0, "x", "x"},                     {"abc", 1, "", "abc"},
   };
   for (const Case& c : cases)
   {
      UTF16Buffer text(c.text);
      text.insert(c.index, UTF16Buffer(c.inserted));
      EXPECT_EQ(ascii(c.expected), unitsOf(text)) << c.text << " @ " << c.index;
   }

   UTF16Buffer text("ab");
   text.append(UTF16Buffer("cd"));
   EXPECT_EQ(ascii("abcd"), unitsOf(text));
   text.append(text);
   EXPECT_EQ(ascii("abcdabcd"), unitsOf(text)) << "appending a buffer to itself";
   // Insertion into itself that makes the storage grow past 16 units.
   text.insert(1, text);
   // 8 units inserted into 8 give 16: a, the whole old text, then the remaining seven.
   EXPECT_EQ(ascii("aabcdabcdbcdabcd"), unitsOf(text));
   // Doubles the text again to 32 units. The inserted text is the old one as a whole, although the
   // insertion point at 2 splits it.
   text.insert(2, text);
   EXPECT_EQ(ascii("aaaabcdabcdbcdabcdbcdabcdbcdabcd"), unitsOf(text));
}

TEST_F(UTF16BufferTest, SubstringStaysWithinTheText)
{
   UTF16Buffer hello("hello");
   // The count has to be limited by what remains after start. Adding the two first would wrap: 4 +
   // U32_MAX is 3 in 32 bits, and the expected "o" would be lost.
   struct Case
   {
      U32 start, count;
      const char* expected;
   } cases[] = {{0, 5, "hello"}, {1, 3, "ell"},   {3, 100, "lo"},        {0, U32_MAX, "hello"},
                {4, U32_MAX, "o"}, {5, 1, ""},    {U32_MAX, U32_MAX, ""}, {2, 0, ""}};
   for (const Case& c : cases)
      EXPECT_EQ(ascii(c.expected), unitsOf(hello.substring(c.start, c.count)))
         << c.start << ", " << c.count;
   EXPECT_EQ(ascii("hello"), unitsOf(hello));
}

TEST_F(UTF16BufferTest, ExtractMovesUnitsOutAndClosesTheGap)
{
   // The second case takes units from the front, so the tail has to move down to index 0. When
   // start is at the end or count is 0, the text stays as it is, but out is still emptied.
   struct Case
   {
      U32 start, count;
      const char* extracted;
      const char* left;
   } cases[] = {{5, 6, " world", "hello"}, {0, 6, "hello ", "world"}, {3, 100, "lo world", "hel"},
                {4, U32_MAX, "o world", "hell"}, {11, 1, "", "hello world"}, {2, 0, "", "hello world"}};
   for (const Case& c : cases)
   {
      UTF16Buffer text("hello world");
      UTF16Buffer out("previous contents");
      text.extract(c.start, c.count, out);
      EXPECT_EQ(ascii(c.extracted), unitsOf(out)) << c.start << ", " << c.count;
      EXPECT_EQ(ascii(c.left), unitsOf(text)) << c.start << ", " << c.count;
   }
}

TEST_F(UTF16BufferTest, AMovedFromBufferKeepsItsTerminator)
{
   UTF16Buffer source("moved");
   UTF16Buffer target(std::move(source));
   EXPECT_EQ(ascii("moved"), unitsOf(target));
   // The source is left as a valid empty text with its terminator and can be filled again.
   EXPECT_EQ(ascii(""), unitsOf(source));
   source.append(UTF16Buffer("again"));
   EXPECT_EQ(ascii("again"), unitsOf(source));
}

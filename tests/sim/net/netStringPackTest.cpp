// The text packing of remote-command arguments, checked against bits written
// by hand from the layout (LSB first), and the tagged-string script functions.
#include "../../core/consoleCapture.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringPack.h"
#include "sim/net/netStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Fields (value, width) laid out LSB first into bytes, as the bit stream does.
std::vector<U8> handBits(const std::vector<std::pair<U32, U32>>& fields)
{
   std::vector<U8> bytes;
   U32 bit = 0;
   // The bit position runs on across fields, so they are not aligned to bytes. For "42" the fields
   // 3, 0, 1 and 42 give 3 + 8 + 42 * 16 = 683 = 0x2AB, 11 bits in the bytes AB 02.
   for (auto [value, width] : fields)
      for (U32 i = 0; i < width; ++i, ++bit)
      {
         if (bit / 8 >= bytes.size())
            bytes.push_back(0);
         if ((value >> i) & 1)
            bytes[bit / 8] |= U8(1u << (bit % 8));
      }
   return bytes;
}

struct PackCase
{
   const char* text;
   std::vector<std::pair<U32, U32>> fields;
};

TEST(NetStringPack, TextsPackToTheBitsOfTheirCode)
{
   // The first two bits choose the form: 0 empty, 1 plain text, 2 a tag index in 5 bits, 3 an
   // integer. An integer has a sign flag, then its magnitude in 7 bits after a 1, in 15 after 0 1,
   // or in 31 after 0 0; so 128 is the first to need 15 bits and 32767 the last to fit them.
   const PackCase cases[] = {
      {"", {{0, 2}}},
      {"42", {{3, 2}, {0, 1}, {1, 1}, {42, 7}}},
      {"-5", {{3, 2}, {1, 1}, {1, 1}, {5, 7}}},
      {"128", {{3, 2}, {0, 1}, {0, 1}, {1, 1}, {128, 15}}},
      {"32767", {{3, 2}, {0, 1}, {0, 1}, {1, 1}, {32767, 15}}},
      {"-40000", {{3, 2}, {1, 1}, {0, 1}, {0, 1}, {40000, 31}}},
      {"2147483647", {{3, 2}, {0, 1}, {0, 1}, {0, 1}, {2147483647u, 31}}},
      {"\x01" "5", {{2, 2}, {5, 5}}},
      {"\x01" "31", {{2, 2}, {31, 5}}},
   };
   NetConnection connection;
   for (const PackCase& c : cases)
   {
      // Zeroed, because handBits() leaves the unused bits of the last byte at 0 and whole bytes
      // are compared.
      U8 buffer[16] = {};
      BitStream stream(buffer, sizeof(buffer));
      connection.packString(&stream, c.text);
      std::vector<U8> expected = handBits(c.fields);
      EXPECT_EQ(expected, std::vector<U8>(buffer, buffer + expected.size())) << c.text;
      // getCurPos() counts bits; adding 7 before the division rounds a started byte up.
      EXPECT_EQ(S32(expected.size()), (stream.getCurPos() + 7) / 8) << c.text;

      char out[256];
      stream.setCurPos(0);
      connection.unpackString(&stream, out);
      EXPECT_STREQ(c.text, out);
   }
}

// Only texts whose "%d" form is themselves travel as integers; a tag index
// beyond the 32 slots, or no index at all, travels as text.
TEST(NetStringPack, OtherTextsTravelAsPlainText)
{
   // "042", "+5" and "-0" would come back as 42, 5 and 0. The magnitude of -2147483648 needs a
   // 32nd bit, and tag 32 is one past the last slot, 31.
   const char* texts[] = {"042", "12abc", "+5", "-0", "-", "-2147483648", "99999999999",
                          "\x01" "32", "\x01", "\x01" "x", "hello world"};
   NetConnection connection;
   for (const char* text : texts)
   {
      U8 buffer[300] = {};
      BitStream stream(buffer, sizeof(buffer));
      connection.packString(&stream, text);
      EXPECT_EQ(1, buffer[0] & 3) << text;
      char out[256];
      stream.setCurPos(0);
      connection.unpackString(&stream, out);
      EXPECT_STREQ(text, out);
   }
}

TEST(NetStringPack, AStreamThatEndsInsideATextGivesAnError)
{
   NetConnection connection;
   // These 5 bits announce a 31-bit integer, but one byte has just 3 bits left for it.
   U8 buffer[1] = {handBits({{3, 2}, {0, 1}, {0, 1}, {0, 1}})[0]};
   BitStream stream(buffer, 1);
   char out[256];
   connection.unpackString(&stream, out);
   EXPECT_TRUE(stream.hasError());
   EXPECT_STREQ("", out);
}

// --- script functions ----------------------------------------------------------------------

TEST(TaggedStringFunctions, ScriptFunctionsAddFindAndRemoveTexts)
{
   NetStringTable::create();
   std::string tag = Con::evaluate("return addTaggedString(\"Greeting %1\");");
   ASSERT_EQ('\x01', tag[0]);
   Con::setVariable("tag", tag.c_str());
   EXPECT_STREQ("Greeting %1", Con::evaluate("return getTaggedString($tag);"));
   EXPECT_STREQ("Greeting you", Con::evaluate("return buildTaggedString($tag, \"you\");"));
   Con::evaluate("removeTaggedString($tag);");
   EXPECT_STREQ("", Con::evaluate("return getTaggedString($tag);"));
}

TEST(TaggedStringFunctions, BuildStopsAtAMissingArgumentOrOneThatDoesNotFit)
{
   NetStringTable::create();
   std::string tag = addTaggedString("%1 and %2, 100%");
   // With one argument the text ends at %2, and what follows it is dropped too. The last % has no
   // digit after it and stays as it is.
   const char* one[] = {"a"};
   EXPECT_EQ("a and ", buildTaggedString(tag.c_str(), 1, one));
   const char* two[] = {"a", "b"};
   EXPECT_EQ("a and b, 100%", buildTaggedString(tag.c_str(), 2, two));

   // The argument and the 5 characters of " and " fill MaxBuiltTaggedString exactly, so "bb" finds
   // no room. A first argument that is itself too long is left out whole, not shortened.
   std::string longArgument(MaxBuiltTaggedString - 5, 'x');
   const char* big[] = {longArgument.c_str(), "bb"};
   EXPECT_EQ(longArgument + " and ", buildTaggedString(tag.c_str(), 2, big));
   std::string tooLong(MaxBuiltTaggedString + 1, 'y');
   const char* huge[] = {tooLong.c_str(), "b"};
   EXPECT_EQ("", buildTaggedString(tag.c_str(), 2, huge));
   EXPECT_EQ("", buildTaggedString("\x01" "999", 0, nullptr));
}
} // namespace

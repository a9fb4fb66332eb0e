/*
 * Checks the Unicode conversions from single characters up to whole texts, mostly with tables of
 * input and expected output. Decoding yields a code point and the number of units consumed, which
 * is what lets the text conversions step on after bad input. Whatever is malformed, a surrogate or
 * beyond 0xFFFF becomes 0xFFFD, so a decoded character fits one UTF-16 unit and at most three
 * UTF-8 bytes. The buffer tests place a known value behind the output to show that the capacity is
 * respected. The last tests cover byte order marks and cutting a text between characters.
 */
#include "core/unicode.h"

#include "consoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes bytes as hex pairs, so that a failed comparison shows readable values instead of broken
// characters.
std::string hex(const std::string& bytes)
{
   std::string out;
   // Two digits, a space and the terminator.
   char part[4];
   for (char c : bytes)
   {
      // Where char is signed, 0xC3 would widen to 0xFFFFFFC3 and print eight digits; going through
      // U8 keeps it at two.
      std::snprintf(part, sizeof(part), "%02X ", unsigned(U8(c)));
      out += part;
   }
   return out;
}
} // namespace

TEST(DecodeUTF8, DecodesOneCharacterOrGivesTheReplacement)
{
   // Worked example: E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C = 0x20AC. A broken sequence
   // consumes one byte only, so after C3 41 the 41 is still there to be decoded as A. A complete
   // sequence with an unusable value is consumed whole and gives one replacement, not one per
   // byte.
   struct Case
   {
      const char* bytes;
      UTF32 expected;
      U32 consumed;
   } cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xC3\x41", 0xFFFD, 1},             // lead without its continuation
      {"\xE2\x82", 0xFFFD, 1},             // the terminator is not a continuation
      {"\x80", 0xFFFD, 1},                 // continuation byte as lead
      {"\xBF", 0xFFFD, 1},
      {"\xFE", 0xFFFD, 1},
      {"\xFF", 0xFFFD, 1},
      {"\xF0\x9F\x98\x80", 0xFFFD, 4},     // above the Basic Multilingual Plane
      {"\xED\xA0\x80", 0xFFFD, 3},         // an encoded surrogate
      {"\xC0\x80", 0x00, 2},               // overlong forms are not rejected
      {"\xC1\xBF", 0x7F, 2},
      {"\xF8\x88\x80\x80\x80", 0xFFFD, 5}, // five- and six-byte forms are read whole
      {"\xFC\x84\x80\x80\x80\x80", 0xFFFD, 6},
   };
   for (const Case& c : cases)
   {
      // No case expects 99, so a match proves that the function set the count.
      U32 consumed = 99;
      EXPECT_EQ(c.expected, decodeUTF8(c.bytes, consumed)) << hex(c.bytes);
      EXPECT_EQ(c.consumed, consumed) << hex(c.bytes);
   }
}

TEST(DecodeUTF8, SequenceLengthFollowsTheLeadByteRanges)
{
   // Each lead byte followed by five continuation bytes: the bytes consumed are
   // the sequence length of the byte's range (1 for a byte that cannot lead).
   for (U32 lead = 1; lead < 256; ++lead)
   {
      U32 expected = lead < 0x80 ? 1 : lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3
                   : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : lead < 0xFE ? 6 : 1;
      char bytes[] = {char(lead), '\x80', '\x80', '\x80', '\x80', '\x80', 0};
      U32 consumed = 0;
      UTF32 value = decodeUTF8(bytes, consumed);
      EXPECT_EQ(expected, consumed) << "lead " << lead;
      // The value is checked just for bytes that cannot lead, because a real lead may give a
      // proper character here: C2 80 decodes to 0x80.
      if (lead >= 0x80 && lead < 0xC0)
      {
         EXPECT_EQ(0xFFFDu, value) << "lead " << lead;
      }
   }
}

TEST(DecodeUTF16, PlainUnitsPassAndSurrogatesGiveTheReplacement)
{
   // A proper pair consumes both units and gives one replacement. A lone surrogate consumes one,
   // so the 0x41 after 0xD800 survives as a character of its own. 0xD7FF and 0xE000 are the
   // neighbours just outside the surrogate range.
   struct Case
   {
      UTF16 units[3];
      UTF32 expected;
      U32 consumed;
   } cases[] = {
      {{0x41, 0}, 0x41, 1},
      {{0xD7FF, 0}, 0xD7FF, 1},
      {{0xE000, 0}, 0xE000, 1},
      {{0xFFFF, 0}, 0xFFFF, 1},
      {{0xD83D, 0xDE00, 0}, 0xFFFD, 2}, // a pair: one character beyond the plane
      {{0xDBFF, 0xDC00, 0}, 0xFFFD, 2},
      {{0xD800, 0x41, 0}, 0xFFFD, 1},   // lone high surrogate
      {{0xD800, 0}, 0xFFFD, 1},         // high surrogate before the terminator
      {{0xDC00, 0xD800, 0}, 0xFFFD, 1}, // lone low surrogate
   };
   for (const Case& c : cases)
   {
      U32 consumed = 99;
      EXPECT_EQ(c.expected, decodeUTF16(c.units, consumed)) << std::hex << c.units[0];
      EXPECT_EQ(c.consumed, consumed) << std::hex << c.units[0];
   }
}

TEST(ValidCodePoint, ReplacesSurrogatesAndValuesBeyondThePlane)
{
   // Each pair is the input followed by the expected result, taken at both edges of the surrogate
   // range and of the plane.
   const UTF32 cases[][2] = {{0, 0},           {0xD7FF, 0xD7FF}, {0xD800, 0xFFFD},
                             {0xDFFF, 0xFFFD}, {0xE000, 0xE000}, {0xFFFF, 0xFFFF},
                             {0x10000, 0xFFFD}, {0xFFFFFFFF, 0xFFFD}};
   for (const auto& c : cases)
      EXPECT_EQ(c[1], validCodePoint(c[0])) << std::hex << c[0];
}

TEST(OneUTF32toUTF8, WritesOneToThreeBytes)
{
   // The edges 0x7F/0x80 and 0x7FF/0x800 are where the length grows by a byte. The last two inputs
   // are replaced first, so their bytes are those of 0xFFFD: EF BF BD.
   struct Case
   {
      UTF32 codePoint;
      const char* bytes;
   } cases[] = {
      {0x41, "\x41"},          {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},     {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"}, {0xD800, "\xEF\xBF\xBD"}, {0x1F600, "\xEF\xBF\xBD"},
   };
   for (const Case& c : cases)
   {
      char buffer[4] = {'#', '#', '#', '#'};
      U32 count = oneUTF32toUTF8(c.codePoint, buffer);
      // The count delimits the string, because the function writes no terminator.
      EXPECT_EQ(hex(c.bytes), hex(std::string(buffer, count))) << std::hex << c.codePoint;
      EXPECT_EQ('#', buffer[3]) << "no terminator and nothing past 3 bytes";
   }
}

TEST(ConvertUTF8toUTF16, StopsAtCapacityMinusOneAndTerminates)
{
   const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3!"; // a e-acute euro emoji bad !
   // The final C3 lacks its continuation and gives the second 0xFFFD, while the ! behind it is
   // kept.
   const std::vector<UTF16> all = {0x61, 0xE9, 0x20AC, 0xFFFD, 0xFFFD, 0x21};
   for (U32 capacity = 1; capacity <= 9; ++capacity)
   {
      // One unit more than the capacity passed on, so a write past the end would land in memory
      // the test owns and change 0x5555.
      std::vector<UTF16> out(capacity + 1, 0x5555);
      // One unit is reserved for the terminator: capacity 4 holds three characters, and capacity 7
      // is the first to hold all six.
      U32 expected = capacity - 1 < all.size() ? capacity - 1 : U32(all.size());
      EXPECT_EQ(expected, convertUTF8toUTF16(text, out.data(), capacity)) << capacity;
      for (U32 i = 0; i < expected; ++i)
         EXPECT_EQ(all[i], out[i]) << "capacity " << capacity << " unit " << i;
      EXPECT_EQ(0, out[expected]);
      EXPECT_EQ(0x5555, out[capacity]) << "nothing written at or past the capacity";
   }

   UTF16 untouched = 0x5555;
   // With capacity 0 there is no room even for the terminator, so nothing is written. A null text
   // with room gives an empty, terminated result.
   EXPECT_EQ(0u, convertUTF8toUTF16(text, &untouched, 0));
   EXPECT_EQ(0x5555, untouched);
   UTF16 empty[2] = {0x5555, 0x5555};
   EXPECT_EQ(0u, convertUTF8toUTF16(nullptr, empty, 2));
   EXPECT_EQ(0, empty[0]);
}

TEST(ConvertUTF16toUTF8, KeepsRoomForAThreeByteCharacter)
{
   const UTF16 text[] = {0x20AC, 0x61, 0xD83D, 0xDE00, 0x62, 0};
   // A character is started only while written < capacity - 3, whatever its real size. With
   // capacity 7 the euro sign (0 < 4) and a (3 < 4) fit, then 4 < 4 stops. With capacity 8 the
   // replacement still starts at 4 < 5, and its 7 bytes plus the terminator fill the buffer
   // exactly.
   struct Case
   {
      U32 capacity;
      const char* bytes;
   } cases[] = {
      {1, ""},
      {2, ""},
      {3, ""},                                 // only the terminator
      {4, "\xE2\x82\xAC"},                     // one character of 3 bytes
      {5, "\xE2\x82\xAC"},                     // 3 used: 3 < 5 - 3 is false
      {7, "\xE2\x82\xAC" "a"},
      {8, "\xE2\x82\xAC" "a\xEF\xBF\xBD"},     // the surrogate pair becomes one 0xFFFD
      {64, "\xE2\x82\xAC" "a\xEF\xBF\xBD" "b"},
   };
   for (const Case& c : cases)
   {
      std::string out(c.capacity + 1, '#');
      U32 written = convertUTF16toUTF8(text, out.data(), c.capacity);
      EXPECT_EQ(std::strlen(c.bytes), written) << "capacity " << c.capacity;
      // The extra 0 byte on both sides brings the terminator into the comparison.
      EXPECT_EQ(hex(std::string(c.bytes) + '\0'), hex(out.substr(0, written + 1)))
         << "capacity " << c.capacity;
      EXPECT_EQ('#', out[c.capacity]) << "nothing written at or past the capacity";
   }
   char untouched = '#';
   EXPECT_EQ(0u, convertUTF16toUTF8(text, &untouched, 0));
   EXPECT_EQ('#', untouched);
}

TEST(IsUTF8BOM, AcceptsOnlyTheUTF8MarkAndWarnsAboutTheOthers)
{
   const char* tail = " BOM in this file; Quorix does NOT support this file encoding. Use UTF8!";
   // FF FE begins both the UTF16 LE and the UTF32 LE mark, so the longer one has to be tried
   // first. It needs four readable bytes: the same bytes with size 3 count as UTF16 LE.
   struct Case
   {
      U8 bytes[4];
      U32 size;
      bool result;
      const char* warnedEncoding; // null: no warning
   } cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, 4, true, nullptr},
      {{0xEF, 0xBB, 0xBF, 0x00}, 3, true, nullptr},
      {{0xEF, 0xBB, 0x41, 0x41}, 4, false, nullptr},
      {{0xEF, 0xBB, 0xBF, 0x00}, 2, false, nullptr}, // the mark lies past the readable bytes
      {{0xFE, 0xFF, 0x00, 0x41}, 4, false, "UTF16 BE"},
      {{0xFF, 0xFE, 0x00, 0x00}, 4, false, "UTF32 LE"},
      {{0xFF, 0xFE, 0x41, 0x00}, 4, false, "UTF16 LE"},
      {{0xFF, 0xFE, 0x00, 0x00}, 3, false, "UTF16 LE"},
      {{0x00, 0x00, 0xFE, 0xFF}, 4, false, "UTF32 BE"},
      {{0x23, 0x20, 0x41, 0x42}, 4, false, nullptr},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture console;
      EXPECT_EQ(c.result, isUTF8BOM(c.bytes, c.size)) << hex(std::string((char*)c.bytes, 4));
      if (c.warnedEncoding)
         EXPECT_EQ(std::vector<std::string>{"Encountered a " + std::string(c.warnedEncoding) + tail},
                   console.warnings());
      else
         EXPECT_TRUE(console.all().empty());
   }
}

TEST(SkipUTF8BOM, SkipsTheMarkWithoutReadingPastTheText)
{
   const char* script = "\xEF\xBB\xBF" "echo(1);";
   // The result points into the given text, three bytes on; nothing is copied.
   EXPECT_EQ(script + 3, skipUTF8BOM(script));
   EXPECT_STREQ("echo(1);", skipUTF8BOM(script));
   const char* plain = "echo(1);";
   EXPECT_EQ(plain, skipUTF8BOM(plain));
   // Texts shorter than the mark: only their bytes and terminator are read.
   const char* shortTexts[] = {"", "\xEF", "\xEF\xBB"};
   for (const char* text : shortTexts)
   {
      // A heap block of the exact size, so that reading past it would be caught.
      std::vector<char> copy(text, text + std::strlen(text) + 1);
      EXPECT_EQ(copy.data(), skipUTF8BOM(copy.data()));
   }
   EXPECT_EQ(nullptr, skipUTF8BOM(nullptr));
}

TEST(Utf8PrefixLength, CutsOnCharacterBoundaries)
{
   // The length is the largest one up to maxBytes that splits no character. For a C3 A9 z, a limit
   // of 2 would cut between C3 and A9, so 1 is returned, while 3 falls right before z and stands.
   // A limit beyond the text gives the text's own length.
   struct
   {
      const char* text;
      U32 maxBytes;
      U32 length;
   } cases[] = {
      {"abc", 5, 3},             {"abc", 2, 2},
      {"a\xC3\xA9z", 2, 1},      // inside é: back to its start
      {"a\xC3\xA9z", 3, 3},      {"\xE2\x82\xAC", 2, 0}, // inside €
      {"\xE2\x82\xAC", 3, 3},    {"", 4, 0},
      {"ab", 0, 0},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.length, utf8PrefixLength(c.text, c.maxBytes)) << c.text << " " << c.maxBytes;
   EXPECT_EQ(0u, utf8PrefixLength(nullptr, 8));
}

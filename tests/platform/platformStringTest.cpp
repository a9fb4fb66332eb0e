/*
 * Pins down the exact behaviour of the platform's text, memory and UTF-16 helpers, above all where
 * input is cut, malformed, empty or null. Most tests call a helper directly and compare its result
 * and the bytes it left in a local buffer, often filled with 'x' first so that a stray write
 * shows. Helpers that report elsewhere are observed through a console consumer that fills
 * gPrintedLines, through captured standard output, or through RecordingAssert, which stands in as
 * the installed assertion handler.
 */
#include "platform/platformString.h"

#include "console/console.h"
#include "platform/platformAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::string> gPrintedLines;

void collectLine(U32, const char* line)
{
   gPrintedLines.push_back(line);
}

// Records assertions instead of ending the process.
struct RecordingAssert : PlatformAssert
{
   // Static, so the records outlive the handler: the test destroys it before it reads them. They
   // also carry over between tests and must be cleared before use.
   static inline std::vector<std::string> messages;
   static inline std::vector<std::string> files;
   // Overrides the whole handling step, so no box is shown and control returns to the code that
   // raised the assertion, which can then give its fallback answer.
   bool process(Type type, const char* file, U32, const char* message) override
   {
      messages.push_back(std::string(typeName(type)) + ": " + message);
      files.push_back(file);
      return false;
   }
};
} // namespace

// --- numbers -------------------------------------------------------------------------

// Checks convert(text) against each row's expected value.
template <typename T, typename Convert>
void expectConversions(std::initializer_list<std::pair<const char*, T>> rows, Convert convert)
{
   for (const auto& [text, value] : rows)
      EXPECT_EQ(value, convert(text)) << "text '" << text << "'";
}

TEST(StrToFloat, AcceptsOnlyPlainNumberCharacters)
{
   // Leading blanks are skipped and reading ends at a blank, so "3 4" gives 3. A character that no
   // plain number contains spoils the whole text: "12abc" is 0, not 12, and so are hexadecimal,
   // "inf" and "nan".
   expectConversions<F32>({{"12abc", 0.0f},
                           {" -1.5e3", -1500.0f},
                           {"\t2.25", 2.25f},
                           {"+.5", 0.5f},
                           {"1E2", 100.0f},
                           {"", 0.0f},
                           {"inf", 0.0f},
                           {"nan", 0.0f},
                           {"0x10", 0.0f},
                           {"3 4", 3.0f},
                           {"1,5", 0.0f},
                           {"-", 0.0f}},
                          strToFloat);
}

TEST(StrToBool, TrueInAnyCaseOrNonZeroNumber)
{
   // The word must match in full, so "truex" is false. Otherwise the text counts as a number under
   // the strict rule of strToFloat: "1abc" is false because it converts to 0, while "0.5" is true
   // because it is not cut to an integer.
   expectConversions<bool>({{"TRUE", true},
                            {"tRuE", true},
                            {"0.5", true},
                            {"-2", true},
                            {"yes", false},
                            {"0", false},
                            {"", false},
                            {"truex", false},
                            {"1abc", false},
                            {"false", false}},
                           strToBool);
}

TEST(StrToInt, ReadsLeadingDecimalAndSaturates)
{
   // Unlike strToFloat, this keeps the digits before the first foreign character: "12abc" gives
   // 12, and "0x1F" stops at the x and gives 0. Values out of range are held at the nearest limit
   // instead of wrapping.
   expectConversions<S32>({{"42", 42},
                           {" -7", -7},
                           {"12abc", 12},
                           {"abc", 0},
                           {"0x1F", 0},
                           {"+3", 3},
                           {"99999999999", S32_MAX},
                           {"-99999999999", S32_MIN}},
                          strToInt);
}

TEST(CharIs, ClassifiesBytesAboveSevenBitsWithoutFault)
{
   EXPECT_TRUE(charIsDigit('7'));
   EXPECT_FALSE(charIsDigit('a'));
   EXPECT_TRUE(charIsAlpha('Q'));
   EXPECT_TRUE(charIsAlNum('0'));
   EXPECT_FALSE(charIsAlNum('_'));
   EXPECT_TRUE(charIsSpace('\t'));
   EXPECT_FALSE(charIsSpace('x'));
   // A negative char must be classified, not used as an index below the table.
   for (char c : {'\xE9', '\x80', '\xFF'})
   {
      // Where char is signed, '\xE9' is -23, '\x80' is -128 and '\xFF' is -1. They belong to none
      // of these classes.
      EXPECT_FALSE(charIsDigit(c));
      EXPECT_FALSE(charIsAlpha(c));
      EXPECT_FALSE(charIsSpace(c));
   }
}

// --- comparing and searching ---------------------------------------------------------

TEST(StrCompare, ComparesUnsignedBytesAndAnswersMinusOneZeroOrOne)
{
   // Bytes compare as unsigned, so 0xE9 (233) sorts after 'a' (97); as a signed char it would be
   // -23 and sort before it. The answer is exactly -1, 0 or 1, not a difference: "a" against "z"
   // gives -1, not -25.
   struct Case
   {
      const char* a;
      const char* b;
      S32 result;
   } cases[] = {
       {"a", "\xE9", -1}, {"\xE9", "a", 1}, {"abc", "abc", 0}, {"ab", "abc", -1},
       {"a", "z", -1},    {"z", "a", 1},    {"", "", 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.result, strCompare(c.a, c.b)) << c.a << " vs " << c.b;
   // The texts differ at the fourth character, so a limit of 3 sees them as equal and a limit of 4
   // does not.
   EXPECT_EQ(0, strCompareN("abcX", "abcY", 3));
   EXPECT_EQ(-1, strCompareN("abcX", "abcY", 4));
   EXPECT_EQ(0, strCompareNoCase("Hello", "hELLO"));
   EXPECT_EQ(-1, strCompareNoCase("ABC", "abz"));
   EXPECT_EQ(1, strCompareNoCase("b", "A"));
   EXPECT_EQ(0, strCompareNoCaseN("ABcx", "abCy", 3));
   // Without case folding the first bytes would decide and give -1, as 'A' is below 'a'. Folded,
   // the first three match and 'z' against 'y' gives 1.
   EXPECT_EQ(1, strCompareNoCaseN("ABcz", "abCy", 4));
}

TEST(StrFind, FindsCharactersSubstringsAndSpans)
{
   const char* text = "path/to/file.ext";
   EXPECT_EQ(text + 4, strFindChar(text, '/'));
   EXPECT_EQ(text + 7, strFindLastChar(text, '/'));
   EXPECT_EQ(nullptr, strFindChar(text, '\\'));
   EXPECT_EQ(text + 8, strFindSubstring(text, "file"));
   EXPECT_EQ(nullptr, strFindSubstring(text, "files"));
   // Counts the leading characters that are in none of the set: four before the first slash. If no
   // character of the set occurs, the count is the whole length, 16.
   EXPECT_EQ(4u, strSpanExcluding(text, "/."));
   EXPECT_EQ(16u, strSpanExcluding(text, "#"));
}

TEST(StrTokenize, SkipsRunsOfDelimiters)
{
   // An array and not a pointer to a literal, because the tokenizer ends each token inside the
   // text itself.
   char text[] = ",a,b;;c;";
   std::vector<std::string> tokens;
   // The text is passed once; nullptr then continues where the last call stopped. Leading, doubled
   // and trailing delimiters yield no empty tokens.
   for (char* t = strTokenize(text, ",;"); t; t = strTokenize(nullptr, ",;"))
      tokens.push_back(t);
   EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), tokens);
}

TEST(StrCase, ChangesLettersInPlaceAndLeavesOtherBytes)
{
   char text[] = "MiXed 9 \xE9";
   // Compares pointers: the function changes the text in place and returns its argument.
   EXPECT_EQ(text, strToUpper(text));
   EXPECT_STREQ("MIXED 9 \xE9", text);
   EXPECT_EQ(text, strToLower(text));
   EXPECT_STREQ("mixed 9 \xE9", text);
}

// --- copying and joining --------------------------------------------------------------

TEST(StrCopyN, LeavesCutTextUnterminated)
{
   char dst[8];
   std::memset(dst, 'x', sizeof(dst));
   strCopyN(dst, "abcdef", 3);
   // Three characters are copied and the fourth byte is still 'x', so a caller that may cut the
   // text has to add the terminator itself.
   EXPECT_EQ(0, std::memcmp(dst, "abcx", 4));
   strCopy(dst, "hi");
   EXPECT_STREQ("hi", dst);
}

TEST(StrConcatN, AppendsAtMostNAndTerminates)
{
   char dst[16] = "ab";
   // The limit counts characters to append, not the size of the buffer. The caller must leave room
   // for them and for the terminator.
   strConcatN(dst, "cdef", 2);
   EXPECT_STREQ("abcd", dst);
   strConcat(dst, "XY");
   EXPECT_STREQ("abcdXY", dst);
}

TEST(StrJoin, AppendsListedTextsWithinSize)
{
   char dst[16];
   std::memset(dst, 'x', sizeof(dst));
   std::strcpy(dst, "ab");
   // The size covers the text already there and the terminator: "ab" and "cd" leave room for
   // "efg", and the rest is dropped. The closing nullptr ends the argument list and must not be
   // left out.
   strJoin(dst, 8, "cd", "efgh", "ij", nullptr);
   EXPECT_STREQ("abcdefg", dst) << "7 characters in all for size 8";
   EXPECT_EQ('x', dst[8]) << "nothing written past size";

   char empty[8] = "";
   EXPECT_STREQ("1-2", strJoin(empty, sizeof(empty), "1", "-", "2", nullptr));
}

TEST(StrJoin, TerminatesTextThatAlreadyFillsTheBuffer)
{
   char dst[4] = {'a', 'b', 'c', 'd'}; // no terminator
   // With no terminator within the size there is no room to append. The last byte becomes the
   // terminator, so 'd' is lost and "e" is not added.
   strJoin(dst, sizeof(dst), "e", nullptr);
   EXPECT_STREQ("abc", dst);
}

// --- formatting ---------------------------------------------------------------------

TEST(StrFormat, CutsToBufferAndReturnsFullLength)
{
   char buffer[16];
   std::memset(buffer, 'x', sizeof(buffer));
   // Returns the length the whole text would have had. A result not less than the size, here 20
   // against 8, tells the caller that the text was cut.
   EXPECT_EQ(20, strFormat(buffer, 8, "%s", "01234567890123456789"));
   EXPECT_STREQ("0123456", buffer);
   EXPECT_EQ('x', buffer[8]);

   EXPECT_EQ(5, strFormat(buffer, sizeof(buffer), "%d-%s", 12, "ab"));
   EXPECT_STREQ("12-ab", buffer);
}

TEST(ScratchFormat, SharesOneBufferCutAt4095Characters)
{
   const char* first = scratchFormat("%d", 1);
   EXPECT_STREQ("1", first);
   std::string longText(5000, 'q');
   const char* second = scratchFormat("%s", longText.c_str());
   // Both calls return the same buffer, so the second has overwritten the "1" that first pointed
   // to. A result must be used or copied before the next call.
   EXPECT_EQ(first, second);
   EXPECT_EQ(4095u, std::strlen(second));
}

// --- scanning -------------------------------------------------------------------------

TEST(StrScan, ConvertsFieldsAndReportsCount)
{
   S32 a = -1, b = -1;
   F32 f = 0;
   EXPECT_EQ(2, strScan("3 4", "%d %d", &a, &b));
   EXPECT_EQ(3, a);
   EXPECT_EQ(4, b);
   // Reading stops when the text runs out after 2.5, so just the first field is counted and a is
   // left as it was.
   EXPECT_EQ(1, strScan("2.5", "%g %d", &f, &a));
   EXPECT_EQ(2.5f, f);
   EXPECT_EQ(3, a) << "a field missing from the text keeps its value";
   EXPECT_EQ(0, strScan("", "%d", &a)) << "0, not EOF, for empty text";
   // A starred conversion reads the 1 but stores nothing: it takes no pointer and is not counted.
   EXPECT_EQ(1, strScan("1 2", "%*d %d", &a));
   EXPECT_EQ(2, a);
}

namespace
{
// Scans the text "0 1 2 ..." (count numbers, then textTail) with count "%d "
// conversions followed by formatTail, offering all 21 fields of v.
S32 scanNumbers(S32 count, const char* textTail, const char* formatTail, S32 (&v)[21])
{
   // The scanned numbers start at 0, so a field still at -1 was not written.
   std::fill(std::begin(v), std::end(v), -1);
   std::string text, format;
   for (S32 i = 0; i < count; ++i)
   {
      text += std::to_string(i) + " ";
      format += "%d ";
   }
   text += textTail;
   format += formatTail;
   // All 21 pointers are passed whatever the count, so each conversion in the format has a target
   // and the refusal can be tested without reading absent arguments.
   return strScan(text.c_str(), format.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                  &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16],
                  &v[17], &v[18], &v[19], &v[20]);
}
} // namespace

TEST(StrScan, RefusesFormatsWithNoOrTooManyConversions)
{
   S32 v[21];
   // One conversion over the limit of 20 refuses the whole format; the first 20 fields are not
   // filled either.
   EXPECT_EQ(0, scanNumbers(21, "", "", v));
   for (S32 x : v)
      EXPECT_EQ(-1, x) << "nothing written";
   EXPECT_EQ(20, scanNumbers(20, "", "", v));
   EXPECT_EQ(19, v[19]);
   // The text matches the format, but with no conversion in it the result is still 0.
   EXPECT_EQ(0, strScan("abc", "abc"));
}

TEST(StrScan, LiteralPercentIsNoConversion)
{
   // Twenty conversions and a literal "%%" stay within the limit.
   S32 v[21];
   // The text ends in a percent sign to match the "%%". Counting percent signs alone would put
   // this format over the limit and refuse it.
   EXPECT_EQ(20, scanNumbers(20, "%", "%%", v));
   EXPECT_EQ(19, v[19]);
   EXPECT_EQ(-1, v[20]);
}

TEST(SortArray, SortsWithCompareAndAcceptsEmptyArray)
{
   S32 values[] = {5, -2, 9, 0, 5};
   auto compare = [](const void* a, const void* b) -> S32
   { return *static_cast<const S32*>(a) - *static_cast<const S32*>(b); };
   sortArray(values, 5, sizeof(S32), compare);
   EXPECT_EQ((std::vector<S32>{-2, 0, 5, 5, 9}), std::vector<S32>(values, values + 5));
   // With a count of 0 the array pointer may be null.
   sortArray(nullptr, 0, sizeof(S32), compare);
}

// --- memory ---------------------------------------------------------------------------

TEST(Memory, DuplicatesTextAndMovesOverlappingRanges)
{
   char* copy = strDuplicate("text", __FILE__, __LINE__);
   ASSERT_NE(nullptr, copy);
   EXPECT_STREQ("text", copy);
   // The block may move, so the pointer is replaced by the result. The copy belongs to the caller
   // and is released with memFree, which also accepts null.
   copy = static_cast<char*>(memRealloc(copy, 64));
   EXPECT_STREQ("text", copy) << "realloc keeps contents";
   memFree(copy);
   memFree(nullptr);
   EXPECT_EQ(nullptr, strDuplicate(nullptr, __FILE__, __LINE__));

   char buffer[] = "abcdef";
   // Source bytes 0 to 3 overlap target bytes 2 to 5. A plain forward copy would read bytes it had
   // already overwritten and give "ababab".
   memMove(buffer + 2, buffer, 4);
   EXPECT_STREQ("ababcd", buffer);
   memSet(buffer, 'z', 2);
   memCopy(buffer + 4, "XY", 2);
   EXPECT_STREQ("zzabXY", buffer);
}

TEST(FreeMemoryDump, PrintsEmptyTotals)
{
   gPrintedLines.clear();
   Con::addConsumer(collectLine);
   freeMemoryDump();
   Con::removeConsumer(collectLine);
   ASSERT_EQ(1u, gPrintedLines.size());
   // The FreeMemoryDump script function is tested for this same line, so a change of wording
   // affects both tests.
   EXPECT_EQ("Total free blocks: 0  Max Depth: 0  Min Depth: 1000  Average Depth: 0.000000",
             gPrintedLines[0]);
}

TEST(OutputString, WritesFormattedTextToStandardOutput)
{
   testing::internal::CaptureStdout();
   Platform::outputString("%s %d\n", "value", 7);
   EXPECT_EQ("value 7\n", testing::internal::GetCapturedStdout());
}

// --- UTF-16 ---------------------------------------------------------------------------

TEST(StrCopyUTF16, CutsAtWholeCharactersAndTerminates)
{
   // 0xD83D and 0xDE00 form one character, so this is four characters in five units plus the
   // terminator.
   const UTF16 src[] = {'a', 'b', 0xD83D, 0xDE00, 'c', 0};
   UTF16 dst[8];
   // The size counts units including the terminator; the returned length leaves the terminator
   // out.
   EXPECT_EQ(5u, strCopyUTF16(dst, 8, src));
   EXPECT_EQ(0, std::memcmp(src, dst, sizeof(src)));
   EXPECT_EQ(2u, strCopyUTF16(dst, 4, src)) << "the pair does not fit in 3";
   EXPECT_EQ((std::vector<UTF16>{'a', 'b', 0}), std::vector<UTF16>(dst, dst + 3));
   // One unit more than the case before, and now both halves of the pair fit along with the
   // terminator.
   EXPECT_EQ(4u, strCopyUTF16(dst, 5, src));
   EXPECT_EQ(0xDE00, dst[3]);
   EXPECT_EQ(0, dst[4]);
   // A size of 0 has no room even for a terminator, and the answer is 0.
   EXPECT_EQ(0u, strCopyUTF16(dst, 0, src));
}

TEST(StrFormatUTF16, DecodesUTF8IntoUTF16)
{
   // Valid text gives one unit per character, or a surrogate pair above 0xFFFF: the four-byte row
   // is 0x1F600, which becomes 0xD83D 0xDE00. In the malformed rows each bad byte turns into its
   // own 0xFFFD, so the three bytes of an encoded surrogate give three. A real 0xFFFD in the text
   // passes through unchanged.
   struct Case
   {
      const char* text;
      std::vector<UTF16> units;
   } cases[] = {
       {"a\xC3\xA9", {'a', 0xE9}},
       {"\xE2\x82\xAC", {0x20AC}},
       {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
       {"\xEF\xBF\xBD!", {0xFFFD, '!'}},
       {"\xFFx", {0xFFFD, 'x'}},
       {"\xC0\x80", {0xFFFD, 0xFFFD}},             // overlong
       {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // a surrogate
       {"\xE2\x82", {0xFFFD, 0xFFFD}},             // cut at the end of the text
   };
   for (const Case& c : cases)
   {
      UTF16 dst[8];
      dsize_t n = strFormatUTF16(dst, 8, "%s", c.text);
      // Builds the vector from the returned length, so a wrong count fails as well as a wrong
      // unit.
      EXPECT_EQ(c.units, std::vector<UTF16>(dst, dst + n)) << "text " << c.text;
      EXPECT_EQ(0, dst[n]);
   }
}

TEST(StrFormatUTF16, FormatsAndCutsAtWholeCharacters)
{
   UTF16 dst[8];
   EXPECT_EQ(4u, strFormatUTF16(dst, 8, "%d.%d%c", 9, 0, 'c'));
   EXPECT_EQ((std::vector<UTF16>{'9', '.', '0', 'c', 0}), std::vector<UTF16>(dst, dst + 5));
   // Size 3 leaves two units for text. After 'a' one is free, but the next character needs two, so
   // it is dropped whole and the result is 1.
   EXPECT_EQ(1u, strFormatUTF16(dst, 3, "a\xF0\x9F\x98\x80"));
   EXPECT_EQ('a', dst[0]);
   EXPECT_EQ(0, dst[1]);
   // Unlike strFormat, the return value is the length written, 7, and not the 10 characters of the
   // full text.
   EXPECT_EQ(7u, strFormatUTF16(dst, 8, "%s", "0123456789"));
   EXPECT_EQ(0, dst[7]);
}

// --- identifiers and character sets ----------------------------------------------------

TEST(GuidEqual, ComparesAllSixteenBytes)
{
   U8 a[16], b[16];
   // Multiples of 17 give 16 different bytes, from 0 to 255, so none repeats.
   for (U8 i = 0; i < 16; ++i)
      a[i] = b[i] = U8(i * 17);
   EXPECT_TRUE(guidEqual(a, b));
   // Changes the last byte, which a comparison that stopped early would miss.
   b[15] ^= 1;
   EXPECT_FALSE(guidEqual(a, b));
}

TEST(GetCharSetName, NamesEveryCode)
{
   // The position in the list is the code, so the order matters: codes 3 and 4 are two spellings
   // with entries of their own.
   const char* names[] = {"ansi",       "symbol",      "shiftjis", "hangeul",    "hangul",
                          "gb2312",     "chinesebig5", "oem",      "johab",      "hebrew",
                          "arabic",     "greek",       "turkish",  "vietnamese", "thai",
                          "easteurope", "russian",     "mac",      "baltic"};
   for (U32 code = 0; code < 19; ++code)
      EXPECT_STREQ(names[code], getCharSetName(code)) << "code " << code;
   EXPECT_STREQ("mac", getCharSetName(17));
}

TEST(GetCharSetName, UnknownCodeRaisesFatalISVAndAnswersEmpty)
{
   // Swaps in the recorder first, since a Fatal-ISV report under an ordinary handler can end the
   // test process.
   PlatformAssert::destroy();
   PlatformAssert::create(new RecordingAssert);
   RecordingAssert::messages.clear();
   RecordingAssert::files.clear();
   // Codes run from 0 to 18, so 19 is the first one past the table and U32_MAX the largest
   // possible.
   EXPECT_STREQ("", getCharSetName(19));
   EXPECT_STREQ("", getCharSetName(U32_MAX));
   // Done before the checks, because a failing ASSERT_EQ leaves the test at once and would keep
   // the recorder installed for later tests.
   PlatformAssert::destroy();
   ASSERT_EQ(2u, RecordingAssert::messages.size());
   EXPECT_EQ("Fatal-ISV: getCharSetName - unknown charset! Update table in platformString!",
             RecordingAssert::messages[0]);
   // Looks for part of the path, as what comes before it depends on how the build names its source
   // files.
   EXPECT_NE(std::string::npos, RecordingAssert::files[0].find("platform/platformString"));
}

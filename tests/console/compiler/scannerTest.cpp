// The scanner's token table, comments, lines and string escapes.
#include "../compilerTestSupport.h"
#include "console/compiler/scanner.h"

#include "../../core/consoleCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>

using namespace Compiler;
using CompilerTest::lower;

namespace
{
// Runs the scanner over short texts and compares the tokens, printed as words, with expected
// strings; a second group checks how string escapes are collapsed and expanded. scan pulls tokens
// until the end of input and joins what describe returns for each, so one string shows token
// types, values and where scanning stopped. The escape tests call collapseEscape and expandEscape
// directly through two small wrappers that size the buffers. gSyntaxError is global, and a test
// that reads it has to clear it first.
std::string describe(const Token& token)
{
   char number[64];
   switch (token.type)
   {
   // Names are interned without regard to case: compare them lowered.
   case tok_VARIABLE: return "var:" + lower(token.text);
   case tok_IDENTIFIER: return "id:" + lower(token.text);
   case tok_STRING: return std::string("str:") + token.text;
   case tok_TAGGED_STRING: return std::string("tag:") + token.text;
   case tok_INTEGER: return "int:" + std::to_string(token.intValue);
   // The comma operator fills the buffer first and then yields it; the std::string result is built
   // before the local array goes away.
   case tok_FLOAT: return std::snprintf(number, sizeof(number), "float:%g", token.floatValue), number;
   // The four joining operators share one token type and differ in intValue, the code of the
   // character put between the operands: 10 for NL, 9 for TAB, 32 for SPC, and 0 for a plain @.
   case tok_opCAT: return "@" + std::to_string(token.intValue);
   case tok_ILLEGAL: return "ILLEGAL";
   default: return getTokenName(token.type);
   }
}

// Every token of text up to the end, separated by spaces.
std::string scan(const char* text, Dialect dialect = Dialect::CLike)
{
   freeNodes();
   Scanner scanner(dialect);
   scanner.setScanBuffer(text, "scan.cs");
   std::string out;
   for (Token token = scanner.next(); token.type != tok_END_OF_INPUT; token = scanner.next())
      out += (out.empty() ? "" : " ") + describe(token);
   return out;
}

struct ScanCase
{
   const char* text;
   // The expected token list; in the escape tests it holds the collapsed bytes instead.
   const char* tokens;
};

// A colon belongs to a variable name only when more of the name follows, so "%a:" gives two
// tokens. A fraction needs digits on both sides of the dot, and "0x" without digits falls apart
// into 0 and a name. 4294967297 is 2^32 + 1 and wraps to 1. Keywords are matched by case: "TRUE"
// is an identifier. An unclosed quote is one ILLEGAL token, after which scanning resumes behind
// the quote.
const ScanCase kCLikeCases[] = {
   {"%a:b", "var:%a:b"},
   {"%a:", "var:%a :"},
   {"%a::b $pref::x::y", "var:%a::b var:$pref::x::y"},
   {"%a::", "var:%a ::"},
   {"%1a", "ILLEGAL"},
   {"%1", "% int:1"},
   {"$= %= $x", "$= %= var:$x"},
   {"0x1F 0X1f 0x", "int:31 int:31 int:0 id:x"},
   {"1e3 1E+2 2.5e-1", "float:1000 float:100 float:0.25"},
   {"1. .5 1.5", "int:1 . . int:5 float:1.5"},
   {"1e", "int:1 id:e"},
   {"4294967297", "int:1"},
   {"true false TRUE If nl", "int:1 int:0 id:true id:if id:nl"},
   {"NL TAB SPC @", "@10 @9 @32 @0"},
   {"switch$ switch switchx", "switch$ switch id:switchx"},
   {"namespace function package datablock", "namespace function package datablock"},
   {"then end begin sub rem", "id:then id:end id:begin id:sub id:rem"},
   {"!$= <<= >>= == != >= <= && || ++ -- << >>", "!$= <<= >>= == != >= <= && || ++ -- << >>"},
   {"+= -= *= /= &= ^= |=", "+= -= *= /= &= ^= |="},
   {"a<<", "id:a <<"},
   {"a!$", "id:a ! ILLEGAL"},
   {"($ (:: (= ;=", "( ILLEGAL ( :: ( = ; ="},
   {"a::b", "id:a :: id:b"},
   {"? [ ] ( ) + - * / < > | . ! : ; { } , & % ^ ~ =",
    "? [ ] ( ) + - * / < > | . ! : ; { } , & % ^ ~ ="},
   {"# ` \\ $ \x01 \x7f \xff", "ILLEGAL ILLEGAL ILLEGAL ILLEGAL ILLEGAL ILLEGAL ILLEGAL"},
   {"\"a\\\"b\" 'tag'", "str:a\"b tag:tag"},
   {"\"open", "ILLEGAL id:open"},
   {"\"line\nend\"", "ILLEGAL id:line id:end ILLEGAL"},
   {"a // comment ; x\nb", "id:a id:b"},
   {"a /* x\n * y **/ b", "id:a id:b"},
   {"a\t\v\f\r\nb", "id:a id:b"},
};

// "begin" gives the same token as "do", and "sub" the same as "function". "rem" opens a comment
// only when white space follows; at the very end of the text it is a name.
const ScanCase kKeywordCases[] = {
   {"then end begin do sub function", "then end do do function function"},
   {"cfor to step namespace", "cfor to step id:namespace"},
   {"rem a comment\nx", "id:x"},
   {"rem\tcomment\nx", "id:x"},
   {"remx rem", "id:remx id:rem"},
   {"a /* b */", "id:a / * id:b * /"},
};
} // namespace

TEST(ScannerTest, TokenTableOfTheCLikeDialect)
{
   for (const ScanCase& c : kCLikeCases)
      EXPECT_EQ(c.tokens, scan(c.text)) << "text: " << c.text;
}

// A name longer than 255 characters is still one name, whole.
TEST(ScannerTest, LongNamesAreWhole)
{
   std::string name(300, 'n');
   EXPECT_EQ("id:" + name, scan(name.c_str()));
   EXPECT_EQ("var:%" + name, scan(("%" + name).c_str()));
}

TEST(ScannerTest, TokenTableOfTheKeywordDialect)
{
   for (const ScanCase& c : kKeywordCases)
      EXPECT_EQ(c.tokens, scan(c.text, Dialect::Keyword)) << "text: " << c.text;
}

TEST(ScannerTest, KeywordsCarryTheirLineAndLinesCountLineFeeds)
{
   Scanner scanner(Dialect::CLike);
   scanner.setScanBuffer("a\r\n/* one\ntwo */ if\n\nwhile", nullptr);
   EXPECT_EQ(tok_IDENTIFIER, scanner.next().type);
   Token ifToken = scanner.next();
   EXPECT_EQ(tok_rwIF, ifToken.type);
   EXPECT_EQ(3u, ifToken.intValue);
   Token whileToken = scanner.next();
   EXPECT_EQ(5u, whileToken.intValue);
   EXPECT_EQ(5, scanner.getCurrentLine());
}

TEST(ScannerTest, UnterminatedBlockCommentIsASyntaxErrorAndEndsTheInput)
{
   ConsoleCapture capture;
   // Cleared first, so that the true expected below comes from this scan.
   gSyntaxError = false;
   EXPECT_EQ("id:a", scan("a /* never closed\n"));
   EXPECT_TRUE(gSyntaxError);
   ASSERT_EQ(1u, capture.errors().size());
   // The line is where the input ran out, not where the comment opened: the one line feed inside
   // it gives 2.
   EXPECT_EQ("scan.cs Line: 2 - Syntax error.", capture.errors()[0]);
}

// --- escapes -------------------------------------------------------------------------------

namespace
{
// The collapsed bytes of text, or "malformed".
std::string collapsed(const char* text)
{
   std::string buffer(text);
   // Collapsing works in place and can lengthen the text: a leading byte 1 gets a byte 2 in front,
   // so "\x01plain" grows by one.
   buffer.resize(buffer.size() + 2);
   if (!collapseEscape(buffer.data()))
      return "malformed";
   // Building from c_str() stops at the first zero and drops the padding, which would otherwise
   // make the comparison fail.
   return std::string(buffer.c_str());
}

std::string expanded(const std::string& text)
{
   // The worst case is four characters for one byte, such as "\x08", plus the terminator.
   std::vector<char> buffer(text.size() * 4 + 1);
   expandEscape(buffer.data(), U32(buffer.size()), text.c_str());
   return buffer.data();
}
} // namespace

TEST(ScannerTest, EscapesCollapse)
{
   // The color codes are not contiguous: \c0 to \c6 give 1 to 7, but \c7 gives 0x0b, so tab and
   // line feed stay free. An unknown letter such as \q stands for itself, while an incomplete \x
   // or \c is malformed.
   const ScanCase cases[] = {
      {"\\c0", "\x02\x01"},
      {"x\\c0", "x\x01"},
      {"\\c1\\c7\\c8\\c9", "\x02\x0b\x0c\x0e"},
      {"\\cr\\cp\\co", "\x0f\x10\x11"},
      {"\\n\\r\\t", "\n\r\t"},
      {"\\x41\\x6a\\x6A", "Ajj"},
      {"\\\\ \\\" \\' \\q", "\\ \" ' q"},
      {"\\xZZ", "malformed"},
      {"ab\\x4", "malformed"},
      {"\\x", "malformed"},
      {"\\cz", "malformed"},
      {"\\c", "malformed"},
      {"\x01plain", "\x02\x01plain"},
   };
   for (const ScanCase& c : cases)
      EXPECT_EQ(c.tokens, collapsed(c.text)) << "text: " << c.text;
}

TEST(ScannerTest, EscapesExpand)
{
   EXPECT_EQ("\\t\\n\\r\\\"\\'\\\\", expanded("\t\n\r\"'\\"));
   EXPECT_EQ("\\c0\\c6\\c7\\c8\\c9\\cr\\cp\\co", expanded("\x01\x07\x0b\x0c\x0e\x0f\x10\x11"));
   // A control byte without a short form becomes \x and two upper-case digits; bytes above 127
   // pass unchanged.
   EXPECT_EQ("\\x08\\x1F plain \xc3\xa9", expanded("\x08\x1f plain \xc3\xa9"));
}

TEST(ScannerTest, ExpandStopsAtAWholeEscapeThatDoesNotFit)
{
   char buffer[5];
   // "ab" plus the two characters of the escape plus the terminator fill the 5 bytes exactly; the
   // returned length leaves out the terminator.
   EXPECT_EQ(4u, expandEscape(buffer, sizeof(buffer), "ab\ncd"));
   EXPECT_STREQ("ab\\n", buffer);
   // With one byte less the escape is dropped whole instead of leaving a lone backslash.
   EXPECT_EQ(2u, expandEscape(buffer, 4, "ab\ncd"));
   EXPECT_STREQ("ab", buffer);
}

TEST(ScannerTest, CollapseOfExpandGivesTheTextBack)
{
   // The seed is printed on failure so that the failing text can be generated again.
   U32 seed = std::random_device()();
   std::mt19937 random(seed);
   for (U32 round = 0; round < 2000; round++)
   {
      std::string text;
      U32 length = random() % 24;
      // Bytes run from 1 to 255; a zero would end the C string early.
      for (U32 i = 0; i < length; i++)
         text += char(1 + random() % 255);
      if (!text.empty() && text[0] == 1)
         text[0] = 'x'; // a leading 1 collapses with the tag-guard prefix
      ASSERT_EQ(text, collapsed(expanded(text).c_str())) << "seed " << seed << " round " << round;
   }
}

TEST(ScannerTest, StringTokensCollapseAndAMalformedEscapeEndsTheInput)
{
   EXPECT_EQ("str:a\nb tag:\x02\x01x", scan("\"a\\nb\" '\\c0x'"));
   // Unlike an unclosed quote, a malformed escape leaves no ILLEGAL token: the input ends there
   // and b and c are not seen.
   EXPECT_EQ("id:a", scan("a \"\\xZZ\" b c"));
}

// The console function library's text functions, called by name through the
// console as scripts call them: unit lists, string functions, tagged strings
// and escapes, argument counts.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "console/consoleInternal.h"
#include "console/sim.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One call: the function and its arguments, and the expected result.
struct CallCase
{
   // The first entry is the function's name and the rest are its arguments, all as text.
   std::vector<std::string> call;
   std::string expected;
};

// Each row is called by name and compared as text. The label shows a failing row as, for example,
// [getWord][a  b][1], where the brackets make blanks and empty arguments visible. EXPECT lets the
// remaining rows run after a failure.
void expectAll(const std::vector<CallCase>& cases)
{
   for (const CallCase& c : cases)
   {
      std::string shown;
      for (const std::string& part : c.call)
         shown += "[" + part + "]";
      EXPECT_EQ(c.expected, callScriptTexts(c.call)) << shown;
   }
}
} // namespace

TEST(UnitLists, WordsFieldsAndRecords)
{
   // Units are split at every single separator, so "a  b" has three words: "a", an empty one and
   // "b". One trailing separator adds no unit: "a b " counts 2. Setting past the end pads with
   // empty units, so word 3 of "a b" gives "a b  x". Removing the last unit also takes the
   // separator before it. Fields also split at newlines, so "a b\tc\nd" has three, while records
   // split at newlines alone.
   expectAll({
       {{"getWord", "a  b", "1"}, ""},
       {{"getWord", "a  b", "2"}, "b"},
       {{"getWord", "a  b", "3"}, ""},
       {{"getWordCount", "a  b"}, "3"},
       {{"getWordCount", "a b"}, "2"},
       {{"getWordCount", "a b "}, "2"},
       {{"getWordCount", ""}, "0"},
       {{"getWords", "a b c d", "1", "2"}, "b c"},
       {{"getWords", "a b c d", "2"}, "c d"},
       {{"getWords", "a b", "5"}, ""},
       {{"setWord", "a b", "3", "x"}, "a b  x"},
       {{"setWord", "a b c", "1", "x"}, "a x c"},
       {{"setWord", "a b c", "2", "x"}, "a b x"},
       {{"removeWord", "a b c", "2"}, "a b"},
       {{"removeWord", "a b c", "0"}, "b c"},
       {{"removeWord", "a b c", "5"}, "a b c"},
       {{"removeWord", "a", "0"}, ""},
       {{"getField", "one two\tthree", "0"}, "one two"},
       {{"getField", "one two\tthree", "1"}, "three"},
       {{"getFieldCount", "a b\tc\nd"}, "3"},
       {{"setField", "a\tb", "1", "x y"}, "a\tx y"},
       {{"getRecord", "a b\tc\nd", "0"}, "a b\tc"},
       {{"getRecords", "r0\nr1\nr2", "1"}, "r1\nr2"},
       {{"removeRecord", "r0\nr1\nr2", "1"}, "r0\nr2"},
       {{"getRecordCount", "r0\nr1\n"}, "2"},
       {{"firstWord", "a\tb c"}, "a\tb"},
       {{"restWords", "a\tb c"}, "c"},
       {{"restWords", "abc"}, ""},
   });
}

TEST(UnitLists, NextTokenStoresTheTokenAndReturnsTheRest)
{
   // Separators before the token are skipped, and so is the run after it: ";;a;;b;c" yields the
   // token "a" and the rest "b;c".
   EXPECT_EQ("b;c", callScriptTexts({"NextToken", ";;a;;b;c", "nextTokenTest", ";"}));
   // With no script frame pushed here, the token lands in a global variable, although the name was
   // given without a dollar sign.
   EXPECT_STREQ("a", Con::getVariable("$nextTokenTest"));
   // With a frame on the stack the same call stores into that frame's local variable, here %tok.
   Con::evalState().pushFrame(StringTable::insert("caller"), nullptr);
   EXPECT_EQ("", callScriptTexts({"NextToken", "last", "tok", " "}));
   VariableEntry* local = Con::evalState().findVariable(StringTable::insert("%tok"));
   ASSERT_NE(nullptr, local);
   EXPECT_STREQ("last", local->getStringValue());
   Con::evalState().popFrame();
}

TEST(StringFunctions, Table)
{
   // Some rows need tracing. Replacement runs left to right without overlap, so "aaa" with "aa" to
   // "b" gives "ba". strswiz takes characters alternately from the back and the front: f, a, e, b,
   // d, c. strpos counts from the start of the text even when given an offset, hence 5 for the
   // second "c". The byte E9 is read as a signed char: 233 - 256 = -23.
   expectAll({
       {{"strformat", "%5.2f", "3.14159"}, " 3.14"},
       {{"strformat", "%03d", "7"}, "007"},
       {{"strformat", "%x", "255"}, "ff"},
       {{"strformat", "%c", "65"}, "A"},
       {{"strformat", "100%% of %d", "5"}, "100% of 5"},
       {{"strreplace", "aaa", "aa", "b"}, "ba"},
       {{"strreplace", "abc", "", "x"}, "abc"},
       {{"strreplace", "a.b.c", ".", "::"}, "a::b::c"},
       {{"getSubStr", "abcdef", "2", "3"}, "cde"},
       {{"getSubStr", "abcdef", "4", "10"}, "ef"},
       {{"getSubStr", "abc", "9", "1"}, ""},
       {{"strswiz", "abcdef", "6"}, "faebdc"},
       {{"strswiz", "abcdef", "3"}, "fae"},
       {{"strswiz", "ab", "9"}, "ba"},
       {{"stripTrailingSpaces", "name__ "}, "name"},
       {{"stripTrailingSpaces", "_ _"}, ""},
       {{"endswith", "file.CS", ".cs"}, "1"},
       {{"endswith", "s", "abc"}, "0"},
       {{"endswith", "", ""}, "1"},
       {{"startswith", "Hello", "he"}, "1"},
       {{"startswith", "", "a"}, "0"},
       {{"strpos", "abcabc", "c", "3"}, "5"},
       {{"strpos", "abc", "a", "-1"}, "-1"},
       {{"strpos", "abc", "a", "9"}, "-1"},
       {{"strstr", "abc", "x"}, "-1"},
       {{"strchr", "a.b.c", "."}, ".b.c"},
       {{"strrchr", "a.b.c", "."}, ".c"},
       {{"strrchrpos", "a.b.c", "."}, "3"},
       {{"strchr", "abc", ""}, ""},
       {{"trim", " \t a b \n"}, "a b"},
       {{"ltrim", "  a "}, "a "},
       {{"rtrim", "  a "}, "  a"},
       {{"stripChars", "a-b_c", "-_"}, "abc"},
       {{"strupr", "aBc1"}, "ABC1"},
       {{"strlwr", "aBc1"}, "abc1"},
       {{"strasc", "\xE9"}, "-23"},
       {{"strasc", ""}, "0"},
       {{"countBits", "255"}, "8"},
       {{"countBits", "-1"}, "32"},
       {{"isspace", "a b", "1"}, "1"},
       {{"isspace", "a b", "3"}, "0"},
       {{"isalnum", "a_", "1"}, "0"},
       {{"isalnum", "a_", "-1"}, "0"},
       {{"stricmp", "ABC", "abc"}, "0"},
       {{"strlen", "abcd"}, "4"},
   });
}

TEST(StringFunctions, BadFormatsAndRangesAreErrors)
{
   // The function has one value to format, so it accepts exactly one conversion of a kind it can
   // supply. "%d and %d" and "%*d" would each consume a second argument, and the last three ask
   // for types it refuses.
   for (const char* format : {"no conversion", "%d and %d", "%*d", "%s", "%n", "%ld"})
   {
      // A new capture per format keeps the count at one error for each, whatever the earlier
      // formats printed.
      ConsoleCapture capture;
      EXPECT_EQ("", callScriptTexts({"strformat", format, "1"})) << format;
      ASSERT_EQ(1u, capture.errors().size()) << format;
      EXPECT_EQ("strFormat: Invalid format string!\n", capture.errors()[0]);
   }
   ConsoleCapture capture;
   // A negative start is an error with an empty result, unlike a start past the end, which the
   // table above shows to be silently empty.
   EXPECT_EQ("", callScriptTexts({"getSubStr", "abc", "-1", "2"}));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("getSubStr(...): error, starting position and desired length must be >= 0: (-1, 2)",
             capture.errors()[0]);
}

TEST(StringFunctions, LongResultsAreCutToTheFormatBuffer)
{
   // The format asks for 200 characters and 63 come back, which with the terminating zero fill 64
   // bytes. The front is kept, so the result begins with the padding and the digit 5 is lost.
   std::string result = callScriptTexts({"strformat", "%0200d", "5"});
   EXPECT_EQ(63u, result.size());
   EXPECT_EQ('0', result[0]);
}

TEST(TaggedStrings, DetagAndGetTag)
{
   // A tagged string is the byte 1, a number, a blank and the text. Without the blank, detag
   // yields nothing and getTag yields the whole number; untagged text passes through both. The
   // literals are split after \x01 because the digits of "12" would otherwise be read as part of
   // the hex escape.
   expectAll({
       {{"detag", "\x01"
                  "12 hello there"},
        "hello there"},
       {{"detag", "\x01"
                  "12"},
        ""},
       {{"detag", "plain text"}, "plain text"},
       {{"getTag", "\x01"
                   "12 hello"},
        "12"},
       {{"getTag", "\x01"
                   "34"},
        "34"},
       {{"getTag", "plain"}, "plain"},
   });
}

TEST(Escapes, CollapseUndoesExpand)
{
   // The three control bytes take different forms: 01 and 0F have short colour escapes, \c0 and
   // \cr, while 1B has none and is written in hex.
   std::string raw = "tab\there \"quoted\" back\\slash \x01\x0F\x1B";
   std::string expanded = callScriptTexts({"expandEscape", raw});
   EXPECT_EQ("tab\\there \\\"quoted\\\" back\\\\slash \\c0\\cr\\x1B", expanded);
   EXPECT_EQ(raw, callScriptTexts({"collapseEscape", expanded}));
   // An unknown letter loses its backslash, so \q becomes q. \x4 lacks its second hex digit and
   // \cz names no colour code, so both are kept as written.
   EXPECT_EQ("q \\x4 \\cz", callScriptTexts({"collapseEscape", "\\q \\x4 \\cz"})) << "malformed ones stay";
   EXPECT_EQ("\\", callScriptTexts({"collapseEscape", "\\"}));
}

TEST(LibraryCalls, ArgumentCountsAreChecked)
{
   ConsoleCapture capture;
   // The count includes the function's name, so this call has one argument where strlen needs two.
   // The function is not run, and the result is empty.
   EXPECT_EQ("", callScriptTexts({"strlen"}));
   ASSERT_EQ(2u, capture.warnings().size());
   EXPECT_EQ("::strlen - wrong number of arguments.", capture.warnings()[0]);
   EXPECT_EQ("usage: (string str)", capture.warnings()[1]);
}

TEST(LibraryCalls, EchoWarnErrorJoinTheirArguments)
{
   ConsoleCapture capture;
   callScriptTexts({"echo", "a", "b", "c"});
   callScriptTexts({"warn", "w", "1"});
   callScriptTexts({"error", "e", "2"});
   // The arguments are joined without a separator, and each function prints one message at its own
   // level. The size is asserted first because the entries are then read by index.
   ASSERT_EQ(3u, capture.all().size());
   EXPECT_EQ((std::pair<U32, std::string>(Con::Normal, "abc")), capture.all()[0]);
   EXPECT_EQ((std::pair<U32, std::string>(Con::Warning, "w1")), capture.all()[1]);
   EXPECT_EQ((std::pair<U32, std::string>(Con::Error, "e2")), capture.all()[2]);
}

TEST(LibraryCalls, CallVariablesAndTrace)
{
   Con::setVariable("$callTest", "value");
   // The first argument of call names the function to run and the rest are handed on to it.
   EXPECT_EQ("value", callScriptTexts({"call", "getVariable", "$callTest"}));
   EXPECT_EQ("1", callScriptTexts({"isFunction", "strlen"}));
   EXPECT_EQ("0", callScriptTexts({"isFunction", "noSuchFunctionAnywhere"}));
   ConsoleCapture capture;
   callScriptTexts({"trace", "1"});
   EXPECT_TRUE(Con::evalState().traceOn);
   // Tracing is shared console state that indents printed lines by frame depth, so it must be off
   // again when the test ends.
   callScriptTexts({"trace", "0"});
   ASSERT_EQ(2u, capture.all().size());
   EXPECT_EQ("Console trace is on.", capture.all()[0].second);
   EXPECT_EQ("Console trace is off.", capture.all()[1].second);
}

TEST(LibraryCalls, BacktraceNamesEachFrame)
{
   Con::EvalState& state = Con::evalState();
   // Frames are pushed outermost first and printed in that order. A frame without a namespace
   // shows the bare function name, one with a namespace shows both, joined by "::".
   state.pushFrame(StringTable::insert("outer"), nullptr);
   state.pushFrame(StringTable::insert("method"), Namespace::find(StringTable::insert("BtClass")));
   ConsoleCapture capture;
   callScriptTexts({"backtrace"});
   // Both frames are popped before the assertions, since a failing ASSERT returns at once and
   // would leave them on the shared stack.
   state.popFrame();
   state.popFrame();
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("BackTrace: ->outer->BtClass::method", capture.all()[0].second);
}

// The console core: printing, the console log file, variables by name, calls
// of methods by name, file name expansion and the parser registry.
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/compiler/compiler.h"
#include "console/consoleInternal.h"
#include "console/consoleLogger.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Drops the levels and keeps the texts in the order they were printed.
std::vector<std::string> printedLines(const ConsoleCapture& capture)
{
   std::vector<std::string> lines;
   for (const auto& line : capture.all())
      lines.push_back(line.second);
   return lines;
}

// The time in milliseconds that the replaced clock returns; a test sets it before each print.
U32 gFakeTicks = 0;
U32 fakeTicks()
{
   return gFakeTicks;
}

// The filter is a plain function without a context argument, so the test steers it through this
// flag.
bool gVeto = false;
bool vetoFilter(S32, const char* text)
{
   // Returning false drops the message. That happens only with the flag set and "secret" in the
   // text.
   return !(gVeto && std::string(text).find("secret") != std::string::npos);
}
} // namespace

// --- printing --------------------------------------------------------------------------

TEST(ConsolePrinting, TraceIndentsThreeBlanksPerScriptFrame)
{
   ConsoleCapture capture;
   Con::EvalState& eval = Con::evalState();
   eval.traceOn = true;
   // The depth is set by hand with no frames behind it: 2 frames at 3 blanks each make 6. It must
   // go back to 0 before any code relies on the real stack.
   eval.frameDepth = 2;
   Con::printf("x");
   eval.frameDepth = 0;
   Con::printf("y");
   eval.traceOn = false;
   EXPECT_EQ((std::vector<std::string>{"      x", "y"}), printedLines(capture));
}

TEST(ConsolePrinting, TimeStampsCountFromTheFirstStampedMessage)
{
   ConsoleCapture capture;
   // A clock set by the test makes the stamps exact; the real one would differ on every run.
   Con::setTimestampClock(&fakeTicks);
   Con::setBoolVariable("$pref::Console::useTimestamp", true);
   // The first stamped message sets the zero point, so 70000 prints as 0.000, 71500 as 1.500 and
   // the last as 12345.678. The number is padded to 8 characters, and a longer one widens the
   // stamp without being cut.
   gFakeTicks = 70000;
   Con::printf("first");
   gFakeTicks = 71500;
   Con::printf("x");
   gFakeTicks = 70000 + 12345678;
   Con::printf("late");
   // Both settings are global. Left in place, they would put stamps on the lines of later tests.
   Con::setBoolVariable("$pref::Console::useTimestamp", false);
   Con::setTimestampClock(nullptr);
   EXPECT_EQ((std::vector<std::string>{"[+   0.000]first", "[+   1.500]x", "[+12345.678]late"}),
             printedLines(capture));
}

TEST(ConsolePrinting, LongMessagesAreCutToTheBuffer)
{
   ConsoleCapture capture;
   // The text has to be longer than MaxMessageLength for this test to show any cutting. One place
   // of the buffer goes to the terminating zero, hence the length less one in the comparison.
   std::string longText(5000, 'a');
   Con::printf("%s", longText.c_str());
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ(longText.substr(0, Con::MaxMessageLength - 1), capture.all()[0].second);
}

TEST(ConsolePrinting, LevelsCategoriesAndTheFilter)
{
   ConsoleCapture capture;
   // The category is given to the call, but the capture records only the level and the text.
   Con::warnfWithCategory(6, "w%d", 1);
   Con::errorf(Con::Script, "e%d", 2);
   // Installed after the first two messages, so only the last two pass through it. "a secret" is
   // missing from the expected list because a vetoed message does not reach the consumers.
   Con::setMessageFilter(&vetoFilter);
   gVeto = true;
   Con::printf("a secret");
   Con::printf("public");
   // The flag stays set after this test, so the filter itself has to be removed.
   Con::setMessageFilter(nullptr);
   std::vector<std::pair<U32, std::string>> expected = {
      {Con::Warning, "w1"}, {Con::Error, "e2"}, {Con::Normal, "public"}};
   EXPECT_EQ(expected, capture.all());
}

// A quiet console drops every message unformatted, the warnings of calls to
// missing methods and objects included, while scripts run as before; once
// it is not quiet, the same calls warn again.
TEST(ConsolePrinting, AQuietConsoleDropsMessagesAndScriptsRunTheSame)
{
   const char* script = "$quietA = QuietTarget.noSuchMethod(3, 4.5);"
                        "$quietB = NoSuchQuietObject.foo(5);"
                        "echo(\"echoed\"); $quietC = 1 + 2;";
   SimObject target;
   target.assignName("QuietTarget");
   // The script looks the object up by name, which works only once it is registered.
   ASSERT_TRUE(target.registerObject());
   // The quiet round comes first, and the second shows that the same calls do warn, so the silence
   // was not for lack of messages.
   for (bool quiet : {true, false})
   {
      ConsoleCapture capture;
      Con::setQuiet(quiet);
      EXPECT_EQ(quiet, Con::isQuiet());
      Con::printf("plain %d", 1);
      Con::errorf(Con::Script, "error %d", 2);
      // An old value is stored first so that the empty text found later proves the assignment ran.
      // A variable that was not set would read as empty too.
      Con::setVariable("$quietA", "old");
      Con::setVariable("$quietB", "old");
      Con::evaluate(script, false, "quiet.cs");
      // Switched back before the checks, as a failing ASSERT leaves the test at once and would
      // keep the console quiet for later tests.
      Con::setQuiet(false);
      EXPECT_STREQ("", Con::getVariable("$quietA"));
      EXPECT_STREQ("", Con::getVariable("$quietB"));
      EXPECT_STREQ("3", Con::getVariable("$quietC"));
      if (quiet)
      {
         EXPECT_TRUE(capture.all().empty()) << capture.all().front().second;
         continue;
      }
      const std::vector<std::string> warnings = capture.warnings();
      // The missing method gives two warnings, the second naming the object; the missing object
      // gives one. That makes three, in script order.
      ASSERT_EQ(3u, warnings.size());
      EXPECT_NE(std::string::npos, warnings[0].find("Unknown command noSuchMethod."));
      EXPECT_NE(std::string::npos, warnings[1].find("QuietTarget"));
      EXPECT_NE(std::string::npos, warnings[2].find("Unable to find object: 'NoSuchQuietObject'"));
      EXPECT_EQ((std::vector<std::string>{"plain 1", "echoed"}), capture.at(Con::Normal));
      EXPECT_EQ(std::vector<std::string>{"error 2"}, capture.errors());
   }
   // The object lives on the stack, so it must leave the console's tables before it is destroyed.
   target.unregisterObject();
}

// Before anything shows messages, each line goes to the terminal's stream
// at once, also when that stream is a pipe (a launcher reading the output
// sees each line as it is printed, not when the process ends). Checked in a
// child process, where the consumer a logger of an earlier test installed
// can be taken away.
TEST(ConsolePrinting, WithoutConsumersEachLineReachesAPipeAtOnce)
{
   int ends[2];
   ASSERT_EQ(0, pipe(ends));
   // fork copies unwritten output along with the process. Without this flush the child's copy
   // could end up in the pipe ahead of the expected line.
   std::fflush(stdout);
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      // This changes only the child's copy of the consumer list; the parent keeps its logger.
      Con::removeConsumer(&ConsoleLogger::logCallback);
      // From here on the child's standard output is the pipe. A failed assertion in the child
      // would not reach the parent's test result, so failure is reported through the exit code.
      if (dup2(ends[1], STDOUT_FILENO) < 0)
         _exit(2);
      Con::printf("piped line %d", 7);
      _exit(0);
   }
   // The parent must give up its own write end. Otherwise, if the child printed nothing, the read
   // below would wait forever instead of finding the end of the data.
   close(ends[1]);
   int status = 0;
   // Waiting before reading is possible because one short line fits in the pipe, so the child does
   // not block on writing it.
   ASSERT_EQ(child, waitpid(child, &status, 0));
   ASSERT_TRUE(WIFEXITED(status));
   ASSERT_EQ(0, WEXITSTATUS(status));
   // _exit flushes no stream: only what the print itself wrote is there.
   std::string got(64, '\0');
   const ssize_t count = read(ends[0], got.data(), got.size());
   close(ends[0]);
   // Zero means the child ended without writing anything, and a negative count means the read
   // failed. Only after this check can the count be used as a length.
   ASSERT_GT(count, 0);
   got.resize(size_t(count));
   EXPECT_EQ("piped line 7\n", got);
}

TEST(ConsolePrinting, StripColorCodesKeepsLayoutBytesOnly)
{
   // The codes 01, C8 and 11 are removed, while tab, newline, carriage return and backspace stay.
   // The literal is split after \x01 and \x08 because the letters that follow, b and f, would be
   // read as hex digits.
   char text[] = "a\x01" "b\tc\nd\re\x08" "f\xC8g\x11h";
   // Works in place, so the text must be a writable array; it can only get shorter.
   Con::stripColorCodes(text);
   EXPECT_STREQ("ab\tc\nd\re\x08" "fgh", text);
}

TEST(ConsolePrinting, ExpandEscapeWritesScriptEscapes)
{
   // The colour codes skip the bytes that mean backspace, tab, newline and carriage return: 07 is
   // \c6 and 0B is \c7. Bytes without a short form, such as 12 and 1F, are written in hex.
   const char* source = "a\tb\n\"q\"'\\\x01\x07\x0B\x0C\x0E\x0F\x10\x11\x12\x1F~";
   // One byte can grow to four characters, as 12 does in \x12. The 20 source bytes need at most 80
   // and the terminating zero, which fits.
   char out[128];
   Con::expandEscape(out, source);
   EXPECT_STREQ("a\\tb\\n\\\"q\\\"\\'\\\\\\c0\\c6\\c7\\c8\\c9\\cr\\cp\\co\\x12\\x1F~", out);
}

// --- the console log file -----------------------------------------------------------------

class ConsoleLogFile : public testing::Test
{
protected:
   // The log is written as console.log in the current directory, so each test moves into a
   // directory of its own. The old path is saved first for TearDown to restore.
   void SetUp() override
   {
      mSaved = std::filesystem::current_path();
      std::filesystem::current_path(mDir.path());
   }
   void TearDown() override
   {
      // Logging is switched off before the directory changes back and before mDir is destroyed, so
      // no log file is left open for the next test.
      Con::setLogMode(0);
      std::filesystem::current_path(mSaved);
   }
   // Reads raw bytes, which keeps the carriage returns visible to the comparisons.
   std::string logText() const
   {
      std::vector<U8> bytes = readFileBytes(mDir / "console.log");
      return std::string(bytes.begin(), bytes.end());
   }
   // The text after a date header line, which must come first.
   std::string afterHeader(const std::string& text) const
   {
      std::smatch match;
      // Matches only at the very start of the text. Day and month may have one digit, while the
      // time has two in each part. The line break belongs to the match, so the suffix begins with
      // the first logged line.
      std::regex header("^//-------------------------- \\d{1,2}/\\d{1,2}/\\d{4} -- "
                        "\\d\\d:\\d\\d:\\d\\d -----\r\n");
      if (!std::regex_search(text, match, header))
         return "<no header>" + text;
      return match.suffix();
   }
   TempDir mDir;
   std::filesystem::path mSaved;
};

TEST_F(ConsoleLogFile, KeepOpenModeTruncatesOnceAndSplitsLines)
{
   // The old content shows the truncation: the header check fails if these bytes are still there.
   writeFileBytes(mDir / "console.log", {'o', 'l', 'd', '\n'});
   Con::setLogMode(2);
   // In the file a tab becomes "^", and a newline inside the message splits it into two lines,
   // each ending in \r\n.
   Con::printf("a\tb\nc");
   Con::setLogMode(2); // same mode: neither closed nor truncated
   Con::printf("d");
   Con::setLogMode(0);
   EXPECT_EQ("a^b\r\nc\r\nd\r\n", afterHeader(logText()));
}

TEST_F(ConsoleLogFile, ConsumersSeeTheMessageUnchanged)
{
   // The capture sees the tab and the newline as printed; the changes made for the file apply to
   // the file alone.
   ConsoleCapture capture;
   Con::setLogMode(2);
   Con::printf("a\tb\nc");
   EXPECT_EQ(std::vector<std::string>{"a\tb\nc"}, printedLines(capture));
}

TEST_F(ConsoleLogFile, AppendModeKeepsTheFileAndAddsAHeaderPerSwitchOn)
{
   // The file begins with one complete line of 5 bytes, which the test uses to find where the
   // appended part starts.
   writeFileBytes(mDir / "console.log", {'o', 'l', 'd', '\r', '\n'});
   Con::setLogMode(1);
   Con::printf("one");
   Con::printf("two");
   Con::setLogMode(0);
   // Printed while logging is off, so it must not appear between the two sections.
   Con::printf("not logged");
   Con::setLogMode(1);
   Con::printf("three");
   Con::setLogMode(0);
   std::string text = logText();
   // Must hold before the text is cut at position 5, since cutting a shorter string there throws
   // an exception.
   ASSERT_EQ("old\r\n", text.substr(0, 5));
   std::string rest = afterHeader(text.substr(5));
   // "one" and "two" with their line ends make 5 bytes each, so the second header starts at
   // position 10.
   EXPECT_EQ("one\r\ntwo\r\n", rest.substr(0, 10));
   EXPECT_EQ("three\r\n", afterHeader(rest.substr(10)));
}

TEST_F(ConsoleLogFile, ModeZeroWritesNothing)
{
   // Logging is off at this point, as TearDown leaves it for the tests of this fixture. Not even
   // an empty file may appear.
   Con::printf("nothing");
   EXPECT_FALSE(std::filesystem::exists(mDir / "console.log"));
}

// --- variables -------------------------------------------------------------------------------

ConsoleMethod(SimObject, testEchoArgs, const char*, 2, 0, "(...)")
{
   // Joins everything received, starting with the method name and the object's id, so that a test
   // can see exactly what was passed.
   std::string joined;
   for (S32 i = 0; i < argc; ++i)
      joined += std::string(i ? "," : "") + argv[i];
   // Sized from the joined text plus one byte for the terminating zero, since the number of
   // arguments has no upper limit.
   char* buffer = Con::getReturnBuffer(U32(joined.size() + 1));
   std::strcpy(buffer, joined.c_str());
   return buffer;
}

TEST(ConsoleVariables, NamesIgnoreCaseAndTheDollar)
{
   Con::setVariable("TestVar::Name", "abc");
   EXPECT_STREQ("abc", Con::getVariable("$testvar::name"));
   Con::setIntVariable("$TestVar::Int", 12);
   EXPECT_EQ(12, Con::getIntVariable("TestVar::Int"));
   // The second argument is what an unset variable yields.
   EXPECT_EQ(5, Con::getIntVariable("TestVar::Missing", 5));
   EXPECT_TRUE(Con::getBoolVariable("TestVar::Missing", true));
   // With a leading dollar sign the dot is part of the name, so this is not a path to an object's
   // field.
   Con::setVariable("$x.y", "dotted");
   EXPECT_STREQ("dotted", Con::getVariable("$x.y"));
}

TEST(ConsoleVariables, BoundVariablesGoThroughTheirType)
{
   // The console keeps this address and reads and writes the local through it, so the variable
   // must be removed before the test returns.
   S32 bound = 3;
   Con::addVariable("TestVar::Bound", &bound);
   EXPECT_STREQ("3", Con::getVariable("TestVar::Bound"));
   // The text is converted by the integer type. "abc" holds no number and stores 0 instead of
   // leaving the 3.
   Con::setVariable("TestVar::Bound", "abc");
   EXPECT_EQ(0, bound);
   Con::setVariable("TestVar::Bound", "41");
   EXPECT_EQ(41, bound);
   EXPECT_TRUE(Con::removeVariable("TestVar::Bound"));
   // The second removal finds nothing and says so through its result.
   EXPECT_FALSE(Con::removeVariable("TestVar::Bound"));
}

TEST(ConsoleVariables, ObjectPathsReadFieldsOfNamedObjects)
{
   SimObject a, b;
   a.registerObject("PathObjA");
   b.registerObject("PathObjB");
   a.setDataField(StringTable::insert("position"), nullptr, "1 2 3");
   // The field holds the other object's name. PathObjA.other.score is resolved step by step:
   // "other" gives "PathObjB", that object is found by name, and its "score" is 77.
   a.setDataField(StringTable::insert("other"), nullptr, "PathObjB");
   b.setDataField(StringTable::insert("score"), nullptr, "77");
   EXPECT_STREQ("1 2 3", Con::getVariable("PathObjA.position"));
   EXPECT_STREQ("77", Con::getVariable("PathObjA.other.score"));
   // A missing step anywhere in the path gives empty text.
   EXPECT_STREQ("", Con::getVariable("PathObjA.missing.score"));
   EXPECT_STREQ("", Con::getVariable("NoSuchPathObj.position"));
   // A name whose first '.' lies beyond any fixed buffer is still a path.
   std::string longName = std::string(1100, 'n') + ".position";
   EXPECT_STREQ("", Con::getVariable(longName.c_str()));
   // The same long path, this time passed as an argument to the script function getVariable.
   EXPECT_STREQ("", Con::executef(2, "getVariable", longName.c_str()));
   a.unregisterObject();
   b.unregisterObject();
}

// --- calls of methods ---------------------------------------------------------------------------

TEST(ConsoleCalls, ExecutefObjectPassesTheMethodNameAndTheId)
{
   SimObject object;
   object.registerObject();
   // The count given to executefObject covers the name and the arguments but not the id, which the
   // call inserts after the name. With "p" the method therefore sees three entries.
   std::string expected = "testEchoArgs," + std::to_string(object.getId()) + ",p";
   // Cutting the last two characters removes ",p" and leaves the result expected of the call
   // without an argument.
   EXPECT_STREQ(expected.substr(0, expected.size() - 2).c_str(),
                Con::executefObject(&object, 1, "testEchoArgs"));
   EXPECT_STREQ(expected.c_str(), Con::executefObject(&object, 2, "testEchoArgs", "p"));
   EXPECT_STREQ("", Con::executefObject(&object, 1, "noSuchMethodHere")); // silently
   object.unregisterObject();
}

TEST(ConsoleCalls, AnObjectWithoutNamespaceIsAWarning)
{
   // The object has not been registered, so it has no namespace to search and its id in the
   // message is 0.
   SimObject unregistered;
   ConsoleCapture capture;
   const char* argv[] = {"testEchoArgs", ""};
   EXPECT_STREQ("", Con::execute(&unregistered, 2, argv));
   EXPECT_EQ(std::vector<std::string>{"Con::execute - 0 has no namespace: testEchoArgs"},
             capture.warnings());
}

// --- file names and parsers --------------------------------------------------------------------

TEST(ConsoleFileNames, ExpandRelativeToTheExecutingScript)
{
   // The current file is shared console state. It is saved here and put back before the final
   // check.
   StringTableEntry saved = Con::evalState().currentFile;
   char out[64];
   // With no script running there is nothing to resolve against, so the name is copied as it is
   // and the call still succeeds.
   Con::evalState().currentFile = nullptr;
   EXPECT_TRUE(Con::expandScriptFilename(out, sizeof(out), "~/x.cs"));
   EXPECT_STREQ("~/x.cs", out);

   // For this script "~" stands for the first directory, "game", and "." for the script's own
   // directory, "game/scripts". A name with neither prefix is only copied.
   Con::evalState().currentFile = StringTable::insert("game/scripts/a.cs");
   EXPECT_TRUE(Con::expandScriptFilename(out, sizeof(out), "~/data/x.cs"));
   EXPECT_STREQ("game/data/x.cs", out);
   EXPECT_TRUE(Con::expandScriptFilename(out, sizeof(out), "./x.cs"));
   EXPECT_STREQ("game/scripts/x.cs", out);
   EXPECT_TRUE(Con::expandScriptFilename(out, sizeof(out), "other/x.cs"));
   EXPECT_STREQ("other/x.cs", out);

   ConsoleCapture capture;
   // "game/scripts/x.cs" has 17 characters and needs 18 bytes, so 10 are too few. On failure the
   // output is emptied, with no partial path left in it.
   EXPECT_FALSE(Con::expandScriptFilename(out, 10, "./x.cs"));
   EXPECT_STREQ("", out);
   // This script path has no directory at all, so "~" has nothing to stand for.
   Con::evalState().currentFile = StringTable::insert("a.cs");
   EXPECT_FALSE(Con::expandScriptFilename(out, sizeof(out), "~/x.cs"));
   Con::evalState().currentFile = saved;
   EXPECT_EQ((std::vector<std::string>{"Buffer overflow attempting to expand filename: ./x.cs",
                                       "Illegal CodeBlock path detected (no mod directory): a.cs"}),
             capture.errors());
}

// The console starts with the two script dialects registered, and their
// entry points parse.
TEST(ConsoleParsers, StartUpRegistersBothDialects)
{
   struct Case
   {
      const char* file;
      const char* extension;
      const char* text;
   };
   // The first file name has its extension in capitals, which checks that the lookup ignores
   // letter case.
   for (const Case& c : {Case{"dir/a.CS", "cs", "x(1);"}, Case{"b.bas", "bas", "x(1)"}})
   {
      Con::ScriptParser* parser = Con::getParserForFile(c.file);
      ASSERT_NE(nullptr, parser) << c.file;
      EXPECT_STREQ(c.extension, parser->extension);
      // The text has to be set before the scanner is restarted and the parser runs on it. A result
      // of 0 means the text was accepted.
      parser->setScanBuffer(c.text, c.file);
      parser->restart(nullptr);
      EXPECT_EQ(0, parser->parse()) << c.file;
      EXPECT_STREQ(c.file, parser->getCurrentFile());
      // The nodes built by the parse are not compiled here, so they are released before the next
      // round.
      Compiler::freeNodes();
   }
}

TEST(ConsoleParsers, TheExtensionPicksTheParserElseTheDefault)
{
   // The null entry points are enough because the parsers are only looked up here, not run. The
   // last argument marks the default.
   Con::addScriptParser("tcs", nullptr, nullptr, nullptr, nullptr, nullptr, true);
   Con::addScriptParser("tbas", nullptr, nullptr, nullptr, nullptr, nullptr, false);
   // The extension is what follows the last dot, so the one in "dir.v2" does not count, and letter
   // case is ignored.
   EXPECT_STREQ("tbas", Con::getParserForFile("dir.v2/file.TBAS")->extension);
   EXPECT_STREQ("tcs", Con::getParserForFile("file.gui")->extension);
   EXPECT_STREQ("tcs", Con::getParserForFile("noextension")->extension);
}

TEST(ConsoleEvaluate, EchoPrintsThePromptAndTheTextBeforeRunningIt)
{
   ConsoleCapture capture;
   // The second argument asks for the echo. Only the command is printed, after "% "; the result
   // "12", the two values joined by @, is returned and not printed.
   EXPECT_STREQ("12", Con::evaluate("$t = 1 @ 2;", true));
   EXPECT_EQ(std::vector<std::string>{"% $t = 1 @ 2;"}, printedLines(capture));
}

// --- tab completion -----------------------------------------------------------------------------

namespace
{
// The two names share a prefix no other function is expected to have, so the completion has
// exactly two candidates.
ConsoleFunction(tabProbeAlpha, void, 1, 1, "()") {}
ConsoleFunction(tabProbeBeta, void, 1, 1, "()") {}

struct Completion
{
   std::string text;
   // Where the cursor stands after completion, as returned by tabComplete.
   S32 cursor;
};

Completion complete(const std::string& text, bool forward = true)
{
   // tabComplete changes the text in place and needs room to lengthen it, so the buffer is larger
   // than the texts used here. The cursor is passed in at the end of the text.
   char buffer[64];
   std::snprintf(buffer, sizeof(buffer), "%s", text.c_str());
   S32 cursor = Con::tabComplete(buffer, S32(text.size()), sizeof(buffer), forward);
   return {buffer, cursor};
}
} // namespace

TEST(ConsoleTabComplete, CyclesThroughFunctionsSharingTheTypedPrefix)
{
   // Only the last word is completed, and it takes the spelling of the registered name. The cursor
   // moves to the end: 4 characters of "x = " and 13 of the name make 17.
   Completion first = complete("x = tabprobe");
   EXPECT_EQ("x = tabProbeAlpha", first.text);
   EXPECT_EQ(17, first.cursor);
   // Completing an already completed name moves on to the next match, and passing false for the
   // direction goes back to the previous one.
   EXPECT_EQ("x = tabProbeBeta", complete(first.text).text);
   EXPECT_EQ("x = tabProbeAlpha", complete("x = tabProbeBeta", false).text);
   EXPECT_EQ("", complete("").text);
}

TEST(ConsoleTabComplete, VariablesAndMethodsOfNamedObjects)
{
   Con::setVariable("$TabProbe::only", "1");
   // The word to complete starts after the bracket, so "echo(" is kept as it is.
   EXPECT_EQ("echo($TabProbe::only", complete("echo($tabprobe::").text);

   SimObject object;
   object.registerObject("TabProbeObject");
   // Methods are completed after the dot only when the text before it names a registered object.
   // With an unknown name, as below, the text comes back unchanged.
   EXPECT_EQ("TabProbeObject.getName", complete("TabProbeObject.getNam").text);
   EXPECT_EQ(".getNam", complete(".getNam").text); // no object before the '.'
   EXPECT_EQ("NoSuchTabObject.get", complete("NoSuchTabObject.get").text);
   object.unregisterObject();
}

/*
 * Checks how phrase files are loaded, looked up and filled with arguments, and how trace messages
 * are switched, stamped and logged. Phrase tests write small XML files to a temporary directory
 * and load them into a parser. A lookup that misses sends a trace through the console's message
 * filter to the game log, whose answer decides whether it is shown. Filter, switch variables and
 * log path are shared by the whole process, so the fixtures set what they need and put it back
 * afterwards. The last fixture also runs the simulation, which carries traces from other threads
 * to the main one.
 */
#include "stormgild/utility/fileLogging.h"
#include "stormgild/utility/languageParser.h"

#include "console/console.h"
#include "console/sim.h"

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using Thaumarchs::LanguageParser;
using Thaumarchs::LocalizedText;

namespace
{
// The console's filter as the game installs it, remembering each category.
std::vector<S32>& filteredCategories()
{
   // One list serves the whole process, so TraceTest::SetUp empties it before each test.
   static std::vector<S32> categories;
   return categories;
}

bool gameFilter(S32 category, const char* text)
{
   // Recorded before the log is asked, so a message that ends up hidden is remembered as well.
   filteredCategories().push_back(category);
   return Thaumarchs::getGameLog().log(category, text);
}

// Phrase tests run with the game's console filter, which hides the
// localisation traces while their switch is off.
class PhraseTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      Con::setMessageFilter([](S32 category, const char* text)
                            { return Thaumarchs::getGameLog().log(category, text); });
   }
   void TearDown() override
   {
      // The filter and the variable outlive the fixture, and a debug mark left on would alter the
      // phrases of later loads.
      Con::setMessageFilter(nullptr);
      Con::setVariable("$Localization::Debug", "");
   }

   // Writes a phrase file and returns its path. An empty lang leaves the attribute out altogether,
   // and phrases goes in unescaped, so a test can pass broken XML.
   std::string phraseFile(const std::string& name, const std::string& lang,
                          const std::string& phrases)
   {
      std::string path = dir / name;
      writeFileText(path, "<?xml version=\"1.0\"?>\r\n<phrases" +
                             (lang.empty() ? "" : " lang=\"" + lang + "\"") + ">\r\n" + phrases +
                             "</phrases>\r\n");
      return path;
   }

   TempDir dir;
   std::shared_ptr<LanguageParser> parser = std::make_shared<LanguageParser>();
};
} // namespace

TEST_F(PhraseTest, TextComesFromTheAttributeElseTheContent)
{
   ASSERT_TRUE(parser->loadFile(phraseFile("p.xml", "de",
                                           "<phrase id=\"attr\" text=\"from attr\">content</phrase>"
                                           "<phrase id=\"empty_attr\" text=\"\">content</phrase>"
                                           "<phrase id=\"content\">\n  Hello &amp; bye  \n</phrase>"
                                           "<phrase id=\"none\"/>"
                                           "<phrase id=\"twice\" text=\"first\"/>"
                                           "<phrase id=\"twice\" text=\"second\"/>"
                                           "<other id=\"ignored\" text=\"x\"/>")));
   EXPECT_EQ("de", parser->getLanguage());
   EXPECT_EQ("from attr", parser->findPhrase("attr"));
   // An attribute that is present but empty still wins over the element's content.
   EXPECT_EQ("", parser->findPhrase("empty_attr"));
   // Content keeps its line breaks and blanks, while entities such as &amp; are decoded.
   EXPECT_EQ("\n  Hello & bye  \n", parser->findPhrase("content"));
   EXPECT_EQ("", parser->findPhrase("none"));
   // The first phrase with an id is kept and later ones are dropped.
   EXPECT_EQ("first", parser->findPhrase("twice"));
   // An id that is not found comes back with "!" in front. Elements other than phrase are passed
   // over, and ids are case-sensitive.
   EXPECT_EQ("!ignored", parser->findPhrase("ignored"));
   EXPECT_EQ("!ATTR", parser->findPhrase("ATTR"));
}

TEST_F(PhraseTest, BadFilesLeaveAnEmptyTable)
{
   ASSERT_TRUE(parser->loadFile(phraseFile("good.xml", "en", "<phrase id=\"a\" text=\"A\"/>")));
   struct Case
   {
      std::string path;
   } cases[] = {
      {dir / "absent.xml"},
      {phraseFile("noid.xml", "fr", "<phrase id=\"a\" text=\"A\"/><phrase text=\"B\"/>")},
      {phraseFile("broken.xml", "en", "<phrase id=\"a\">")},
   };
   for (const Case& c : cases)
   {
      // Reloading the good file puts "a" back each time, so its absence afterwards shows that the
      // failed load emptied the table. In noid.xml a valid "a" precedes the bad phrase, and it is
      // dropped too.
      ASSERT_TRUE(parser->loadFile(dir / "good.xml"));
      EXPECT_FALSE(parser->loadFile(c.path)) << c.path;
      EXPECT_EQ("!a", parser->findPhrase("a")) << c.path;
   }
   EXPECT_FALSE(parser->loadFile(dir / "noid.xml"));
   EXPECT_EQ("fr", parser->getLanguage()); // set before the bad phrase was met
   writeFileText(dir / "wrong.xml", "<strings/>");
   EXPECT_FALSE(parser->loadFile(dir / "wrong.xml"));
   // A file with neither language nor phrases still loads. It leaves the language as it was, here
   // "fr" from noid.xml.
   ASSERT_TRUE(parser->loadFile(phraseFile("nolang.xml", "", "")));
   EXPECT_EQ("fr", parser->getLanguage());
}

TEST_F(PhraseTest, DebugMarkIsTakenAtLoadTime)
{
   std::string path = phraseFile("p.xml", "en", "<phrase id=\"a\" text=\"A\"/>");
   Con::setVariable("$Localization::Debug", "1");
   ASSERT_TRUE(parser->loadFile(path));
   EXPECT_EQ("[L]A", parser->findPhrase("a"));
   Con::setVariable("$Localization::Debug", "0");
   // The mark became part of the stored text when the file was loaded, so turning the switch off
   // shows only after another load.
   EXPECT_EQ("[L]A", parser->findPhrase("a"));
   ASSERT_TRUE(parser->loadFile(path));
   EXPECT_EQ("A", parser->findPhrase("a"));
}

TEST_F(PhraseTest, LanguageComesFromTheArgumentOrTheLanguageFile)
{
   phraseFile("locale_en.xml", "en", "<phrase id=\"hi\" text=\"Hello\"/>");
   phraseFile("locale_de.xml", "de", "<phrase id=\"hi\" text=\"Hallo\"/>");
   std::string prefix = dir / "locale";
   // Only the first word counts and blanks before it are skipped, so this selects "de" and the
   // file locale_de.xml.
   writeFileText(dir / "language", "  de\nen");
   EXPECT_TRUE(parser->loadLanguage(dir / "language", prefix, ""));
   EXPECT_EQ("Hallo", parser->findPhrase("hi"));
   // A language given as argument takes precedence over the language file, which still says "de".
   EXPECT_TRUE(parser->loadLanguage(dir / "language", prefix, "en"));
   EXPECT_EQ("Hello", parser->findPhrase("hi"));

   writeFileText(dir / "language", "");
   EXPECT_FALSE(parser->loadLanguage(dir / "language", prefix, "")); // locale_.xml
   EXPECT_FALSE(parser->loadLanguage(dir / "absent", prefix, ""));
   // Created only now, so that the count below covers just the refused name and not the failed
   // loads above.
   ConsoleCapture console;
   // A language holding a path is refused with an error, as it would lead out of the directory of
   // the phrase files.
   EXPECT_FALSE(parser->loadLanguage(dir / "language", prefix, "../de"));
   EXPECT_EQ(1u, console.errors().size());
}

TEST_F(PhraseTest, PlaceholdersAreFilledInOrderOnce)
{
   // Each argument replaces the first occurrence of its own key and no other. In "${1}/${1}" the
   // argument "a" finds no ${0}, then "b" fills the first ${1}, leaving "b/${1}".
   struct Case
   {
      const char* phrase;
      std::vector<std::string> args;
      const char* result;
   } cases[] = {
      {"${0} gains ${1} gold", {"Squad", "25"}, "Squad gains 25 gold"},
      {"${1}/${1}", {"a", "b"}, "b/${1}"},
      {"${0} and ${0}", {"x"}, "x and ${0}"},
      {"${0} ${1} ${2}", {"a", "b"}, "a b ${2}"},
      {"no keys", {"a"}, "no keys"},
      {"${0}", {"${1}", "late"}, "late"}, // an argument may carry a later key
   };
   for (const Case& c : cases)
   {
      LocalizedText text(nullptr, "");
      text.text = c.phrase;
      for (const std::string& arg : c.args)
         text.addArg(arg);
      EXPECT_EQ(c.result, text.format()) << c.phrase;
      // format() also writes its result back into text, so the original phrase with its keys is
      // gone after the call.
      EXPECT_EQ(c.result, text.text) << c.phrase;
   }
}

TEST_F(PhraseTest, ArgumentsAreWrittenAsTheirKindSays)
{
   LocalizedText text(nullptr, "x");
   // Without a parser there is nothing to look the id up in, so a fixed marker stands in for the
   // phrase.
   EXPECT_EQ("!no_language_parser", text.text);
   text.addIntArg(-7);
   text.addIntArg(S32_MIN);
   for (F32 value : {2.0f, 1.5f, 100.0f, 0.1f, 1234567.0f, 0.00001f, -0.5f})
      text.addFloatArg(value);
   text.addCharArg(65);
   // Floats keep six significant digits and drop trailing zeros, so 1234567 becomes 1.23457e+006.
   // The exponent has three digits, where standard printf would give 1.23457e+06. The character
   // code 65 is stored as "A".
   const std::vector<std::string> expected = {"-7",  "-2147483648",  "2",      "1.5",
                                              "100", "0.1",          "1.23457e+006",
                                              "1e-005", "-0.5",     "A"};
   EXPECT_EQ(expected, text.arguments);
}

TEST_F(PhraseTest, ScriptFunctionsUseTheProcessWideParser)
{
   std::string path = phraseFile("p.xml", "en", "<phrase id=\"won\" text=\"${0} won ${1}\"/>");
   // This fills the process-wide parser, not the fixture's own, and the phrases stay there after
   // the test.
   ASSERT_TRUE(Thaumarchs::PhraseScript::load(path));
   EXPECT_EQ("en", Thaumarchs::PhraseScript::getLanguage());
   EXPECT_EQ("Ayla won 3", Thaumarchs::PhraseScript::getPhrase("won", {"Ayla", "3"}));
   EXPECT_EQ("!lost", Thaumarchs::PhraseScript::getPhrase("lost", {}));
   EXPECT_EQ("!won_x", LocalizedText(LanguageParser::getInstance(), "won_x").format());
}

// Lookups from another thread while the main thread replaces the table see
// the old or the new phrase, never anything else.
TEST_F(PhraseTest, LookupsWhileLoadingSeeAWholeTable)
{
   std::string one = phraseFile("one.xml", "en", "<phrase id=\"a\" text=\"one\"/>");
   std::string two = phraseFile("two.xml", "en", "<phrase id=\"a\" text=\"two\"/>");
   ASSERT_TRUE(parser->loadFile(one));
   Con::setVariable("$pref::Testing::Localization", "0");
   std::atomic<bool> done = false;
   std::atomic<int> strange = 0;
   std::thread reader([&] {
      while (!done)
      {
         std::string text = parser->findPhrase("a");
         // A miss is accepted beside the two phrases, so a lookup may find the table empty in the
         // middle of a load. What must not appear is a damaged or mixed text.
         if (text != "one" && text != "two" && text != "!a")
            ++strange;
      }
   });
   // Starts with the second file, since the first is already loaded, so every pass changes the
   // phrase under the reader.
   for (int i = 0; i < 200; ++i)
      parser->loadFile(i % 2 ? one : two);
   // The reader loops until this is set, so joining before it would never return.
   done = true;
   reader.join();
   EXPECT_EQ(0, strange.load());
}

// --- trace categories ------------------------------------------------------------

namespace
{
class TraceTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Sends the log to this test's own directory; TearDown restores the usual relative name,
      // because the directory goes away with the fixture.
      Thaumarchs::getGameLog().setPath(logPath());
      filteredCategories().clear();
      Con::setMessageFilter(gameFilter);
   }
   void TearDown() override
   {
      Con::setMessageFilter(nullptr);
      // Categories 5 to 13 are the ones with a switch. Their variables are emptied so that no
      // trace stays switched on for the next test.
      for (S32 category = 5; category <= 13; ++category)
         Con::setVariable(Thaumarchs::getTraceSwitch(category), "");
      Thaumarchs::getGameLog().setPath("test_logging.txt");
   }
   std::string logPath() const { return dir / "test_logging.txt"; }
   std::string logText() const
   {
      std::vector<U8> bytes = readFileBytes(logPath());
      return std::string(bytes.begin(), bytes.end());
   }
   TempDir dir;
};
} // namespace

TEST_F(TraceTest, SwitchVariablesNameTheirCategories)
{
   EXPECT_STREQ("$pref::Testing::General", Thaumarchs::getTraceSwitch(5));
   EXPECT_STREQ("$pref::Testing::Aggro", Thaumarchs::getTraceSwitch(10));
   EXPECT_STREQ("$pref::Testing::Localization", Thaumarchs::getTraceSwitch(13));
   // There is no switch on either side of the range, and the result is null there, so a caller
   // must check before using the name.
   EXPECT_EQ(nullptr, Thaumarchs::getTraceSwitch(4));
   EXPECT_EQ(nullptr, Thaumarchs::getTraceSwitch(14));
}

TEST_F(TraceTest, SwitchedOffCategoriesVanishOthersPass)
{
   Thaumarchs::FileLogging log(logPath());
   for (S32 category = 5; category <= 13; ++category)
      EXPECT_FALSE(log.log(category, "hidden")) << category;
   // A category without a switch is let through to the console but not written to the file, which
   // is still empty at the end.
   EXPECT_TRUE(log.log(0, "general"));
   EXPECT_TRUE(log.log(14, "beyond"));
   EXPECT_TRUE(readFileBytes(logPath()).empty());
}

TEST_F(TraceTest, ShownTracesAreStampedAndTheFileEmptiedOncePerRun)
{
   writeFileText(logPath(), "from the last run\n");
   Thaumarchs::FileLogging log(logPath());
   EXPECT_EQ("from the last run\n", logText()); // not emptied at start-up
   Con::setVariable("$pref::Testing::Damage", "1");
   // The first trace that is shown empties the file, and the second is appended. The hidden one of
   // category 7 leaves no line.
   EXPECT_TRUE(log.log(6, "hit for 12"));
   EXPECT_TRUE(log.log(6, "hit for 3"));
   EXPECT_FALSE(log.log(7, "ability"));
   std::string text = logText();
   // The whole text has to match, so the line from the last run must be gone and nothing else may
   // have been added.
   EXPECT_TRUE(::testing::internal::RE::FullMatch(
      text, "\\[\\+ +[0-9]+\\.[0-9][0-9][0-9]\\]hit for 12\n"
            "\\[\\+ +[0-9]+\\.[0-9][0-9][0-9]\\]hit for 3\n"))
      << text;
   EXPECT_EQ("[+   0.", text.substr(0, 7)); // four digits wide, less than a second in
}

TEST_F(TraceTest, LocalisationMissesShowOnlyWhenSwitchedOn)
{
   LanguageParser parser;
   {
      // The inner scope ends this capture before the next one begins, so the two misses are
      // counted apart.
      ConsoleCapture console;
      EXPECT_EQ("!missing_id", parser.findPhrase("missing_id"));
      EXPECT_TRUE(console.all().empty());
   }
   Con::setVariable("$pref::Testing::Localization", "true");
   ConsoleCapture console;
   EXPECT_EQ("!missing_id", parser.findPhrase("missing_id"));
   ASSERT_EQ(1u, console.errors().size());
   EXPECT_EQ("[LOCALIZATION] Localized string missing_id not found", console.errors()[0]);
   // Both misses reached the filter, the hidden one included: it is the filter that suppresses the
   // trace, not the parser.
   EXPECT_EQ((std::vector<S32>{13, 13}), filteredCategories());
   EXPECT_NE(std::string::npos,
             logText().find("][LOCALIZATION] Localized string missing_id not found\n"));
}

// A phrase missed on another thread (the game-server connection's) is traced
// by the main thread, where the switch variables and the console live.
namespace
{
struct Printed
{
   std::thread::id thread;
   std::string text;
};
// Guards the list below, because a consumer may be called on whichever thread prints.
std::mutex gPrintedLock;
std::vector<Printed> gPrinted;

void recordPrinted(U32, const char* text)
{
   std::lock_guard<std::mutex> hold(gPrintedLock);
   // The text is copied into a string, so the entry does not depend on the console's buffer after
   // the call.
   gPrinted.push_back({std::this_thread::get_id(), text});
}

class ThreadTraceTest : public TraceTest
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      TraceTest::SetUp();
      gPrinted.clear();
      // Added after the base set-up and removed before the base tear-down, so recording happens
      // only while the filter is in place.
      Con::addConsumer(&recordPrinted);
   }
   void TearDown() override
   {
      Con::removeConsumer(&recordPrinted);
      TraceTest::TearDown();
   }
};
} // namespace

TEST_F(ThreadTraceTest, AMissOnAnotherThreadIsTracedByTheMainThread)
{
   const std::string line = "[LOCALIZATION] Localized string thread_id not found";
   LanguageParser parser;
   for (bool on : {true, false})
   {
      gPrinted.clear();
      Con::setBoolVariable("$pref::Testing::Localization", on);
      // Joined at once, so the miss is complete before the checks. The thread gets its
      // "!thread_id" straight away; only the trace waits.
      std::thread([&parser] { EXPECT_EQ("!thread_id", parser.findPhrase("thread_id")); }).join();
      EXPECT_TRUE(gPrinted.empty()) << "nothing is shown on the connection's thread";
      // Lets the main thread handle what is waiting without moving the simulation clock; this is
      // where the delayed trace comes out.
      Sim::advanceTime(0);
      if (!on)
      {
         EXPECT_TRUE(gPrinted.empty());
         continue;
      }
      ASSERT_EQ(1u, gPrinted.size());
      EXPECT_EQ(line, gPrinted[0].text);
      EXPECT_EQ(std::this_thread::get_id(), gPrinted[0].thread);
   }
   // The line comes from the first pass, with the switch on. The stamp's closing bracket stands
   // directly before it.
   EXPECT_NE(std::string::npos, logText().find("]" + line + "\n"));
}

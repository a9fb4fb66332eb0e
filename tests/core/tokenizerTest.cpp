/*
 * Runs a Tokenizer over short texts in memory and checks, call by call, what readToken returns
 * together with the token it leaves behind. The two belong together: true means that a token was
 * read and text remains after it, so the last token of a text arrives with false. Small helpers
 * open a text under a fixed name, read one token, or read until the text is used up. A second
 * group of tests captures the console, since a parse error is reported there and also ends the
 * parse until reset is called.
 */
#include "core/tokenizer.h"

#include "byteStream.h"
#include "consoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One readToken call: the returned flag and the token text. They are compared as a pair because
// false can come with a good token (the last one), with an empty one, or with the part read before
// an error.
struct Read
{
   bool result;
   std::string token;
   bool operator==(const Read& o) const { return result == o.result && token == o.token; }
};

// gtest finds this operator when a comparison fails and prints, for example, true 'abc' instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Read& r)
{
   return out << (r.result ? "true '" : "false '") << r.token << "'";
}

Read next(Tokenizer& t, bool crossLine = true, bool mustExist = false)
{
   bool result = t.readToken(crossLine, mustExist);
   // The token is copied into a string, so a Read keeps its text while later calls move the
   // tokenizer on.
   return {result, t.token()};
}

// Reads across lines until the tokenizer reaches the end of the text.
std::vector<Read> readAll(Tokenizer& t)
{
   std::vector<Read> reads;
   // The loop asks atEnd rather than the returned flag, because an empty quoted token gives false
   // in the middle of a text. An empty text is at its end at once and yields no reads.
   while (!t.atEnd())
      reads.push_back(next(t));
   return reads;
}

void open(Tokenizer& t, const std::string& text)
{
   // ASSERT_TRUE needs a function returning void and leaves only this helper, not the calling
   // test. The name "test.txt" reappears in the error messages expected below.
   ASSERT_TRUE(t.openBuffer(text.data(), U32(text.size()), "test.txt"));
}
} // namespace

TEST(Tokenizer, ReadsAStreamIntoQuotedAndPlainTokens)
{
   ByteStream stream("a \"b c\"\nd");
   Tokenizer t;
   ASSERT_TRUE(t.openStream(stream));
   EXPECT_STREQ("", t.getFileName());
   EXPECT_EQ((Read{true, "a"}), next(t));
   EXPECT_EQ((Read{true, "b c"}), next(t));
   EXPECT_EQ((Read{false, "d"}), next(t)) << "the last token ends at the end of the text";
   EXPECT_EQ(1u, t.getCurrentLine());
   EXPECT_TRUE(t.atEnd());
}

TEST(Tokenizer, SeparatorsCommentsAndQuotes)
{
   struct Case
   {
      const char* text;
      std::vector<Read> reads;
   } cases[] = {
      {"a // comment\nb//c\n//x\nd\te", {{true, "a"}, {true, "b"}, {true, "d"}, {false, "e"}}},
      {"a/b x /", {{true, "a/b"}, {true, "x"}, {false, "/"}}}, // a lone slash is text
      {"ab\"c d\"e f", {{true, "abc d"}, {true, "e"}, {false, "f"}}},
      {"\"\" x", {{false, ""}, {false, "x"}}}, // an empty quoted token is no token
      {"last ", {{false, "last"}}},            // the space is consumed: the text is at its end
      {"  \r\n\r\n  ", {{false, ""}}},
      {"", {}},
   };
   for (const Case& c : cases)
   {
      Tokenizer t;
      open(t, c.text);
      EXPECT_EQ(c.reads, readAll(t)) << "text: " << c.text;
   }
}

TEST(Tokenizer, LineBreaksEndTheLineWhenNotCrossing)
{
   Tokenizer t;
   open(t, "a b\r\n\r\nc");
   EXPECT_EQ((Read{true, "a"}), next(t, false));
   EXPECT_EQ((Read{true, "b"}), next(t, false));
   EXPECT_EQ((Read{false, ""}), next(t, false)) << "stops before the line break";
   // The line break was not consumed by the refused read, so the count has not moved yet.
   EXPECT_EQ(0u, t.getCurrentLine());
   EXPECT_EQ((Read{false, "c"}), next(t, true));
   EXPECT_EQ(1u, t.getCurrentLine()) << "a run of line breaks counts one line";
}

TEST(Tokenizer, SeekAndBackUp)
{
   Tokenizer t;
   open(t, "alpha beta gamma");
   next(t);
   next(t);
   EXPECT_STREQ("beta", t.token());
   // Backing up makes the previous token current and puts the read position back before beta.
   t.backUp();
   EXPECT_STREQ("alpha", t.token());
   EXPECT_EQ((Read{true, "beta"}), next(t)) << "the backed-up token is read again";
   // Offset 11 is the g of gamma: five letters, a space, four letters, a space. The token there is
   // read by seek itself, without a call to next.
   t.seek(11);
   EXPECT_STREQ("gamma", t.token());
   t.seek(1000);
   EXPECT_STREQ("", t.token());
   EXPECT_TRUE(t.atEnd());
   t.reset();
   EXPECT_EQ((Read{true, "alpha"}), next(t));
}

TEST(Tokenizer, TokenIsIgnoresCase)
{
   Tokenizer t;
   open(t, "Datablock x");
   next(t);
   EXPECT_TRUE(t.tokenIs("DATABLOCK"));
   EXPECT_TRUE(t.tokenIs("datablock"));
   // The whole token has to match; a mere prefix does not count.
   EXPECT_FALSE(t.tokenIs("data"));
   EXPECT_FALSE(t.tokenIs(nullptr));
}

TEST(Tokenizer, ParseErrorsAreReportedAndEndTheParse)
{
   struct Case
   {
      const char* text;
      U32 readsBefore; // tokens read successfully before the failing call
      bool crossLine, mustExist;
      const char* tokenSoFar;
      const char* error;
   } cases[] = {
      {"a \"bc", 1, true, false, "bc", "End of file before quote closed.  Quote started: (test.txt: 0)"},
      {"x\n\"bc\nd\"", 1, true, false, "bc",
       "End of line reached before end of quote.  Quote started: (test.txt: 1)"},
      {"a", 1, true, true, "", "Error parsing: test.txt at or around line: 0"},
      {"a\nb", 1, false, true, "", "Error parsing: test.txt at or around line: 0"},
      {"a // only a comment", 1, true, true, "", "Error parsing: test.txt at or around line: 0"},
   };
   for (const Case& c : cases)
   {
      Tokenizer t;
      open(t, c.text);
      for (U32 i = 0; i < c.readsBefore; ++i)
         next(t);
      // The capture begins after the successful reads, so the one error expected below comes from
      // the failing call.
      ConsoleCapture console;
      EXPECT_EQ((Read{false, c.tokenSoFar}), next(t, c.crossLine, c.mustExist)) << c.text;
      EXPECT_EQ(std::vector<std::string>{c.error}, console.errors()) << c.text;
      EXPECT_TRUE(t.hasFailed());
      EXPECT_TRUE(t.atEnd());
      EXPECT_EQ((Read{false, ""}), next(t)) << "the parse has ended: " << c.text;
      t.reset();
      EXPECT_FALSE(t.hasFailed());
      EXPECT_FALSE(next(t).token.empty()) << "reset parses again from the start: " << c.text;
   }
}

TEST(Tokenizer, RefusesTokensLongerThan1023Characters)
{
   // The limit is 1023 characters, whether quoted or not. At 1024 the first 1023 stay in the
   // token, but the call returns false and the parse ends, so y is not reached.
   struct Case
   {
      std::string text;
      Read expected;
      bool refused;
   } cases[] = {
      {std::string(1023, 'x') + " y", {true, std::string(1023, 'x')}, false},
      {std::string(1024, 'x') + " y", {false, std::string(1023, 'x')}, true},
      {"\"" + std::string(2000, 'q') + "\" y", {false, std::string(1023, 'q')}, true},
   };
   for (const Case& c : cases)
   {
      Tokenizer t;
      open(t, c.text);
      ConsoleCapture console;
      EXPECT_EQ(c.expected, next(t)) << c.text.size();
      // Asserted, not just expected, because errors()[0] below needs an element to exist.
      ASSERT_EQ(c.refused ? 1u : 0u, console.errors().size()) << c.text.size();
      if (c.refused)
      {
         EXPECT_EQ("Tokenizer::readToken - token longer than 1023 characters: (test.txt: 0)",
                   console.errors()[0]);
         EXPECT_TRUE(t.atEnd());
      }
      else
         EXPECT_EQ((Read{false, "y"}), next(t));
   }
}

TEST(Tokenizer, OpeningFailuresAndClear)
{
   ByteStream shortStream("abc");
   // The stream holds 3 bytes but reports 10, so the read inside openStream falls short.
   shortStream.claimSize(10);
   Tokenizer t;
   ConsoleCapture console;
   EXPECT_FALSE(t.openStream(shortStream));
   ASSERT_EQ(1u, console.errors().size());
   EXPECT_EQ("Tokenizer::openStream - could not read 10 bytes from the stream", console.errors()[0]);
   EXPECT_TRUE(t.atEnd());
   EXPECT_FALSE(t.openBuffer(nullptr, 5, "x"));

   std::string longName(2000, 'n');
   // The same tokenizer opens normally after two failed attempts.
   ASSERT_TRUE(t.openBuffer("tok", 3, longName.c_str()));
   EXPECT_EQ(std::string(1023, 'n'), t.getFileName()) << "the name is cut to its buffer";
   EXPECT_EQ((Read{false, "tok"}), next(t));
   t.clear();
   EXPECT_STREQ("", t.getFileName());
   EXPECT_STREQ("", t.token());
   EXPECT_TRUE(t.atEnd());
   EXPECT_EQ((Read{false, ""}), next(t));
}

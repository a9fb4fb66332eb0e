#include "core/patterns.h"

#include "consoleCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
bool sameLetter(char a, char b, bool caseSensitive)
{
   return caseSensitive ? a == b : std::toupper(U8(a)) == std::toupper(U8(b));
}

// The matching rule written out step by step: at a '*', try the rest of the
// pattern from every occurrence in the text of the pattern character after the
// star (the text's end when the star ends the pattern). A '?' or '*' after the
// star occurs everywhere. Exponential, but plain.
bool referenceMatch(const char* p, const char* t, bool cs)
{
   for (;; ++p, ++t)
   {
      if (!*p)
         return !*t;
      if (!*t)
         return false;
      if (*p == '*')
      {
         if (!p[1])
            return true;
         for (const char* o = t; *o; ++o)
            if ((p[1] == '?' || p[1] == '*' || sameLetter(p[1], *o, cs)) && referenceMatch(p + 1, o, cs))
               return true;
         return false;
      }
      if (*p != '?' && !sameLetter(*p, *t, cs))
         return false;
   }
}

// Every string of up to maxLength characters drawn from alphabet.
std::vector<std::string> allStrings(const std::string& alphabet, size_t maxLength)
{
   std::vector<std::string> out{""};
   for (size_t i = 0; i < out.size(); ++i)
      if (out[i].size() < maxLength)
         for (char c : alphabet)
            out.push_back(out[i] + c);
   return out;
}
} // namespace

TEST(MatchesPattern, SpecifiedCases)
{
   struct Case
   {
      const char* pattern;
      const char* text;
      bool expected;
   } cases[] = {
      {"*.cs", "main.cs", true},
      {"a?c", "abc", true},
      {"*", "", false},        // a star does not match the empty text
      {"abc*", "abc", false},  // the text ends before the pattern
      {"abc*", "abcd", true},
      {"", "", true},
      {"", "a", false},
      {"a?c", "ac", false},
      {"*.cs", "main.cs.dso", false},
      {"*.cs*", "main.cs.dso", true},
      {"*/scripts/*.cs", "common/scripts/main.cs", true},
      {"MAIN.CS", "main.cs", true},
      {"*CS", "main.cs", true}, // the character after a star is found without regard to case
      {"a*b?d", "axxbcd", true},
      {"*?", "x", true},        // '?' after a star is still a wildcard
      {"**", "x", true},
      {"a**", "a", false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, matchesPattern(c.pattern, c.text, false))
         << "'" << c.pattern << "' against '" << c.text << "'";
   EXPECT_FALSE(matchesPattern("MAIN.CS", "main.cs", true));
   EXPECT_FALSE(matchesPattern("*.CS", "main.cs", true));
   EXPECT_TRUE(matchesPattern("*.cs", "main.cs", true));
   EXPECT_FALSE(matchesPattern(nullptr, "a", false));
   EXPECT_FALSE(matchesPattern("a", nullptr, false));
}

TEST(MatchesPattern, AgreesWithTheStepByStepRuleOnEverySmallCase)
{
   // Patterns of up to 5 characters over a, B, ? and * against texts of up to 5
   // characters over a, A and b, in both case modes.
   std::vector<std::string> patterns = allStrings("aB?*", 5);
   std::vector<std::string> texts = allStrings("aAb", 5);
   U32 mismatches = 0;
   for (bool cs : {false, true})
      for (const std::string& p : patterns)
         for (const std::string& t : texts)
            if (matchesPattern(p.c_str(), t.c_str(), cs) != referenceMatch(p.c_str(), t.c_str(), cs) &&
                ++mismatches <= 10)
               ADD_FAILURE() << "'" << p << "' against '" << t << "' caseSensitive " << cs;
   EXPECT_EQ(0u, mismatches);
}

TEST(MatchesPattern, ManyStarsOverALongTextFinish)
{
   // Trying every split of the text between the stars would never finish here.
   std::string text(4000, 'a');
   EXPECT_FALSE(matchesPattern("*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), false));
   EXPECT_TRUE(matchesPattern("*a*a*a*a*a*a*a*a*a*a*a", text.c_str(), false));
}

TEST(MatchesAnyPattern, SplitsAtSpacesAndTabs)
{
   const char* list = "  *.cs\t*.gui   data/*.mis ";
   EXPECT_TRUE(matchesAnyPattern(list, "main.CS"));
   EXPECT_TRUE(matchesAnyPattern(list, "options.gui"));
   EXPECT_TRUE(matchesAnyPattern(list, "data/arena.mis"));
   EXPECT_FALSE(matchesAnyPattern(list, "readme.txt"));
   EXPECT_FALSE(matchesAnyPattern(list, "main.CS", true));
   EXPECT_FALSE(matchesAnyPattern("", ""));
   EXPECT_FALSE(matchesAnyPattern(" \t ", "")) << "empty pieces are not patterns";
   EXPECT_FALSE(matchesAnyPattern(nullptr, "a"));
}

TEST(PatternMatchList, KeepsTheCallersPointersUpToTheMaximum)
{
   PatternMatchList list("*.cs", 2);
   const char* names[] = {"main.gui", "Main.CS", "init.cs", "last.cs"};
   EXPECT_FALSE(list.offer(names[0]));
   EXPECT_TRUE(list.offer(names[1], true)) << "matching ignores case even when asked not to";
   EXPECT_TRUE(list.offer(names[2]));
   EXPECT_FALSE(list.offer(names[3])) << "the list is full";
   ASSERT_EQ(2u, list.size());
   EXPECT_EQ(names[1], list[0]);
   EXPECT_EQ(names[2], list[1]);

   list.setPattern("*.GUI");
   EXPECT_FALSE(list.offer(names[0])) << "still full";

   PatternMatchList none("*", 0);
   EXPECT_FALSE(none.offer("a"));
   EXPECT_EQ(0u, none.size());
}

TEST(PatternMatchList, RefusesTextsLongerThan511Characters)
{
   PatternMatchList list("a*", 10);
   std::string longest(511, 'a');
   std::string tooLong(512, 'a');
   ConsoleCapture console;
   EXPECT_TRUE(list.offer(longest.c_str()));
   EXPECT_TRUE(console.errors().empty());
   EXPECT_FALSE(list.offer(tooLong.c_str()));
   ASSERT_EQ(1u, console.errors().size());
   EXPECT_NE(std::string::npos, console.errors()[0].find("PatternMatchList::offer - text of more than 511"));
   EXPECT_EQ(1u, list.size());
}

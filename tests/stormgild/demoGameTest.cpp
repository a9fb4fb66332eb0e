/*
 * Checks how the game reads its command line and how it paces its passes, through static functions
 * that need no running game. The two parsing tests hand over a row's arguments as a count and an
 * array and compare the resulting setting; where an argument is repeated with valid values, the
 * last one wins. The pacing test sets the frame limit, pretends the last pass ended some time ago
 * and looks at both the answer and the updated time.
 */
#include "stormgild/demoGame.h"
#include "stormgild/gameScriptFunctions.h"

#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Thaumarchs::DemoGame;

TEST(DemoGameLanguage, OnlyExactLanguageArgumentsCount)
{
   struct Case
   {
      std::vector<const char*> args;
      const char* language;
   } cases[] = {
      {{"x", "language=en"}, "en"},
      {{"x", "language=de"}, "de"},
      {{"x", "language=EN"}, ""},
      {{"x", "language=fr"}, ""},
      {{"x", "language=de", "language=en"}, "en"},
      {{"x"}, ""},
   };
   for (Case& c : cases)
      EXPECT_EQ(c.language, DemoGame::parseLanguage(S32(c.args.size()), c.args.data()))
         << c.args.back();
}

// A launcher names a preferences file of its own under vexa/system/;
// anything else keeps the player's file.
TEST(DemoGamePreferences, OnlyAnXmlFileUnderTheSystemFolderIsTaken)
{
   const std::string players = DemoGame::kPreferencesFile;
   // Each refused path breaks one rule: no "..", "." or empty folder names, no backslash, the
   // right folder and extension, and a name before ".xml". Subfolders such as runs/ are fine.
   struct Case
   {
      std::vector<const char*> args;
      std::string file;
   } cases[] = {
      {{"x"}, players},
      {{"x", "preferences=vexa/system/runs/run-1.xml"}, "vexa/system/runs/run-1.xml"},
      {{"x", "preferences=vexa/system/a.xml", "preferences=vexa/system/b.xml"},
       "vexa/system/b.xml"},
      {{"x", "preferences=vexa/system/../../etc/x.xml"}, players},
      {{"x", "preferences=vexa/system/./x.xml"}, players},
      {{"x", "preferences=vexa/system//x.xml"}, players},
      {{"x", "preferences=/tmp/x.xml"}, players},
      {{"x", "preferences=vexa/x.xml"}, players},
      {{"x", "preferences=vexa/system/x.txt"}, players},
      {{"x", "preferences=vexa/system/.xml"}, players},
      {{"x", "preferences=vexa/system/a\\b.xml"}, players},
      {{"x", "preferences="}, players},
   };
   for (Case& c : cases)
      EXPECT_EQ(c.file, DemoGame::parsePreferencesFile(S32(c.args.size()), c.args.data()))
         << c.args.back();
}

TEST(DemoGameFrameLimit, APassShorterThanTheFrameTimeSleeps)
{
   // A limit of 50 allows 20 ms a pass, so 100 ms is already too long to sleep; a limit of 1
   // leaves about 500 of 1000 ms. The wide margins keep a slow machine from changing the outcome.
   const struct
   {
      U32 limit;
      U32 passMs; // how long ago the last pass ended
      bool sleeps;
   } cases[] = {{0, 0, false}, {2, 0, true}, {50, 100, false}, {1, 500, true}};
   for (const auto& c : cases)
   {
      Thaumarchs::setFpsLimit(c.limit);
      const U32 start = Platform::getTickCount() - c.passMs;
      U32 lastPassEnd = start;
      EXPECT_EQ(c.sleeps, DemoGame::limitFrameRate(lastPassEnd)) << c.limit << " " << c.passMs;
      // Only a lower bound is checked, since a sleep may overrun. Without a limit the time is left
      // untouched.
      if (c.limit)
         EXPECT_GE(lastPassEnd - start, c.passMs + (c.sleeps ? 1 : 0));
      else
         EXPECT_EQ(start, lastPassEnd);
   }
   // The limit outlives the test, so it is switched off for whatever runs next.
   Thaumarchs::setFpsLimit(0);
}

#include "stormgild/demoGame.h"
#include "stormgild/gameScriptFunctions.h"

#include "platform/platformTimer.h"

#include <gtest/gtest.h>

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

TEST(DemoGameFrameLimit, APassShorterThanTheFrameTimeSleeps)
{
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
      if (c.limit)
         EXPECT_GE(lastPassEnd - start, c.passMs + (c.sleeps ? 1 : 0));
      else
         EXPECT_EQ(start, lastPassEnd);
   }
   Thaumarchs::setFpsLimit(0);
}

#include "stormgild/demoGame.h"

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

// The islands file: the island list and the territory choices, in document
// order, texts with their blanks, entries without text or name skipped.
#include "stormgild/tools/island/islandsFile.h"

#include "../../fileTestSupport.h"

#include <gtest/gtest.h>

using namespace Thaumarchs;

TEST(IslandsFile, IslandListKeepsOrderAndRepeatsAndSkipsEntriesWithoutName)
{
   TempDir dir;
   const std::string path = dir.path() + "/islands.xml";
   writeFileText(path, "<?xml version=\"1.0\"?>\r\n<!-- islands -->\r\n<islands>"
                       "<island filename=\"island2\"/><bonus>b</bonus><island/>"
                       "<island filename=\"\"/><island filename=\"island1\"/>"
                       "<island filename=\"island2\"/><isle filename=\"no\"/></islands>");
   // An empty filename attribute counts as a name and is kept as ""; only the island element
   // without the attribute is skipped. Other elements, bonus and isle, are ignored, and the
   // repeated island2 stays.
   EXPECT_EQ((std::vector<std::string>{"island2", "", "island1", "island2"}), readIslandList(path));
   EXPECT_TRUE(readIslandList(dir.path() + "/missing.xml").empty());
   writeFileText(path, "<other><island filename=\"a\"/></other>");
   EXPECT_TRUE(readIslandList(path).empty());
   // The root element is never closed, so the document does not parse, and the complete island
   // entry before the error is not returned either.
   writeFileText(path, "<islands><island filename=\"a\"/>");
   EXPECT_TRUE(readIslandList(path).empty());
}

TEST(IslandsFile, ChoicesKeepTheirTextsInOrderAndSkipEmptyEntries)
{
   TempDir dir;
   const std::string path = dir.path() + "/islands.xml";
   writeFileText(path, "<islands><bonus>  Gold +10% </bonus><ingredient>Salt</ingredient>"
                       "<bonus/><bonus>Wood\nand stone</bonus><climate_maps>north</climate_maps>"
                       "<bonus><b>x</b></bonus><ingredient>  </ingredient></islands>");
   // hasIslands tells of the root element, not of island entries: this document has none and still
   // sets it. Of four bonus elements two remain, as the empty one and the one holding just a child
   // element have no text. The ingredient of blanks alone is dropped too, while blanks around real
   // text are kept.
   IslandChoices choices = readIslandChoices(path);
   EXPECT_TRUE(choices.loaded);
   EXPECT_TRUE(choices.hasIslands);
   EXPECT_EQ((std::vector<std::string>{"  Gold +10% ", "Wood\nand stone"}), choices.bonuses);
   EXPECT_EQ((std::vector<std::string>{"Salt"}), choices.ingredients);
   EXPECT_EQ((std::vector<std::string>{"north"}), choices.climateMaps);

   writeFileText(path, "<islands><island filename=\"a\"/></islands>");
   choices = readIslandChoices(path);
   EXPECT_TRUE(choices.loaded && choices.hasIslands);
   EXPECT_TRUE(choices.bonuses.empty() && choices.ingredients.empty() && choices.climateMaps.empty());
   // A well-formed document with another root counts as loaded but without islands; a missing file
   // is not even loaded.
   writeFileText(path, "<isles/>");
   choices = readIslandChoices(path);
   EXPECT_TRUE(choices.loaded);
   EXPECT_FALSE(choices.hasIslands);
   EXPECT_FALSE(readIslandChoices(dir.path() + "/missing.xml").loaded);
}

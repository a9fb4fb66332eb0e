// The hero customisation catalogue and record: texture names from indices,
// indices from the server outside the catalogue, incomplete elements, and the
// record's client form.
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/utility/customizationCatalogue.h"
#include "stormgild/utility/unitCustomizeData.h"

#include "../../fileTestSupport.h"

#include <gtest/gtest.h>

using namespace Thaumarchs;

namespace
{
// Loads a catalogue with deliberate gaps: the middle head has no texture, the robe pattern has no
// variation count and the banner's count is not a number. Two heads and two patterns remain
// usable.
class CatalogueTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      writeFileText(dir / "cusomization.xml", R"(<customizations>
  <head><instance texture="head_a"/><instance/><instance texture="head_b"/></head>
  <patterns>
    <pattern path="vexa/data/units/cloak_" variations="3"/>
    <pattern path="vexa/data/units/robe_"/>
    <pattern path="vexa/data/units/banner_" variations="two"/>
    <pattern path="vexa/data/units/sash_" variations="1"/>
  </patterns>
</customizations>)");
      ASSERT_TRUE(catalogue.load(dir / "cusomization.xml"));
   }
   TempDir dir;
   CustomizationCatalogue catalogue;
};
} // namespace

TEST_F(CatalogueTest, TextureNamesFromIndices)
{
   // Pattern indices count only the patterns that were kept, so 1 is the sash, written fourth in
   // the file. Variations are numbered from zero but named from one: the cloak has three, so 2
   // gives "cloak_variation_3" and 3 gives nothing.
   const struct
   {
      S64 pattern, variation;
      const char* variationName;
      const char* glowName;
   } cases[] = {
      {0, 0, "vexa/data/units/cloak_variation_1", "vexa/data/units/cloak_th_glow_head_1.dds"},
      {0, 2, "vexa/data/units/cloak_variation_3", "vexa/data/units/cloak_th_glow_head_3.dds"},
      {0, 3, "", ""},
      {0, -1, "", ""},
      {1, 0, "vexa/data/units/sash_variation_1", "vexa/data/units/sash_th_glow_head_1.dds"},
      {2, 0, "", ""},
      {-1, 0, "", ""},
      {0xFFFFFFFFll, 0, "", ""},
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.variationName, catalogue.variationTexture(c.pattern, c.variation))
         << c.pattern << " " << c.variation;
      EXPECT_EQ(c.glowName, catalogue.glowTexture(c.pattern, c.variation))
         << c.pattern << " " << c.variation;
   }
}

// Elements without their required attribute are skipped; a head index from
// the server outside the list names nothing.
TEST_F(CatalogueTest, HeadsAndIncompleteElements)
{
   EXPECT_EQ((std::vector<std::string>{"head_a", "head_b"}), catalogue.getHeads());
   EXPECT_EQ(2u, catalogue.getPatterns().size());
   EXPECT_EQ("head_b", catalogue.headTexture(1));
   EXPECT_EQ("", catalogue.headTexture(2));
   EXPECT_EQ("", catalogue.headTexture(-1));
   // The value is 2147483648, one past the largest signed 32-bit number, so it must not wrap to an
   // index that names a head.
   EXPECT_EQ("", catalogue.headTexture(0x80000000ll));
}

TEST_F(CatalogueTest, MissingOrForeignFileLeavesItEmpty)
{
   // SetUp has already filled the catalogue, so the empty results show that a failed load also
   // discards what was there before.
   EXPECT_FALSE(catalogue.load(dir / "absent.xml"));
   EXPECT_TRUE(catalogue.getHeads().empty());
   writeFileText(dir / "other.xml", "<settings/>");
   EXPECT_FALSE(catalogue.load(dir / "other.xml"));
   EXPECT_EQ("", catalogue.variationTexture(0, 0));
}

TEST(UnitCustomizeDataTest, ClientFormIsTheFourNumbers)
{
   UnitCustomizeData data;
   // Four different bytes make the byte order visible: the highest comes first. Each number takes
   // four bytes, in the order pattern, head, base, variation, 16 in all.
   data.patternIndex = 0x01020304;
   data.headIndex = 5;
   data.baseValue = 6;
   data.variationIndex = 7;
   // Filled in to show that the image names add nothing to the packed form.
   data.imageNames = {"cape", "staff"};
   GameServer::BufferStream stream;
   data.pack(stream);
   EXPECT_EQ((std::vector<U8>{1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7}), stream.bytes());
}

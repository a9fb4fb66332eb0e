// The hero-panel records of a match: the init made by makeArmyHq.py with its
// consumables (golden descriptions in English and German) and what each
// consumable use result does.
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"

#include "armyHqSupport.h"

using namespace army;

namespace
{
// Unpacks the whole fixture and checks that no byte is left over, so a field missing from the
// reader or the fixture shows up here before any value is compared.
std::unique_ptr<ThaumarchPanelInit> readPanelInit()
{
   records::RecordStream in(readArmyFixture("thaumarchPanelInit.bin"));
   auto init = std::make_unique<ThaumarchPanelInit>();
   init->unpack(in.stream());
   EXPECT_EQ(0u, in.remaining());
   return init;
}

// One run of the parameterised test: the language whose shipped phrases are loaded and the
// complete tooltip expected in it.
struct DescriptionCase
{
   const char* language;
   const char* description;
};

class ThaumarchPanel : public ArmySuite, public ::testing::WithParamInterface<DescriptionCase>
{
};
} // namespace

// Runs once for each language. The phrases are loaded before the init is read, so that the tooltip
// finds the chosen language whenever it is built.
TEST_P(ThaumarchPanel, InitWithItsConsumables)
{
   records::loadShippedPhrases(GetParam().language);
   std::unique_ptr<ThaumarchPanelInit> init = readPanelInit();
   EXPECT_TRUE(init->getSpawnStatus()->getFirstFlag());
   EXPECT_FALSE(init->getSpawnStatus()->isSummonAvailable());
   EXPECT_EQ(1500, init->getSpawnStatus()->getSummonCooldown());
   EXPECT_TRUE(init->getFlag());
   EXPECT_EQ(9, init->getValue());
   // Fatal on purpose, because the next step takes element 0.
   ASSERT_EQ(1u, init->getConsumables().size()); // the unknown type is dropped

   const LegacyConsumable& prayer = *init->getConsumables()[0];
   EXPECT_EQ(103, prayer.getTypeId());
   EXPECT_EQ(2, prayer.getCount());
   EXPECT_EQ(25, prayer.getCost());
   EXPECT_EQ(4, prayer.getPanelPosition());
   // The reuse time is in milliseconds; the tooltip shows the same 30000 as 30 s.
   EXPECT_EQ(30000.0f, prayer.getReuseTime());
   EXPECT_TRUE(prayer.isHostile());
   EXPECT_FALSE(prayer.isFriendly());
   EXPECT_EQ(KindConsumable, prayer.getKind());
   EXPECT_EQ("Prayer", prayer.getTypeName());
   EXPECT_EQ(std::set<S32>{8}, prayer.getUsableUnitTypes());
   // The consumable keeps its list of unit types, but the list does not make it wearable: even the
   // listed type 8 is refused, the requirement counts as unmet and no clone is made.
   EXPECT_FALSE(prayer.isUsableBy(8));
   EXPECT_FALSE(prayer.meetsRequirement());
   EXPECT_EQ(nullptr, prayer.clone());
   EXPECT_FLOAT_EQ(50.0f, prayer.getMaxHitPoints(ModifierStatsInterface::Amount));
   EXPECT_EQ(GetParam().description, prayer.getTooltipText());
}

// The tooltip is compared whole, markup and line breaks included, so a change to the shipped
// phrases or to the order of the parts has to be repeated in both texts. The numbers repeat the
// fields checked above, such as the cost of 25 and the 50 hit points.
INSTANTIATE_TEST_SUITE_P(
   Languages, ThaumarchPanel,
   ::testing::Values(
      DescriptionCase{"en",
                      "<spush><color:9ed5ff>Prayer of Wrath<spop>\n<spush>Cost in battle: 25"
                      "<spop>\n<spush>Value: 3<spop>"
                      "\n<spush><color:ffffff>\nMaximum hit points +50<spop>"
                      "<spush><color:909090>\nTarget: a hostile squad<spop>"
                      "<spush><color:ffffff>\n<spush><color:909090><spop><spop>"
                      "\n\n<spush><color:9ed5ff>Reuse time: 30 s<spop>"
                      "<spush><color:909090>\nCannot be dispelled<spop>"},
      DescriptionCase{"de",
                      "<spush><color:9ed5ff>Prayer of Wrath<spop>\n<spush>Kosten im Kampf: 25"
                      "<spop>\n<spush>Wert: 3<spop>"
                      "\n<spush><color:ffffff>\nMaximale Lebenspunkte +50<spop>"
                      "<spush><color:909090>\nZiel: ein feindlicher Trupp<spop>"
                      "<spush><color:ffffff>\n<spush><color:909090><spop><spop>"
                      "\n\n<spush><color:9ed5ff>Abklingzeit: 30 s<spop>"
                      "<spush><color:909090>\nKann nicht aufgehoben werden<spop>"}));

namespace
{
class ConsumableUse : public ArmySuite
{
};
} // namespace

// Each result is applied twice to a count of 1, which shows the change per use. Used takes one
// away each time, 1 to -1, so the count is not stopped at 0; Bought adds one each time, 1 to 3.
TEST_F(ConsumableUse, CodesChangeTheCount)
{
   struct Case
   {
      U8 code;
      ConsumableUseResult::Effect effect;
      S32 count; // after two results from 1
   };
   // Several codes share an effect: 1, 9 and 255 all count as Used, while 0 and 5 do nothing.
   const Case cases[] = {
      {0, ConsumableUseResult::NoEffect, 1},
      {1, ConsumableUseResult::Used, -1},
      {2, ConsumableUseResult::UsedWithoutCharge, 1},
      {5, ConsumableUseResult::NoEffect, 1},
      {8, ConsumableUseResult::Bought, 3},
      {9, ConsumableUseResult::Used, -1},
      {255, ConsumableUseResult::Used, -1},
   };
   LegacyDataLookup lookup;
   ItemTypeRecord type;
   type.id = 103;
   lookup.addItem(type.read());
   for (const Case& c : cases)
   {
      // One byte for the code, then two 32-bit numbers with the highest byte first: 0, 0, 0, 103
      // is the type id 103, and FF FF FF FE is -2 when read as signed.
      records::RecordStream in({c.code, 0, 0, 0, 103, 0xFF, 0xFF, 0xFF, 0xFE});
      ConsumableUseResult result;
      result.unpack(in.stream());
      EXPECT_EQ(103, result.getConsumableTypeId());
      EXPECT_EQ(-2, result.getSecondValue());
      EXPECT_EQ(c.effect, result.getEffect()) << int(c.code);
      // Built anew in each case, so the count starts from 1 and no earlier result carries over.
      auto consumable = LegacyConsumable::build(103, 1, 0, 0, lookup);
      result.applyCount(*consumable);
      result.applyCount(*consumable);
      EXPECT_EQ(c.count, consumable->getCount()) << int(c.code);
   }
}

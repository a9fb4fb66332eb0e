// The army headquarters initialisation: a whole frame made by makeArmyHq.py
// read through the receive factory, what it builds (units, stockpile, hero,
// market, numbers) and the tooltips of its items in the shipped English and
// German phrases.
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/utility/exception.h"

#include "armyHqSupport.h"

using namespace army;

namespace
{
// Reads one fixture frame through the receive factory and checks the objects built from it.
// receiveInit gives a fresh entry at each call, so a test may take items or use up stock without
// disturbing another. Some tests look at the entry itself, others hand it to an ArmyHq, which
// shares the entry's objects. Two further cases pin down the wire layout with a body of zeros and
// with a shortened frame. The parameterised suite at the end loads the phrases of a language
// before it reads the frame and compares whole tooltip texts.
std::shared_ptr<LegacyArmyHqInit> receiveInit()
{
   std::unique_ptr<ArmyHqMessage> message = receiveArmyHq(readArmyFixture("armyHqInit.bin"));
   EXPECT_EQ(1u, message->getEntries().size());
   // The entry is shared, so it outlives the message, which is destroyed on return. An entry of
   // another type gives null, which callers have to check before use.
   return std::dynamic_pointer_cast<LegacyArmyHqInit>(message->getEntries().at(0));
}

class ArmyHqInit : public ArmySuite
{
protected:
   // A fatal failure in SetUp keeps the test body from running, so the tests can use init without
   // a null check of their own.
   void SetUp() override
   {
      records::loadShippedPhrases("en");
      init = receiveInit();
      ASSERT_NE(nullptr, init);
   }

   std::shared_ptr<LegacyArmyHqInit> init;
};

// Type ids of the fixture.
constexpr S32 Longsword = 100, ChainMail = 101, Crown = 102, PrayerOfWrath = 103,
              SoulShard = 104, Wood = 105, SunGem = 106;
} // namespace

TEST_F(ArmyHqInit, NumbersAndResourceTotals)
{
   Thaumarchs::ArmyHq::ArmyHq hq;
   hq.initialize(init);
   EXPECT_EQ(500, hq.getTributePoints());
   EXPECT_EQ(12, hq.getSoulShards()); // 5 + 7
   // The total is 1 above the 9 wood at position 4. It follows the records received, so adding up
   // the positions afterwards would not give the same number.
   EXPECT_EQ(10, hq.getWood());       // 9 + 1 from a record whose position was taken
   EXPECT_EQ(0, hq.getMetal());
   EXPECT_EQ(0, hq.getStone());
   EXPECT_EQ(9, init->getArmyProficiency());
   EXPECT_EQ(1000, hq.getTrainFunds());
   EXPECT_EQ(100, hq.getTrainReserve());
   // The entry keeps the fraction while the headquarters answers the whole part: 7.9 becomes 7,
   // not 8.
   EXPECT_FLOAT_EQ(7.9f, init->getTrainSupply());
   EXPECT_EQ(7, hq.getTrainSupply());
   EXPECT_EQ(1.0f, hq.getDefenceCurveA());
   EXPECT_EQ(4.0f, hq.getDefenceCurveD());
   EXPECT_EQ(11, hq.getStockpileParamA());
   EXPECT_EQ(12, hq.getStockpileParamB());
   EXPECT_EQ(23, hq.getExtraInt3());
   EXPECT_EQ(0.75f, hq.getExtraFloat2());
   EXPECT_EQ(33.5f, hq.getGnosis());
}

TEST_F(ArmyHqInit, UnitsFromTemplatesThenArmyUnits)
{
   // The order is part of the contract here: the unit made from a template has index 0 and the
   // army unit index 1, whatever their names.
   const UnitList& units = init->getUnits();
   ASSERT_EQ(2u, units.size()); // the template of an unknown unit type is dropped

   const ArmyUnitInterface& pikemen = *units[0];
   EXPECT_NE(nullptr, dynamic_cast<const LegacyUnit*>(&pikemen));
   EXPECT_EQ(7, pikemen.getTypeId());
   EXPECT_EQ("Pikemen", pikemen.getName());
   EXPECT_EQ("icon_pikemen", pikemen.getIconName());
   EXPECT_EQ("Pikemen lore", pikemen.getExtraText());
   EXPECT_EQ(3, pikemen.getUnitCount());
   EXPECT_EQ(0, pikemen.getMaxUnitCount());
   EXPECT_EQ(60, pikemen.getUnitCost());
   EXPECT_EQ(250, pikemen.getExtraValue());
   EXPECT_EQ(0.75f, pikemen.getExtraFactor());
   EXPECT_FALSE(pikemen.getRecordFlag());
   EXPECT_EQ(OwnerSquad, pikemen.getStatus());
   EXPECT_EQ(Longsword, pikemen.getItemAt(0)->getTypeId());
   EXPECT_EQ(ChainMail, pikemen.getItemAt(1)->getTypeId());
   // A placeholder fills its slot as an item with a kind of its own, while the unfilled slots
   // below answer null. Code that walks the slots has to tell the two apart.
   EXPECT_EQ(KindPlaceholder, pikemen.getItemAt(3)->getKind());
   for (S32 key : {2, 4, 5, 6, 7})
      EXPECT_EQ(nullptr, pikemen.getItemAt(key)) << key;
   // The sword's melee factor, the mail's defence; the placeholder changes nothing.
   EXPECT_EQ(48, pikemen.getMeleeDamage());
   EXPECT_EQ(15, pikemen.getDefense());
   EXPECT_FLOAT_EQ(5.0f, pikemen.getSpeed());

   const ArmyUnitInterface& archers = *units[1];
   EXPECT_NE(nullptr, dynamic_cast<const ArmyUnit*>(&archers));
   // The cast above would also succeed for a class derived from ArmyUnit, so this one is needed to
   // show that the unit did not come from a template.
   EXPECT_EQ(nullptr, dynamic_cast<const LegacyUnit*>(&archers));
   EXPECT_EQ("Archers", archers.getName());
   EXPECT_EQ("elite", archers.getExtraText());
   EXPECT_EQ(2, archers.getUnitCount());
   EXPECT_EQ(4, archers.getMaxUnitCount());
   EXPECT_EQ(5, archers.getSortValue());
   EXPECT_EQ(40, archers.getExtraValue());
   EXPECT_EQ(1.5f, archers.getExtraFactor());
   EXPECT_TRUE(archers.getRecordFlag());
   // The first weapon stays (worn out: it adds nothing), the second is dropped.
   ASSERT_NE(nullptr, archers.getItemAt(0));
   // A worn-out item still occupies its slot, so a filled slot does not mean that the item counts
   // towards the damage.
   EXPECT_TRUE(archers.getItemAt(0)->isWornOut());
   EXPECT_EQ(ChainMail, archers.getItemAt(1)->getTypeId());
   EXPECT_EQ(10, archers.getMeleeDamage());
   EXPECT_EQ(10, archers.getDefense());
}

TEST_F(ArmyHqInit, StockpileByPosition)
{
   std::shared_ptr<StockpileInterface> stockpile = init->getStockpile();
   ASSERT_EQ(6, stockpile->getPositionCount());
   // Indexed by position. The placeholder at position 1 has a count of 1 and is treated as filled
   // like an ordinary item.
   const S32 counts[] = {2, 1, 5, 7, 9, 1};
   for (S32 position = 0; position < 6; ++position)
      EXPECT_EQ(counts[position], stockpile->getCount(position)) << position;
   EXPECT_EQ(KindPlaceholder, stockpile->getItem(1)->getKind());
   EXPECT_EQ(SoulShard, stockpile->getItem(2)->getTypeId()); // the first record of 2 stays
   EXPECT_EQ(Wood, stockpile->getItem(4)->getTypeId());
   EXPECT_TRUE(stockpile->getItem(5)->isSoulbound());
   EXPECT_EQ(6, stockpile->getItem(0)->getDissolveValue()); // 12 x 0.5
   // Positions outside the range answer 0, or null when an item is taken, instead of failing.
   // Callers need no range check of their own.
   EXPECT_EQ(0, stockpile->getCount(-1));
   EXPECT_EQ(0, stockpile->getCount(6)); // the record at 9 was dropped
   EXPECT_EQ(nullptr, stockpile->takeItem(6));
   // Emptied positions no longer count as filled; refilled ones do again.
   EXPECT_EQ((std::vector<S32>{0, 1, 2, 3, 4, 5}), stockpile->getFilledPositions());
   // Positions 1 and 5 hold a count of 1, so a single take empties them. The list of filled
   // positions was already read above; a list built once and kept would still name both.
   ItemPtr placeholder = stockpile->takeItem(1);
   stockpile->takeItem(5);
   EXPECT_EQ((std::vector<S32>{0, 2, 3, 4}), stockpile->getFilledPositions());
   // Position 5 comes back with a different item than it had, and in its ascending place in the
   // list. Position 1 stays out although its former item is in the stockpile again.
   stockpile->addItems(5, placeholder, 1);
   EXPECT_EQ((std::vector<S32>{0, 2, 3, 4, 5}), stockpile->getFilledPositions());
}

TEST_F(ArmyHqInit, HeroWithItsEquipment)
{
   auto hero = std::dynamic_pointer_cast<LegacyThaumarch>(init->getThaumarch());
   ASSERT_NE(nullptr, hero);
   EXPECT_EQ("Thaumarch", hero->getName());
   EXPECT_EQ(OwnerThaumarch, hero->getStatus());
   EXPECT_EQ(0, hero->getTypeId());
   // The equipment has an entry for every slot, filled or not. An empty slot is an object that
   // says so, unlike the null a squad unit answers for a slot without an item.
   EXPECT_EQ(LegacyThaumarch::SlotCount, S32(hero->getEquipment().size()));
   EXPECT_EQ(Crown, hero->getItemAt(2)->getTypeId());
   EXPECT_EQ(KindPlaceholder, hero->getItemAt(11)->getKind());
   for (const auto& [key, slot] : hero->getEquipment())
   {
      if (key != 2 && key != 11)
      {
         EXPECT_TRUE(slot->isEmpty()) << key;
      }
   }
   EXPECT_EQ(25, hero->getDefense()); // 20 + the crown's 5
   // The crown is worn and its 5 defence counts, yet the level check refuses it. The check governs
   // equipping and takes nothing away from gear that is already on.
   EXPECT_FALSE(hero->canEquip(hero->getItemAt(2))); // level 4 is beyond the hero's 3
   EXPECT_EQ(4u, hero->getBaseValue());
   EXPECT_EQ(2u, hero->getPatternIndex());
   EXPECT_EQ(3u, hero->getHeadIndex());
   EXPECT_EQ(5u, hero->getVariationIndex());
   EXPECT_EQ(std::vector<std::string>{"cape_red"}, hero->getCustomization()->imageNames);
}

TEST_F(ArmyHqInit, MarketOffers)
{
   const MarketList& market = init->getMarket();
   ASSERT_EQ(2u, market.size()); // the offer of an unknown type is dropped

   // Not const, because consumeStock below changes the offer.
   ShopItemInterface& prayer = *market[0];
   EXPECT_EQ(PrayerOfWrath, prayer.getTypeId());
   EXPECT_EQ(KindConsumable, prayer.getKind());
   // Prices are looked up by option: option 0 costs 40 tribute points alone, option 2 costs 30 and
   // 2 soul shards. An option's shard price can be 0 while the option is offered, so
   // hasPriceOption is what tells whether it exists.
   EXPECT_EQ(40, prayer.getTributePrice(0));
   EXPECT_EQ(30, prayer.getTributePrice(2));
   EXPECT_EQ(2, prayer.getSoulShardPrice(2));
   EXPECT_EQ(0, prayer.getSoulShardPrice(0));
   const bool offered[] = {true, false, true, false};
   for (S32 option = 0; option < 4; ++option)
      EXPECT_EQ(offered[option], prayer.hasPriceOption(option)) << option;
   EXPECT_TRUE(prayer.getOfferFlag());
   EXPECT_EQ(std::vector<std::string>{"holy_aura"}, prayer.getEffectNames());
   EXPECT_FALSE(prayer.meetsRequirement()); // level 2 against the consumable level 1
   EXPECT_EQ(5, prayer.getStockLimit());
   // Both calls answer false and the count then reads -1. The stock is not held at 0, so code that
   // shows or compares it must cope with a negative number.
   EXPECT_FALSE(prayer.consumeStock());
   EXPECT_FALSE(prayer.consumeStock());
   EXPECT_EQ(-1, prayer.getStock());

   ShopItemInterface& gem = *market[1];
   EXPECT_EQ(SunGem, gem.getTypeId());
   EXPECT_EQ(KindThaumarchCharm, gem.getKind());
   EXPECT_EQ(1.25f, gem.getCharmMultiplier());
   EXPECT_EQ(3, gem.getSoulShardPrice(1));
   // With unlimited stock a count of 0 does not mean sold out: consumeStock succeeds and the count
   // still reads 0 afterwards.
   EXPECT_TRUE(gem.hasUnlimitedStock());
   EXPECT_TRUE(gem.consumeStock());
   EXPECT_EQ(0, gem.getStock());
   EXPECT_TRUE(gem.meetsRequirement()); // a charm offer: the hero's level 3 reaches 3
}

TEST_F(ArmyHqInit, SecondInitialisationReplacesEverything)
{
   Thaumarchs::ArmyHq::ArmyHq hq;
   hq.initialize(init);
   // Holding the old unit keeps its memory in use, so the new unit cannot get the same address and
   // the comparison below is reliable.
   std::shared_ptr<ArmyUnitInterface> kept = hq.getUnits().at(0);
   std::shared_ptr<LegacyArmyHqInit> second = receiveInit();
   hq.initialize(second);
   EXPECT_NE(kept, hq.getUnits().at(0));
   // The headquarters holds the very objects of the entry, not copies. A change made through one
   // is seen through the other.
   EXPECT_EQ(second->getStockpile(), hq.getStockpile());
   EXPECT_EQ(second->getMarket().at(0), hq.getMarket().at(0));
   EXPECT_EQ("Pikemen", kept->getName()); // still alive through the copy
   // A null entry is ignored and does not clear the data: the two units are still there.
   hq.initialize(nullptr);
   EXPECT_EQ(2u, hq.getUnits().size());
}

// Every count 0 and every text empty: the shortest initialisation.
TEST_F(ArmyHqInit, NothingButTheCapacity)
{
   std::vector<U8> body = {0, 0, 0, 4}; // the stockpile capacity
   // Zeros stand for the counts, text lengths and numbers after the capacity, 313 bytes in total.
   // A field added to or removed from the layout changes the 309.
   body.resize(body.size() + 309, 0);
   records::RecordStream in(body);
   LegacyArmyHqInit empty;
   empty.unpack(in.stream());
   // Proves the length from the other side: a byte left over would mean that unpack reads less
   // than the layout holds.
   EXPECT_EQ(0u, in.remaining());
   EXPECT_TRUE(empty.getUnits().empty());
   EXPECT_TRUE(empty.getMarket().empty());
   EXPECT_EQ(4, empty.getStockpile()->getPositionCount());
   // The capacity alone makes the positions. They exist and answer null until a record fills them.
   for (S32 position = 0; position < 4; ++position)
      EXPECT_EQ(nullptr, empty.getStockpile()->getItem(position));
   auto hero = std::dynamic_pointer_cast<LegacyThaumarch>(empty.getThaumarch());
   // A hero is built even from zeros, with the full set of 17 empty slots, so users of the entry
   // need no case for a missing one.
   ASSERT_NE(nullptr, hero);
   EXPECT_EQ(17u, hero->getEquipment().size());
   for (const auto& [key, slot] : hero->getEquipment())
      EXPECT_TRUE(slot->isEmpty()) << key;
}

TEST_F(ArmyHqInit, CutShortIsAProtocolError)
{
   std::vector<U8> frame = readArmyFixture("armyHqInit.bin");
   frame.resize(frame.size() - 4); // gnosis missing
   // The length in the header is lowered to match. With the old value the receiver would be told
   // to expect four bytes that never arrive, and the test would not reach the reading of the short
   // body.
   const U32 length = U32(frame.size() - NetworkMessage::HeaderSize);
   // The length is big-endian in bytes 3 to 6: i = 0 shifts by 24 and writes the highest byte, i =
   // 3 shifts by 0 and writes the lowest.
   for (size_t i = 0; i < 4; ++i)
      frame[3 + i] = U8(length >> (24 - 8 * i));
   SocketPair pair;
   pair.feed(frame);
   EXPECT_THROW(NetworkMessage::receive(pair.client.get()), Thaumarchs::GameServer::ProtocolException);
}

// --- golden tooltips ------------------------------------------------------------------------

namespace
{
// One language with its five expected texts. They are compared whole, so a changed line feed or
// colour tag fails as surely as a changed word.
struct TooltipCase
{
   const char* language;
   const char* charmedSword;  // stockpile 0: durability 3 of 10, a charm applied
   const char* boundSword;    // stockpile 5: soulbound, beyond the proficiency
   const char* prayerOffer;   // market 0: a consumable with requirements
   const char* gemOffer;      // market 1: a charm for the hero's gear
   const char* crown;         // the hero's head: beyond the hero's level
};

// Not built on ArmyHqInit, whose SetUp loads the English phrases and reads the frame before a test
// could choose its language.
class ArmyTooltips : public ArmySuite, public ::testing::WithParamInterface<TooltipCase>
{
};
} // namespace

TEST_P(ArmyTooltips, InTheShippedLanguage)
{
   records::loadShippedPhrases(GetParam().language);
   std::shared_ptr<LegacyArmyHqInit> init = receiveInit();
   ASSERT_NE(nullptr, init);
   // Positions 0 and 5 hold the same item type. What differs in the two texts, such as durability
   // 3 against 10, the charm and the soulbound line, comes from the single item's own data.
   EXPECT_EQ(GetParam().charmedSword, init->getStockpile()->getItem(0)->getTooltipText());
   EXPECT_EQ(GetParam().boundSword, init->getStockpile()->getItem(5)->getTooltipText());
   EXPECT_EQ(GetParam().prayerOffer, init->getMarket().at(0)->getTooltipText());
   EXPECT_EQ(GetParam().gemOffer, init->getMarket().at(1)->getTooltipText());
   EXPECT_EQ(GetParam().crown, init->getThaumarch()->getItemAt(2)->getTooltipText());
}

// Item names, "Prayer", "Gem" and the requirement lines are the same in both cases, since they
// come with the frame; the phrases supply the text around them. The German texts contain umlauts,
// so this source has to keep the encoding of the phrases.
INSTANTIATE_TEST_SUITE_P(
   Languages, ArmyTooltips,
   ::testing::Values(
      TooltipCase{
         "en",
         "<spush><color:beee60>Longsword<spop>\n<spush>Value: 12\nYour proficiency: 9<spop>"
         "\n<spush><color:ffffff>\nMelee damage +20%<spop>\n\nCharm: Sun Gem (+25%)"
         "\n\nDurability: 3 / 10\n",
         "<spush><color:beee60>Longsword<spop>\n<spush><color:ea3f3f>Value: 12"
         "\nYour proficiency: 9<spop>\n<spush><color:ffffff>\nMelee damage +20%<spop>"
         "\n\nDurability: 10 / 10\n\n<spush><color:ea3f3f>Soulbound<spop>"
         "\n<color:ea3f3f>Your army's proficiency is too low for this item.",
         "<spush><color:9ed5ff>Prayer of Wrath<spop>\n<spush><color:4bbd2d>Prayer<spop>"
         "\n<spush>Value: 3<spop>\n<spush><color:ffffff>\nMaximum hit points +50<spop>"
         "<spush><color:909090>\nTarget: a hostile squad<spop><spush><color:ffffff>"
         "\n<spush><color:909090><spop><spop>\n\n<spush><color:9ed5ff>Reuse time: 30 s<spop>"
         "<spush><color:909090>\nCannot be dispelled<spop>"
         "<spush><color:ea3f3f>\n\nLevel 2<spop>\nYour consumable level: 1"
         "\n\nRequirements:\nRank 2<spush><color:ea3f3f>\nHero level 5<spop>"
         "\n\n<color:ea3f3f>Your consumable level is too low.",
         "<spush><color:9ed5ff>Sun Gem<spop>\n<spush><color:4bbd2d>Gem<spop>"
         "<spush>\n\nLevel 3<spop>\nYour proficiency: 3"
         "\nStrengthens the gear it is set into by 25%.\n\nA charm stays in its gear once set."
         "\n\nFits:\nHead\n",
         "<spush><color:9ed5ff>Crown of Dawn<spop>\n<spush><color:ffffff>\nDefence +5<spop>"
         "<spush><color:ea3f3f>\n\nLevel 4<spop>\nYour proficiency: 3"
         "\n\n<color:ea3f3f>Your Thaumarch (level 3) is not experienced enough."},
      TooltipCase{
         "de",
         "<spush><color:beee60>Longsword<spop>\n<spush>Wert: 12\nEure Erfahrung: 9<spop>"
         "\n<spush><color:ffffff>\nNahkampfschaden +20%<spop>\n\nZauber: Sun Gem (+25%)"
         "\n\nHaltbarkeit: 3 / 10\n",
         "<spush><color:beee60>Longsword<spop>\n<spush><color:ea3f3f>Wert: 12"
         "\nEure Erfahrung: 9<spop>\n<spush><color:ffffff>\nNahkampfschaden +20%<spop>"
         "\n\nHaltbarkeit: 10 / 10\n\n<spush><color:ea3f3f>Seelengebunden<spop>"
         "\n<color:ea3f3f>Die Erfahrung Eurer Armee reicht für diesen Gegenstand nicht aus.",
         "<spush><color:9ed5ff>Prayer of Wrath<spop>\n<spush><color:4bbd2d>Prayer<spop>"
         "\n<spush>Wert: 3<spop>\n<spush><color:ffffff>\nMaximale Lebenspunkte +50<spop>"
         "<spush><color:909090>\nZiel: ein feindlicher Trupp<spop><spush><color:ffffff>"
         "\n<spush><color:909090><spop><spop>\n\n<spush><color:9ed5ff>Abklingzeit: 30 s<spop>"
         "<spush><color:909090>\nKann nicht aufgehoben werden<spop>"
         "<spush><color:ea3f3f>\n\nStufe 2<spop>\nEure Verbrauchsgüterstufe: 1"
         "\n\nVoraussetzungen:\nRank 2<spush><color:ea3f3f>\nHero level 5<spop>"
         "\n\n<color:ea3f3f>Eure Verbrauchsgüterstufe ist zu niedrig.",
         "<spush><color:9ed5ff>Sun Gem<spop>\n<spush><color:4bbd2d>Gem<spop>"
         "<spush>\n\nStufe 3<spop>\nEure Erfahrung: 3"
         "\nStärkt die Ausrüstung, in die er gefasst wird, um 25%."
         "\n\nEin gefasster Zauber bleibt in seiner Ausrüstung.\n\nPasst zu:\nKopf\n",
         "<spush><color:9ed5ff>Crown of Dawn<spop>\n<spush><color:ffffff>\nVerteidigung +5<spop>"
         "<spush><color:ea3f3f>\n\nStufe 4<spop>\nEure Erfahrung: 3"
         "\n\n<color:ea3f3f>Euer Thaumarch (Stufe 3) ist nicht erfahren genug."}));

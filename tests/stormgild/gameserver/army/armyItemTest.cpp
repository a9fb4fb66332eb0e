// Army items, slots and their wearers: the kind rules, wear, charms, the
// stats an item gives, copies, stacks, equipping (a mismatched equip is
// refused and the item stays with the caller), the hero's slot keys and the
// battle-loot items. Records are written field by field.
#include "stormgild/gameserver/army/armyUnit.h"
#include "stormgild/gameserver/match/combatResolutionItem.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"
#include "stormgild/gameserver/army/legacyShopItem.h"
#include "stormgild/gameserver/army/legacyThaumarch.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

#include <functional>

#include "armyHqSupport.h"

using namespace army;
using Thaumarchs::UnitStats;
using Thaumarchs::UnitType;

namespace
{
// Fields carry no names in the stream, so the order and width here must match what the instance
// reader takes. Signed numbers go out through a U32 cast, which keeps their bits, so a negative
// value survives.
void writeInstance(BufferStream& out, const InventoryItem& record)
{
   out.writeU32(record.instanceId);
   out.writeU32(U32(record.typeId));
   out.writeU32(U32(record.quantity));
   out.writeString(record.locationTag);
   out.writeU32(record.position);
   out.writeU32(U32(record.durability));
   out.writeU32(U32(record.duration));
   out.writeU32(record.charmTypeId);
   out.writeU32(record.flags);
}

// An army unit record of type 8 with base defence and dodge.
struct ArmyUnitRecord
{
   // When set, the unit read from this record reports OwnerSquadWithoutEquipment and refuses even
   // items it could otherwise wear.
   bool noEquipment = false;
   F32 defence = 0.0f;
   std::vector<InventoryItem> items;

   // Streams the record, then reads it back through ArmyUnit::read with the same 9 and 0.5 that
   // context() uses, so items in a unit and items from build() are judged alike. The lookup must
   // already hold the item types, because they are resolved during this read.
   std::shared_ptr<ArmyUnit> read(const LegacyDataLookup& lookup) const
   {
      BufferStream out;
      out.writeU32(8);
      out.writeBool(false);
      out.writeString("Archers");
      out.writeString("icon");
      for (U32 value : {2u, 0u, 0u, 0u}) // unit count, sort value, cost, first training cost
         out.writeU32(value);
      out.writeF32(0.0f);
      out.writeBool(noEquipment);
      // The stats are streamed by index with nothing to mark which is which, so all StreamedStats
      // values must be written even though only the defence can differ from 0.
      for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
         out.writeF32(stat == UnitStats::Defence ? defence : 0.0f);
      // The count comes before the items and tells the reader how many instances to take. If it is
      // wrong, the text and number after the list are read from the wrong place.
      out.writeU32(U32(items.size()));
      for (const InventoryItem& item : items)
         writeInstance(out, item);
      out.writeString("");
      out.writeU32(0);
      records::RecordStream in(out.bytes());
      std::shared_ptr<ArmyUnit> unit = ArmyUnit::read(in.stream(), lookup, 9, 0.5f);
      // Leftover bytes mean that this writer and ArmyUnit::read disagree on the layout. The check
      // is not fatal, so the calling test still gets its unit.
      EXPECT_EQ(0u, in.remaining());
      return unit;
   }
};

// An instance with a location. The unit tests pass the tag "x", so there the item's category and
// position pick the slot; the hero test passes real tags, and there the tag and position do.
InventoryItem placed(S32 typeId, const char* tag, U32 position = 0, S32 quantity = 1)
{
   InventoryItem record = instanceOf(typeId, quantity);
   record.locationTag = tag;
   record.position = position;
   return record;
}

class ArmyItems : public ArmySuite
{
protected:
   // Phrases have to be in place before a test builds items, since items carry tooltip text that
   // the clone test compares.
   void SetUp() override { records::loadPhrases(records::probePhrases()); }

   // Returns the id so that a type can be registered and used in one expression, as in
   // instanceOf(addWeapon(50)).
   S32 addType(ItemTypeRecord record)
   {
      lookup.addItem(record.read());
      return record.id;
   }
   // The value is what meetsRequirement weighs against the proficiency 9, so the default of 0
   // keeps a weapon wearable and 10 or more puts it out of reach.
   S32 addWeapon(S32 id, S32 value = 0)
   {
      ItemTypeRecord type;
      type.id = id;
      type.value = value;
      type.category = "Weapon";
      return addType(type);
   }
   // Gives null when the record's type is not in the lookup, so a test must add its types first.
   std::shared_ptr<LegacyItem> build(const InventoryItem& record)
   {
      return LegacyItem::build(record, context());
   }
   // Here 9 is the proficiency, 0.5 the factor for the dissolve value and the final 3 the hero's
   // level, which replaces the proficiency check once an item has a charm. Expected numbers
   // throughout this suite rest on these values.
   ItemBuildContext context() { return ItemBuildContext{lookup, 9, 0.5f, 1, 3}; }

   // GoogleTest makes a new fixture object for each test, so ids such as 50 can be reused without
   // types leaking from one test to the next.
   LegacyDataLookup lookup;
};
} // namespace

// Puts the same type through three separate classifiers, because an item owned, offered and looted
// need not have the same kind. "Orb Formula" with subtype 36, for example, is a formula as an
// item, a charm as an offer and other loot after a battle.
TEST_F(ArmyItems, KindByCategoryAndSubtype)
{
   struct Case
   {
      const char* category;
      S32 subtype;
      S32 item, slot, offer, loot;
   };
   // For hero gear the subtype picks the slot: 20 gives slot 1 and 24 gives slot 11. An unknown
   // subtype such as 99 keeps the gear kind but gets slot 0, while a tome gets slot 10 from its
   // category with subtype 0.
   const Case cases[] = {
      {"Weapon", 0, KindWeapon, 0, KindWeapon, KindWeapon},
      {"weapon", 0, KindNone, 0, KindNone, KindOtherLoot}, // case matters
      {"Thaumarch Gear", 20, KindThaumarchGear, 1, KindThaumarchGear, KindThaumarchGear},
      {"Thaumarch Gear", 24, KindThaumarchGear, 11, KindThaumarchGear, KindThaumarchGear},
      {"Thaumarch Gear", 99, KindThaumarchGear, 0, KindThaumarchGear, KindThaumarchGear},
      {"Thaumarch Tome", 0, KindThaumarchGear, 10, KindThaumarchGear, KindThaumarchGear},
      {"Divine Intervention", 0, KindConsumable, 0, KindConsumable, KindConsumable},
      {"Orb Formula", 0, KindFormula, 0, KindNone, KindOtherLoot},
      {"Orb Formula", 36, KindFormula, 0, KindThaumarchCharm, KindOtherLoot},
      {"Gem", 36, KindThaumarchCharm, 0, KindThaumarchCharm, KindOtherLoot},
      {"Quest Item", 0, KindNone, 0, KindNone, KindQuestItem},
      {"Useless Item", 0, KindUseless, 0, KindUseless, KindOtherLoot},
      {"Ingredient", 0, KindIngredient, 0, KindIngredient, KindOtherLoot},
      {"Resource", 0, KindResource, 0, KindResource, KindOtherLoot},
      {"Manual", 0, KindManual, 0, KindManual, KindOtherLoot},
      {"Charm", 0, KindCharm, 0, KindCharm, KindOtherLoot},
   };
   for (const Case& c : cases)
   {
      ItemTypeRecord record;
      record.category = c.category;
      record.subtype = c.subtype;
      std::shared_ptr<EquippedItem> type = record.read();
      SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.subtype));
      EXPECT_EQ(c.item, itemKindOf(*type).kind);
      EXPECT_EQ(c.slot, itemKindOf(*type).thaumarchSlot);
      EXPECT_EQ(c.offer, offerKindOf(*type).kind);
      EXPECT_EQ(c.loot, lootKindOf(*type).kind);
   }
}

// Wear depends on two flags. The type's flag decides whether this kind of wear exists at all; the
// record's flag decides whether the number in the record counts or the type's maximum is used
// instead. The two kinds differ above the maximum: durability 15 of 10 stays 15, while duration 30
// of 20 becomes 20.
TEST_F(ArmyItems, WearFromTypeAndRecord)
{
   struct Case
   {
      U32 typeFlags;
      U32 recordFlags;
      S32 durability, duration; // in the record
      S32 expectDurability, expectMaxDurability, expectDuration, expectMaxDuration;
      // True only where the type has that kind of wear and the remaining value is 0. A durability
      // of 0 on a type without durability does not count as worn out.
      bool wornOut;
   };
   // EquippedItem and InventoryItem both have flags with these names. The short names keep the
   // type's flags apart from the record's, and they must not be swapped in the table.
   constexpr U32 Durable = EquippedItem::HasDurability, Lasting = EquippedItem::HasDuration;
   constexpr U32 HasDurability = InventoryItem::HasDurability, HasDuration = InventoryItem::HasDuration;
   const Case cases[] = {
      {Durable, 0, 3, 0, 10, 10, 0, 0, false},              // no record value: the maximum
      {Durable, HasDurability, 3, 0, 3, 10, 0, 0, false},
      {Durable, HasDurability, 15, 0, 15, 10, 0, 0, false}, // above the maximum: kept
      {Durable, HasDurability, 0, 0, 0, 10, 0, 0, true},
      {0, HasDurability, 0, 0, 0, 0, 0, 0, false},          // the type has no durability
      {Lasting, 0, 0, 0, 0, 0, 20, 20, false},
      {Lasting, HasDuration, 0, 30, 0, 0, 20, 20, false},   // above the maximum: cut
      {Lasting, HasDuration, 0, 0, 0, 0, 0, 20, true},
   };
   for (const Case& c : cases)
   {
      ItemTypeRecord type;
      type.id = 50;
      type.flags = c.typeFlags;
      // Both maxima are set in every case, so an expected maximum of 0 shows that the missing type
      // flag hides the number, not that there was none.
      type.maxDurability = 10;
      type.maxDuration = 20;
      // Each case defines type 50 anew with other flags, so the lookup is emptied first and the
      // build can only find the type of the current case.
      lookup = LegacyDataLookup();
      addType(type);
      InventoryItem record = instanceOf(50, 1, c.recordFlags);
      record.durability = c.durability;
      record.duration = c.duration;
      std::shared_ptr<LegacyItem> item = build(record);
      // The case's index in the table. This works only because c is a reference into the array; a
      // copy would have an unrelated address.
      SCOPED_TRACE(&c - cases);
      EXPECT_EQ(c.expectDurability, item->getDurability());
      EXPECT_EQ(c.expectMaxDurability, item->getMaxDurability());
      EXPECT_EQ(c.expectDuration, item->getDuration());
      EXPECT_EQ(c.expectMaxDuration, item->getMaxDuration());
      EXPECT_EQ(c.wornOut, item->isWornOut());
   }
}

TEST_F(ArmyItems, ValueDissolvingAndRequirement)
{
   ItemTypeRecord type;
   type.id = 50;
   type.value = 7;
   // With this flag both type flag queries below answer false, yet the dissolve value is still
   // worked out from the type's value.
   type.flags = EquippedItem::NotDissolvable;
   type.usable = {8};
   type.category = "Armor";
   addType(type);
   std::shared_ptr<LegacyItem> item = build(instanceOf(50));
   EXPECT_EQ(3, item->getDissolveValue()); // 7 x 0.5 truncated
   EXPECT_FALSE(item->isTypeFlagClear());
   EXPECT_FALSE(item->isTypeFlagClear2());
   EXPECT_TRUE(item->meetsRequirement()); // proficiency 9 reaches the value 7
   EXPECT_TRUE(item->isUsableBy(8));
   EXPECT_FALSE(item->isUsableBy(7));
   EXPECT_EQ(nullptr, build(instanceOf(51))); // a type the lookup does not know
}

// The weapon's value of 12 is beyond the proficiency 9, so the requirement can only be met by way
// of a charm. Ids 0 and 1 act as no charm and leave the multiplier at 1, whereas an unknown id
// leaves it at 0 and does not change the requirement. The charm of 0.8 still switches the
// requirement but its multiplier is raised to 1.
TEST_F(ArmyItems, AppliedCharms)
{
   struct Case
   {
      U32 charmTypeId;
      F32 expectMultiplier;
      bool expectMet;
   };
   ItemTypeRecord weakCharm, strongCharm;
   weakCharm.id = 60;
   weakCharm.charm = 0.8f;
   strongCharm.id = 61;
   strongCharm.charm = 1.25f;
   addType(weakCharm);
   addType(strongCharm);
   addWeapon(50, 12); // beyond the proficiency 9
   const Case cases[] = {
      {0, 1.0f, false},
      {1, 1.0f, false},
      {999, 0.0f, false}, // unknown: ignored
      {60, 1.0f, true},   // a charm makes the hero's level (3) the requirement
      {61, 1.25f, true},
   };
   for (const Case& c : cases)
   {
      InventoryItem record = instanceOf(50);
      record.charmTypeId = c.charmTypeId;
      std::shared_ptr<LegacyItem> item = build(record);
      EXPECT_EQ(c.expectMultiplier, item->getCharmMultiplier()) << c.charmTypeId;
      EXPECT_EQ(c.expectMet, item->meetsRequirement()) << c.charmTypeId;
   }
   // The percentage is the distance from 1, so 1.25 gives 25. It can be negative, unlike the
   // effect of the 0.8 charm on the item above, which is held at 1.
   EXPECT_EQ(25, charmPercent(1.25f));
   EXPECT_EQ(-20, charmPercent(0.8f));
}

TEST_F(ArmyItems, StatsFromModifiersStrengthenedByTheCharm)
{
   using records::ModifierRecord;
   lookup.addModifier(ModifierRecord()
                         .factor(Modifier::MeleeDamage, 1.1f)
                         .factor(Modifier::Threat, 1.1f)
                         .factor(Modifier::Speed, 0.9f)
                         .amount(Modifier::Defence, 5.0f)
                         .read());
   ModifierRecord second = ModifierRecord().factor(Modifier::MeleeDamage, 1.2f);
   // The type below names its modifiers by id, so the second one needs an id that differs from the
   // first.
   second.id = 2;
   lookup.addModifier(second.read());
   ItemTypeRecord charm;
   charm.id = 60;
   charm.charm = 1.5f;
   addType(charm);
   ItemTypeRecord type;
   type.id = 50;
   type.modifiers = {1, 2};
   addType(type);
   InventoryItem record = instanceOf(50);
   record.charmTypeId = 60;
   std::shared_ptr<LegacyItem> item = build(record);
   using M = ModifierStatsInterface;
   EXPECT_FLOAT_EQ(1.3f * 1.5f, item->getMeleeDamage(M::Factor)); // factors add their excess
   // Factor and amount are separate components of one stat. No modifier gives melee damage an
   // amount, so it stays 0 whatever the factor is.
   EXPECT_EQ(0.0f, item->getMeleeDamage(M::Amount));
   EXPECT_FLOAT_EQ(5.0f, item->getDefence(M::Amount)); // amounts: never strengthened
   EXPECT_FLOAT_EQ(0.9f, item->getSpeed(M::Factor));   // 1 or less: never strengthened
   EXPECT_FLOAT_EQ(1.1f, item->getThreat(M::Factor));  // threat and after: never
   EXPECT_EQ(0.0f, item->getDodge(7));                 // no such component
}

// The clone must carry over what the item took from its type as well as the record's own wear,
// here 2 of 9. Binding the copy afterwards shows that the two are independent: the original stays
// unbound and keeps its tooltip.
TEST_F(ArmyItems, CloneCopiesEveryFieldAndSharesTheStats)
{
   ItemTypeRecord type;
   type.id = 50;
   type.value = 4;
   type.level = 6;
   type.usable = {8};
   type.category = "Weapon";
   type.flags = EquippedItem::HasDurability;
   type.maxDurability = 9;
   addType(type);
   InventoryItem record = instanceOf(50, 1, InventoryItem::HasDurability);
   record.durability = 2;
   std::shared_ptr<LegacyItem> item = build(record);
   // clone() hands back a base pointer, so the cast also checks that the copy is still a
   // LegacyItem. The assertion stops the test before a null copy is used.
   auto copy = std::dynamic_pointer_cast<LegacyItem>(item->clone());
   ASSERT_NE(nullptr, copy);
   EXPECT_EQ(item->getUsableUnitTypes(), copy->getUsableUnitTypes());
   EXPECT_FALSE(copy->isUsableBy(7));
   EXPECT_EQ(6, copy->getLevel());
   EXPECT_EQ(item->getTooltipText(), copy->getTooltipText());
   EXPECT_EQ(2, copy->getDurability());
   EXPECT_EQ(item->getStats(), copy->getStats());
   copy->makeSoulbound();
   EXPECT_FALSE(item->isSoulbound());
   EXPECT_NE(item->getTooltipText(), copy->getTooltipText());
}

// A slot holds one item object and a count. Items of the same type only raise the count, while
// another type, a null item or a count of 0 is not accepted.
TEST_F(ArmyItems, StacksNeverMixTypes)
{
   auto a = std::make_shared<LegacyItem>(*build(instanceOf(addWeapon(50))));
   auto b = build(instanceOf(addWeapon(51)));
   LegacyItemSlot slot;
   EXPECT_FALSE(slot.accepts(nullptr, 1));
   EXPECT_FALSE(slot.accepts(a, 0));
   slot.addItems(a, 2);
   slot.addItems(b, 1); // another type: nothing changes
   EXPECT_EQ(2, slot.getCount());
   EXPECT_EQ(a, slot.getItem());
   // A different object of type 50 joins the stack, 2 + 3 = 5, but the slot keeps the object it
   // was first given.
   slot.addItems(build(instanceOf(50)), 3);
   EXPECT_EQ(5, slot.getCount());
   // All five takes return the first object, a, including the three added through another object.
   // The count runs from 4 down to 0, after which taking yields null.
   for (S32 left = 4; left >= 0; --left)
   {
      EXPECT_EQ(a, slot.takeItem());
      EXPECT_EQ(left, slot.getCount());
   }
   EXPECT_TRUE(slot.isEmpty());
   EXPECT_EQ(nullptr, slot.takeItem());
}

// Equipping trades one item for one. A stack of two cannot be traded for another type, since one
// of the old items would stay behind in the slot. The refusal shows as a null result, and the
// caller's item must come back unchanged and not soulbound.
TEST_F(ArmyItems, EquipRefusesAStackOfAnotherTypeAndKeepsTheItemWithTheCaller)
{
   addWeapon(50);
   addWeapon(51);
   ArmyUnitRecord record;
   record.items = {placed(50, "x", 0, 2)};
   std::shared_ptr<ArmyUnit> unit = record.read(lookup);
   ASSERT_EQ(2, unit->getEquipment().at(0)->getCount());

   ItemPtr other = build(instanceOf(51));
   EXPECT_FALSE(unit->canEquipAt(0, other));
   EXPECT_EQ(nullptr, unit->equipItem(0, other));
   EXPECT_EQ(2, unit->getEquipment().at(0)->getCount());
   EXPECT_EQ(50, unit->getItemAt(0)->getTypeId());
   EXPECT_FALSE(other->isSoulbound());

   ItemPtr same = build(instanceOf(50));
   ItemPtr taken = unit->equipItem(0, same);
   ASSERT_NE(nullptr, taken);
   EXPECT_EQ(50, taken->getTypeId());
   // One item went in and one came out, so the stack still counts 2. Only the item that was put in
   // becomes soulbound.
   EXPECT_EQ(2, unit->getEquipment().at(0)->getCount());
   EXPECT_TRUE(same->isSoulbound());

   // A unit's slot keys run from 0 to 7, so 8 is the first key beyond them. The null result here
   // looks the same as that of a refused type.
   EXPECT_EQ(nullptr, unit->equipItem(8, other)); // no such slot: nothing stored
   EXPECT_EQ(-1, unit->findSlotKey(51));
   EXPECT_EQ(nullptr, unit->takeItemOfType(51));
}

// With just one item in the slot, taking it out leaves room for another type, so the same equip
// that a stack of two refuses succeeds here and returns the old item.
TEST_F(ArmyItems, EquipIntoASingleItemSwapsIt)
{
   addWeapon(50);
   addWeapon(51);
   ArmyUnitRecord record;
   record.items = {placed(50, "x")};
   std::shared_ptr<ArmyUnit> unit = record.read(lookup);
   ItemPtr other = build(instanceOf(51));
   EXPECT_TRUE(unit->canEquipAt(0, other));
   EXPECT_EQ(50, unit->equipItem(0, other)->getTypeId());
   EXPECT_EQ(other, unit->getItemAt(0));
   EXPECT_EQ(1, unit->getEquipment().at(0)->getCount());
   EXPECT_EQ(other, unit->takeItemOfType(51));
   // The slot itself remains after its last item is taken, and reports a null item.
   EXPECT_EQ(nullptr, unit->getItemAt(0));
}

// The category chooses the group of slots and the position the place in it: the weapon goes to key
// 0, equipment at position 1 to key 3 and the tome at position 2 to key 7. Type 77 is left out of
// the lookup on purpose, to give a placeholder.
TEST_F(ArmyItems, UnitSlotsByKindAndPosition)
{
   auto typed = [&](S32 id, const char* category) {
      ItemTypeRecord type;
      type.id = id;
      type.category = category;
      addType(type);
   };
   typed(50, "Weapon");
   typed(51, "Equipment");
   typed(52, "Tome");
   typed(53, "Thaumarch Gear");
   ArmyUnitRecord record;
   record.items = {placed(51, "x", 1), placed(52, "x", 2), placed(51, "x", 3),
                   placed(53, "x"),    placed(50, "x"),    placed(77, "x")};
   std::shared_ptr<ArmyUnit> unit = record.read(lookup);
   std::map<S32, S32> types;
   // Empty slots are entered as 0 instead of being left out, so the comparison also proves that
   // exactly the keys 0 to 7 exist.
   for (const auto& [key, slot] : unit->getEquipment())
      types[key] = slot->getItem() ? slot->getItem()->getTypeId() : 0;
   // Equipment at position 3 has no slot; hero gear and placeholders are dropped.
   EXPECT_EQ((std::map<S32, S32>{{0, 50}, {1, 0}, {2, 0}, {3, 51}, {4, 0}, {5, 0}, {6, 0},
                                 {7, 52}}),
             types);
}

// Each refused item fails for one reason: a usable list without the unit's type 8, a value of 10
// above the proficiency 9, or a kind meant for the hero. An empty usable list shuts out no unit
// type.
TEST_F(ArmyItems, WhoMayWearWhat)
{
   auto make = [&](S32 id, const char* category, S32 value, std::vector<S32> usable) {
      ItemTypeRecord type;
      type.id = id;
      type.category = category;
      type.value = value;
      type.usable = usable;
      addType(type);
      return build(instanceOf(id));
   };
   ItemPtr sword = make(50, "Weapon", 5, {});
   ItemPtr othersSword = make(51, "Weapon", 5, {7});
   ItemPtr dearSword = make(52, "Weapon", 10, {}); // beyond the proficiency 9
   ItemPtr gear = make(53, "Thaumarch Gear", 0, {});
   std::shared_ptr<ArmyUnit> unit = ArmyUnitRecord().read(lookup);
   ArmyUnitRecord bare;
   // Nothing else differs from the first unit, so its refusal of the same sword comes from this
   // flag alone.
   bare.noEquipment = true;
   std::shared_ptr<ArmyUnit> noEquipment = bare.read(lookup);
   EXPECT_TRUE(unit->canEquip(sword));
   EXPECT_FALSE(unit->canEquip(othersSword));
   EXPECT_FALSE(unit->canEquip(dearSword));
   EXPECT_FALSE(unit->canEquip(gear));
   EXPECT_FALSE(unit->canEquip(nullptr));
   EXPECT_FALSE(noEquipment->canEquip(sword));
   EXPECT_EQ(OwnerSquadWithoutEquipment, noEquipment->getStatus());

   UnitType heroType;
   // The hero decides by kind the other way round: gear that the unit refuses is accepted, and the
   // sword that the unit accepts is refused.
   auto hero = LegacyThaumarch::build(context(), heroType, {}, nullptr);
   EXPECT_TRUE(hero->canEquip(gear));
   EXPECT_FALSE(hero->canEquip(sword));
}

// The whole-number getter drops the fraction, so 12.9 gives 12 and not 13, while the stats object
// behind it keeps the exact value.
TEST_F(ArmyItems, CurrentStatsTruncateTheWholeNumbers)
{
   ArmyUnitRecord record;
   record.defence = 12.9f;
   std::shared_ptr<ArmyUnit> unit = record.read(lookup);
   EXPECT_EQ(12, unit->getDefense());
   EXPECT_FLOAT_EQ(12.9f, unit->getCurrentStats()->getDefence());
}

// The tag and position together give the slot key, and the first item to claim a key keeps it. The
// ability at position 0 and the ring at position 2 both lead to key 12, so the order of this list
// matters: the ring of type 51 comes second and is dropped. The ring at position 1 gets key 11 and
// the feet key 8.
TEST_F(ArmyItems, HeroSlotsByTagAndPosition)
{
   for (S32 id : {50, 51, 52})
   {
      ItemTypeRecord type;
      type.id = id;
      type.category = "Thaumarch Gear";
      addType(type);
   }
   UnitType heroType;
   std::vector<std::shared_ptr<InventoryItem>> equipment;
   for (InventoryItem record :
        {placed(50, "ThaumarchAbility", 0), placed(51, "ThaumarchRing", 2),
         placed(52, "ThaumarchRing", 1), placed(52, "ThaumarchHead "), placed(52, "ThaumarchFeet")})
      equipment.push_back(std::make_shared<InventoryItem>(record));
   auto hero = LegacyThaumarch::build(context(), heroType, equipment, nullptr);
   EXPECT_EQ(50, hero->getItemAt(12)->getTypeId()); // the ring at position 2 found it taken
   EXPECT_EQ(52, hero->getItemAt(11)->getTypeId());
   EXPECT_EQ(52, hero->getItemAt(8)->getTypeId());
   EXPECT_EQ(nullptr, hero->getItemAt(2)); // a tag with a trailing blank is skipped
   EXPECT_EQ(-1, hero->findSlotKey(51));
   EXPECT_EQ(nullptr, hero->equipItem(17, hero->getItemAt(8)));
   EXPECT_EQ(0u, hero->getBaseValue()); // no customisation
}

// Covers ordinary loot and soul shards, which are built from the same lookup but read their count
// differently. An unknown type gives null for ordinary loot.
TEST_F(ArmyItems, BattleLoot)
{
   ItemTypeRecord quest;
   quest.id = 50;
   quest.category = "Quest Item";
   quest.subcategory = "Relic";
   addType(quest);
   ItemTypeRecord shard;
   shard.id = 51;
   shard.category = "Resource";
   addType(shard);
   auto loot = LegacyCombatResolutionItem::build(50, 3, true, 1.5f, true, 0, context());
   ASSERT_NE(nullptr, loot);
   EXPECT_EQ(KindQuestItem, loot->getKind());
   EXPECT_EQ(3, loot->getLootCount());
   EXPECT_TRUE(loot->getLootFlag());
   EXPECT_EQ(1.5f, loot->getGnosisYield());
   EXPECT_TRUE(loot->isSoulbound());
   // The type name shown is the subcategory, not the category "Quest Item" that decides the kind.
   EXPECT_EQ("Relic", loot->getTypeName());
   EXPECT_EQ(nullptr, LegacyCombatResolutionItem::build(52, 1, false, 0.0f, false, 0, context()));

   // A negative count marks shards as lost: -2 sets the flag to 1 and the loot count to 0, while 4
   // leaves the flag at 0 and counts 4. The amount loses its fraction, 3.9 to 3, but the value of
   // 0.75 is kept. The kind is soul shard although the type's category is "Resource".
   auto lost = LegacyCombatResolutionSoulShard::build(51, -2, 3.9f, 0.75f, 0, context());
   ASSERT_NE(nullptr, lost);
   EXPECT_EQ(KindSoulShard, lost->getKind());
   EXPECT_EQ(3.0f, lost->getShardAmount());
   EXPECT_EQ(1.0f, lost->getShardFlag());
   EXPECT_EQ(0.75f, lost->getShardValue());
   EXPECT_EQ(0, lost->getLootCount()) << "lost shards count 0";
   auto won = LegacyCombatResolutionSoulShard::build(51, 4, 1.0f, 0.0f, 0, context());
   EXPECT_EQ(0.0f, won->getShardFlag());
   EXPECT_EQ(4, won->getLootCount());
}

// Each record reader takes exactly its shortest record (empty texts, no list
// entries): all zeros read whole, one byte less is cut short.
TEST_F(ArmyItems, ShortestRecords)
{
   // An all-zero record names type 0, which this lookup does not hold, so the readers also have to
   // cope with types they cannot find.
   LegacyDataLookup empty;
   ItemBuildContext none{empty, 0, 0.0f, 0, 0};
   struct Case
   {
      const char* name;
      U32 bytes;
      // A std::function lets plain lambdas share the table with those that capture the lookup and
      // context above by reference.
      std::function<void(NetworkStream&)> read;
   };
   const Case cases[] = {
      {"modifier", Modifier::MinRecordBytes, [](NetworkStream& s) { Modifier().unpack(s); }},
      {"ability", Ability::MinRecordBytes, [](NetworkStream& s) { Ability().unpack(s); }},
      {"unit type", UnitType::MinRecordBytes, [](NetworkStream& s) { UnitType().read(s); }},
      {"item type", EquippedItem::MinRecordBytes, [](NetworkStream& s) { EquippedItem().read(s); }},
      {"category", ItemCategory::MinRecordBytes, [](NetworkStream& s) { ItemCategory::read(s); }},
      {"instance", InventoryItem::MinRecordBytes, [](NetworkStream& s) { InventoryItem::read(s); }},
      {"template", PatriaUnit::MinRecordBytes, [](NetworkStream& s) { PatriaUnit::read(s); }},
      {"army unit", ArmyUnit::MinRecordBytes,
       [&](NetworkStream& s) { ArmyUnit::read(s, empty, 0, 0.0f); }},
      {"offer", LegacyShopItem::MinRecordBytes,
       [&](NetworkStream& s) { LegacyShopItem::read(s, none); }},
   };
   for (const Case& c : cases)
   {
      records::RecordStream whole(std::vector<U8>(c.bytes, 0));
      // Together the checks pin MinRecordBytes from both sides. If it were too small, this read
      // would run out of data; if too large, bytes would remain afterwards.
      EXPECT_NO_THROW(c.read(whole.stream())) << c.name;
      EXPECT_EQ(0u, whole.remaining()) << c.name;
      // One byte less has to end in a ProtocolException, not in a record filled with made-up
      // values.
      records::RecordStream cut(std::vector<U8>(c.bytes - 1, 0));
      EXPECT_THROW(c.read(cut.stream()), ProtocolException) << c.name;
   }
}

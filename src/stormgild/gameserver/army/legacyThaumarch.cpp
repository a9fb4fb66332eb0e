/*
 * Builds the hero from wire records and answers a few questions about it. Name, icon, base stats
 * and customisation are set first. Each equipment record's tag is then turned into a slot key, and
 * the built slot is placed under that key. Filling the gaps and recalculating the stats come last,
 * because they work on what the earlier steps stored. The customisation getters share one pointer
 * that may be null.
 */
#include "stormgild/gameserver/army/legacyThaumarch.h"

#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyItem.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs::ArmyHq
{
namespace
{
struct TagKey
{
   const char* tag;
   S32 key;
   bool byPosition; // the key counts on by the record's position
};

// For positional tags the key is only a base: a ring at position 1 gets 10 + 1 = 11, an ability at
// position 4 gets 12 + 4 = 16.
constexpr TagKey kEquipmentTags[] = {
   {"ThaumarchWeapon", 0, false},    {"ThaumarchHead", 2, false},
   {"ThaumarchShoulder", 3, false},  {"ThaumarchChest", 4, false},
   {"ThaumarchForeArm", 5, false},   {"ThaumarchLegs", 6, false},
   {"ThaumarchHand", 7, false},      {"ThaumarchFeet", 8, false},
   {"ThaumarchNecklace", 9, false},  {"ThaumarchRing", 10, true},
   {"ThaumarchAbility", 12, true},
};

// The slot key of a record, or -1 for a tag the hero does not know.
S64 slotKeyOf(const GameServer::InventoryItem& record)
{
   // The first matching row decides. The position is widened to 64 bits before the addition, so
   // the sum is not made in 32.
   for (const TagKey& entry : kEquipmentTags)
      if (record.locationTag == entry.tag)
         return entry.key + (entry.byPosition ? S64(record.position) : 0);
   return -1;
}
} // namespace

std::shared_ptr<LegacyThaumarch>
LegacyThaumarch::build(const ItemBuildContext& context, const UnitType& type,
                       const std::vector<std::shared_ptr<GameServer::InventoryItem>>& equipment,
                       const std::shared_ptr<UnitCustomizeData>& customization)
{
   auto hero = std::make_shared<LegacyThaumarch>();
   hero->mName = type.getUnitName();
   hero->mIconName = type.getUnitIcon();
   hero->setBaseStats(type.getStats());
   hero->mCustomization = customization;
   // A copy of the caller's context with the consumable level zeroed, so building hero gear cannot
   // depend on it.
   ItemBuildContext heroContext{context.lookup, context.armyProficiency, context.dissolveFactor,
                                0, context.thaumarchLevel};
   for (const std::shared_ptr<GameServer::InventoryItem>& record : equipment)
   {
      // Entries must not be null, since each is dereferenced here.
      S64 key = slotKeyOf(*record);
      // This test weeds out unknown tags (-1); the upper bound goes to placeSlot as SlotCount.
      if (key >= 0)
         hero->placeSlot(key, buildItemSlot(record.get(), heroContext), SlotCount);
   }
   hero->addEmptySlots(SlotCount);
   hero->recalculateStats();
   return hero;
}

bool LegacyThaumarch::canEquip(const ItemPtr& item) const
{
   // The null test comes first, so an empty pointer gives false before any call on the item.
   return item && item->meetsRequirement() && item->getKind() == KindThaumarchGear;
}

U32 LegacyThaumarch::getBaseValue() const
{
   return mCustomization ? mCustomization->getBaseValue() : 0;
}

U32 LegacyThaumarch::getPatternIndex() const
{
   return mCustomization ? mCustomization->getPatternIndex() : 0;
}

U32 LegacyThaumarch::getHeadIndex() const
{
   return mCustomization ? mCustomization->getHeadIndex() : 0;
}

U32 LegacyThaumarch::getVariationIndex() const
{
   return mCustomization ? mCustomization->getVariationIndex() : 0;
}
} // namespace Thaumarchs::ArmyHq

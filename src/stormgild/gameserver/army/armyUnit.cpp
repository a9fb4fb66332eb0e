/*
 * Builds the army's squad units from two sources: a record in the stream, or a player's template
 * joined with its unit type. Both paths fill in the plain fields and base stats first, then place
 * the items by slot key, then fill up with empty slots and recalculate the stats last, since these
 * depend on what was set before. They differ in how a key is found: a record's item is placed by
 * its own kind and position, a template's by where the template holds it.
 */
#include "stormgild/gameserver/army/armyUnit.h"

#include "console/console.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyItem.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/records/patriaUnit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
using GameServer::InventoryItem;
using GameServer::LegacyDataLookupInterface;
using GameServer::NetworkStream;

namespace
{
constexpr S32 WeaponKey = 0;
constexpr S32 ArmorKey = 1;
constexpr S32 FirstEquipmentKey = 2;
// Follows directly on the equipment keys: 2 + 3 = 5. The last tome key is then 5 + 2 = 7, which
// fits the eight slots, so a change to one of these constants must keep the ranges from
// overlapping.
constexpr S32 FirstTomeKey = 5;
constexpr U32 PositionsPerKind = 3; // equipment and tome positions 0 to 2

// The key of an item by its kind and position; -1 when it has no place.
S64 slotKeyOf(const ItemSlotPtr& slot, U32 position)
{
   // The slot itself must not be null, but it may hold no item; that counts as KindNone and ends
   // in -1.
   ItemPtr item = slot->getItem();
   S32 kind = item ? item->getKind() : KindNone;
   if (kind == KindWeapon)
      return WeaponKey;
   if (kind == KindArmor)
      return ArmorKey;
   // Checked after weapon and armour, whose position does not matter, and before the additions, so
   // equipment cannot run into the tome keys. A tome at position 2 gets 5 + 2 = 7; equipment at
   // position 3 gets -1 instead of 5.
   if (position >= PositionsPerKind)
      return -1;
   if (kind == KindEquipment)
      return FirstEquipmentKey + S64(position);
   return kind == KindTome ? FirstTomeKey + S64(position) : -1;
}
} // namespace

std::shared_ptr<ArmyUnit> ArmyUnit::read(NetworkStream& stream,
                                         const LegacyDataLookupInterface& lookup,
                                         S32 armyProficiency, F32 dissolveFactor)
{
   auto unit = std::make_shared<ArmyUnit>();
   // Each read moves the stream on, so these lines must keep the order of the record's fields.
   unit->mTypeId = stream.readS32();
   unit->mRecordFlag = stream.readBool();
   unit->mName = stream.readString();
   unit->mIconName = stream.readString();
   unit->mUnitCount = stream.readS32();
   unit->mSortValue = stream.readS32();
   unit->mUnitCost = stream.readS32();
   unit->mExtraValue = stream.readS32();
   unit->mExtraFactor = stream.readF32();
   // The true case is the status that makes canEquip refuse every item.
   unit->mStatus = stream.readBool() ? OwnerSquadWithoutEquipment : OwnerSquad;
   UnitStats stats;
   stats.read(stream);
   unit->setBaseStats(stats);
   ItemBuildContext context{lookup, armyProficiency, dissolveFactor, 0, 0};
   for (U32 n = stream.readCount(InventoryItem::MinRecordBytes); n > 0; --n)
   {
      std::shared_ptr<InventoryItem> record = InventoryItem::read(stream);
      ItemSlotPtr slot = buildItemSlot(record.get(), context);
      unit->placeSlot(slotKeyOf(slot, record->position), slot, SlotCount);
   }
   // Two fields follow the items, so every item record has to be read in full, even one whose key
   // is -1.
   unit->mExtraText = stream.readString();
   unit->mFullCount = stream.readS32();
   unit->addEmptySlots(SlotCount);
   unit->recalculateStats();
   return unit;
}

bool ArmyUnit::fitsType(const ItemPtr& item) const
{
   // The null test comes first because the other tests dereference the item.
   return item && item->meetsRequirement() && item->isUsableBy(mTypeId) &&
          isSquadEquipment(item->getKind());
}

bool ArmyUnit::canEquip(const ItemPtr& item) const
{
   return getStatus() != OwnerSquadWithoutEquipment && fitsType(item);
}

void ArmyUnit::addUnit()
{
   mUnitCount = addSaturated(mUnitCount, 1);
}

void ArmyUnit::removeUnit()
{
   mUnitCount = addSaturated(mUnitCount, -1);
}

std::shared_ptr<LegacyUnit> LegacyUnit::build(const LegacyDataLookupInterface& lookup,
                                              S32 armyProficiency, F32 dissolveFactor,
                                              const std::shared_ptr<GameServer::PatriaUnit>& unit,
                                              const UnitTypes& unitTypes)
{
   if (!unit)
      return nullptr;
   auto found = unitTypes.find(S32(unit->getUnitId()));
   // An unknown type ends the build before any unit is made, as the name, costs and base stats all
   // come from the type.
   if (found == unitTypes.end())
   {
      Con::warnf("Unit template of unknown unit type %u dropped.", unit->getUnitId());
      return nullptr;
   }
   const UnitType& type = *found->second;
   // The record flag keeps its default of false here; LegacyUnit answers isEnabled with true
   // without looking at it.
   auto result = std::make_shared<LegacyUnit>();
   result->mTypeId = S32(unit->getUnitId());
   result->mName = type.getUnitName();
   result->mIconName = type.getUnitIcon();
   result->mExtraText = type.getFifthText();
   result->mUnitCount = unit->getFirstAmount();
   result->mUnitCost = type.getUnitCost();
   result->mSortValue = type.getSortValue();
   result->mExtraValue = type.getValueJ();
   result->mExtraFactor = type.getValueI();
   result->setBaseStats(type.getStats());
   ItemBuildContext context{lookup, armyProficiency, dissolveFactor, 0, 0};
   // A missing record places nothing and leaves its key to addEmptySlots below.
   auto place = [&](S32 key, const std::shared_ptr<InventoryItem>& record) {
      if (record)
         result->placeSlot(key, buildItemSlot(record.get(), context), SlotCount);
   };
   place(WeaponKey, unit->getWeapon());
   place(ArmorKey, unit->getArmor());
   // Position 1, for example, fills key 3 with equipment and key 6 with a tome. Positions above 2
   // in the template's maps are never looked up.
   for (U32 position = 0; position < PositionsPerKind; ++position)
   {
      auto equipment = unit->getEquipment().find(position);
      place(FirstEquipmentKey + S32(position),
            equipment == unit->getEquipment().end() ? nullptr : equipment->second);
      auto tome = unit->getTomes().find(position);
      place(FirstTomeKey + S32(position), tome == unit->getTomes().end() ? nullptr : tome->second);
   }
   result->addEmptySlots(SlotCount);
   result->recalculateStats();
   return result;
}
} // namespace Thaumarchs::ArmyHq

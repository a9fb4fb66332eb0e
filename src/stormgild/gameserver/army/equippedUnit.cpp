/*
 * Keeps a unit's equipment slots by key and derives its current stats from them. Equipping and
 * taking change a slot and then rebuild the stats from the base record, so no earlier bonus has to
 * be subtracted. A preview runs the same computation with one slot's item replaced and stores
 * nothing.
 */
#include "stormgild/gameserver/army/equippedUnit.h"

#include "console/console.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"
#include "stormgild/gameserver/records/modifierStatsCalculator.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
namespace
{
S32 statValue(S32*, F32 value)
{
   return truncateToS32(value);
}

F32 statValue(F32*, F32 value)
{
   return value;
}
} // namespace

#define THAUM_UNIT_STAT_GETTER(type, name, stat)                                                   \
   type EquippedUnit::get##name() const                                                            \
   {                                                                                               \
      return statValue(static_cast<type*>(nullptr), mCurrentStats->get##stat());                   \
   }
THAUM_UNIT_CURRENT_STATS(THAUM_UNIT_STAT_GETTER)
#undef THAUM_UNIT_STAT_GETTER

const ItemSlotPtr* EquippedUnit::findSlot(S32 key) const
{
   auto found = mEquipment.find(key);
   return found == mEquipment.end() ? nullptr : &found->second;
}

ItemPtr EquippedUnit::getItemAt(S32 key) const
{
   const ItemSlotPtr* slot = findSlot(key);
   return slot ? (*slot)->getItem() : nullptr;
}

S32 EquippedUnit::findSlotKey(S32 itemTypeId) const
{
   for (const auto& [key, slot] : mEquipment)
      if (ItemPtr item = slot->getItem(); item && item->getTypeId() == itemTypeId)
         return key;
   return -1;
}

bool EquippedUnit::canEquipAt(S32 key, const ItemPtr& item) const
{
   const ItemSlotPtr* slot = findSlot(key);
   if (!slot || !item)
      return false;
   // One item comes out first: a single one leaves the slot empty.
   return (*slot)->getCount() <= 1 || (*slot)->accepts(item, 1);
}

ItemPtr EquippedUnit::equipItem(S32 key, const ItemPtr& item)
{
   const ItemSlotPtr* slot = findSlot(key);
   if (slot && !canEquipAt(key, item))
   {
      Con::warnf("Equip refused: slot %d of %s cannot take item type %d.", key, mName.c_str(),
                 item ? item->getTypeId() : 0);
      return nullptr;
   }
   // With a slot present, item is not null here, because canEquipAt refuses a null one. The old
   // item must leave first, since a single item of another type would otherwise still occupy the
   // slot.
   ItemPtr taken;
   if (slot)
   {
      taken = (*slot)->takeItem();
      (*slot)->addItems(item, 1);
      item->makeSoulbound();
   }
   recalculateStats();
   return taken;
}

ItemPtr EquippedUnit::takeItemAt(S32 key)
{
   const ItemSlotPtr* slot = findSlot(key);
   if (!slot)
      return nullptr;
   ItemPtr taken = (*slot)->takeItem();
   recalculateStats();
   return taken;
}

ItemPtr EquippedUnit::takeItemOfType(S32 itemTypeId)
{
   S32 key = findSlotKey(itemTypeId);
   // Relies on slot keys being non-negative, which placeSlot and addEmptySlots ensure, so a
   // negative key can only mean not found.
   return key < 0 ? nullptr : takeItemAt(key);
}

std::shared_ptr<UnitStats> EquippedUnit::previewStats(S32 key, const ItemPtr& item) const
{
   return computeStats(key, item);
}

void EquippedUnit::recalculateStats()
{
   mCurrentStats = computeStats(std::nullopt, nullptr);
}

std::shared_ptr<UnitStats> EquippedUnit::computeStats(std::optional<S32> key,
                                                      const ItemPtr& item) const
{
   GameServer::ModifierStatsCalculator calculator;
   calculator.reset(*mBaseStats);
   calculator.setUnitCount(getStatsUnitCount());
   for (const auto& [slotKey, slot] : mEquipment)
   {
      // An empty optional equals no slot key, so a recalculation uses every slot's own item. In a
      // preview, a null item stands for an emptied slot, and a key without a slot changes nothing.
      // A stack counts as one item, whatever its size.
      ItemPtr worn = slotKey == key ? item : slot->getItem();
      if (worn && !worn->isWornOut())
         calculator.addModifier(worn);
   }
   return calculator.getResult();
}

void EquippedUnit::setBaseStats(const UnitStats& stats)
{
   mBaseStats = std::make_shared<UnitStats>(stats);
   mCurrentStats = mBaseStats;
}

void EquippedUnit::placeSlot(S64 key, const ItemSlotPtr& slot, S32 keyCount)
{
   // The key is checked as 64 bits before narrowing; 4294967296 would otherwise turn into slot 0.
   if (key < 0 || key >= keyCount)
   {
      ItemPtr item = slot ? slot->getItem() : nullptr;
      Con::warnf("%s: item type %d has no equipment slot %lld; dropped.", mName.c_str(),
                 item ? item->getTypeId() : 0, (long long)key);
      return;
   }
   mEquipment.emplace(S32(key), slot);
}

void EquippedUnit::addEmptySlots(S32 keyCount)
{
   // Call this after placeSlot: emplace never replaces, so an empty slot added first would keep
   // the key and the real one would be lost.
   for (S32 key = 0; key < keyCount; ++key)
      mEquipment.emplace(key, std::make_shared<LegacyItemSlot>());
}
} // namespace Thaumarchs::ArmyHq

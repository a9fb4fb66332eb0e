/*
 * Keeps the stacks in a map from position to slot, so unused positions cost nothing. build sets
 * the position count and then places the records; later calls reach a stack through findSlot or,
 * when adding, create its slot on demand. Whether items may join a stack is left to the slot.
 */
#include "stormgild/gameserver/army/legacyStockpile.h"

#include "console/console.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"

#include <algorithm>

namespace Thaumarchs::ArmyHq
{
std::shared_ptr<LegacyStockpile> LegacyStockpile::build(S32 capacity,
                                                        const ItemBuildContext& context,
                                                        const ItemRecords& records)
{
   auto stockpile = std::make_shared<LegacyStockpile>();
   if (capacity > MaxPositions)
      Con::warnf("Stockpile of %d positions cut to %d.", capacity, MaxPositions);
   // Set before the loop, because inRange compares against it. A capacity of 70000 becomes 65536,
   // and a negative one becomes 0, which drops every record.
   stockpile->mPositionCount = std::clamp(capacity, 0, MaxPositions);
   for (const auto& [position, record] : records)
   {
      if (stockpile->inRange(position))
         stockpile->mSlots[position] = buildItemSlot(record.get(), context);
      else
         Con::warnf("Stockpile item type %d at position %d outside the stockpile dropped.",
                    record->typeId, position);
   }
   return stockpile;
}

ItemSlotInterface* LegacyStockpile::findSlot(S32 position) const
{
   auto found = mSlots.find(position);
   // Gives null both for a position without an entry and for an entry whose slot pointer is null,
   // so callers need a single check.
   return found == mSlots.end() ? nullptr : found->second.get();
}

void LegacyStockpile::addItems(S32 position, const ItemPtr& item, S32 count)
{
   if (!inRange(position))
      return;
   ItemSlotPtr& slot = mSlots[position];
   // Also replaces the null slot that build stores for a null record.
   if (!slot)
      slot = std::make_shared<LegacyItemSlot>();
   slot->addItems(item, count);
}

ItemPtr LegacyStockpile::takeItem(S32 position)
{
   ItemSlotInterface* slot = findSlot(position);
   return slot ? slot->takeItem() : nullptr;
}

std::vector<S32> LegacyStockpile::getFilledPositions() const
{
   std::vector<S32> filled;
   // The map's order gives the ascending positions. Slots emptied by takeItem stay in the map, so
   // the item is checked too.
   for (const auto& [position, slot] : mSlots)
      if (slot && slot->getItem())
         filled.push_back(position);
   return filled;
}

ItemPtr LegacyStockpile::getItem(S32 position) const
{
   ItemSlotInterface* slot = findSlot(position);
   return slot ? slot->getItem() : nullptr;
}

S32 LegacyStockpile::getCount(S32 position) const
{
   ItemSlotInterface* slot = findSlot(position);
   return slot ? slot->getCount() : 0;
}
} // namespace Thaumarchs::ArmyHq

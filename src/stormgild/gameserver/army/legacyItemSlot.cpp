/*
 * Holds a stack as one shared item pointer plus a count, with accepts guarding each addition,
 * including the one buildItemSlot makes for a record.
 */
#include "stormgild/gameserver/army/legacyItemSlot.h"

#include "console/console.h"
#include "stormgild/gameserver/army/dummyItem.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyItem.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
bool LegacyItemSlot::accepts(const ItemPtr& item, S32 count) const
{
   if (!item || count <= 0)
      return false;
   return !mItem || mItem->getTypeId() == item->getTypeId();
}

void LegacyItemSlot::addItems(const ItemPtr& item, S32 count)
{
   if (!accepts(item, count))
      return;
   if (!mItem)
   {
      mItem = item;
      mCount = count;
   }
   else
      mCount = addSaturated(mCount, count);
}

ItemPtr LegacyItemSlot::takeItem()
{
   ItemPtr item = mItem;
   // The count is tested before it is lowered, so it can't drop below 0; taking the last item
   // clears mItem, while the pointer copied above still returns it.
   if (mItem && mCount > 0 && --mCount == 0)
      mItem.reset();
   return item;
}

ItemSlotPtr buildItemSlot(const GameServer::InventoryItem* record, const ItemBuildContext& context)
{
   if (!record)
      return nullptr;
   ItemPtr item = LegacyItem::build(*record, context);
   if (!item)
   {
      Con::warnf("Unknown item type %d: shown as a placeholder.", record->typeId);
      item = std::make_shared<DummyItem>();
   }
   auto slot = std::make_shared<LegacyItemSlot>();
   // A quantity of 0 or less is refused here and leaves the slot empty.
   slot->addItems(item, record->quantity);
   return slot;
}
} // namespace Thaumarchs::ArmyHq

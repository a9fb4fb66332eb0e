// LegacyItemSlot: one stack of identical items (one stockpile position, one
// equipment slot): an item and how many of it lie there. A slot takes items
// only while it is empty or holds the same item type, so a stack never
// mixes types.
#pragma once

#include "stormgild/gameserver/army/itemInterface.h"

namespace Thaumarchs::GameServer
{
struct InventoryItem;
}

namespace Thaumarchs::ArmyHq
{
struct ItemBuildContext;

class LegacyItemSlot : public ItemSlotInterface
{
public:
   // An item and a positive count, into an empty slot or onto the same type.
   bool accepts(const ItemPtr& item, S32 count) const override;
   // Stores what accepts allows; anything else changes nothing.
   void addItems(const ItemPtr& item, S32 count) override;
   // The held item (empty when none); a positive count drops by one and the
   // slot lets its item go when the count reaches 0.
   ItemPtr takeItem() override;
   ItemPtr getItem() const override { return mItem; }
   S32 getCount() const override { return mCount; }
   bool isEmpty() const override { return mCount == 0; }

private:
   ItemPtr mItem;
   S32 mCount = 0;
};

// The slot of an item instance record: its built item, or a placeholder
// (DummyItem, logged) when the lookup does not know the type, with the
// record's quantity; empty without a record.
ItemSlotPtr buildItemSlot(const GameServer::InventoryItem* record,
                          const ItemBuildContext& context);
} // namespace Thaumarchs::ArmyHq

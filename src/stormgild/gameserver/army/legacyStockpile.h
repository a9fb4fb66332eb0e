// The stockpile: the army headquarters' store of items, a fixed number of
// numbered positions (0 to capacity - 1), each holding one stack of
// identical items or nothing. Built once per initialisation from the
// player's item records; afterwards the army screens change it through its
// operations. A position outside the range holds nothing and takes nothing.
//
// Only the positions that ever held items keep a slot; every other position
// in range answers as an empty slot would.
#pragma once

#include "stormgild/gameserver/army/itemInterface.h"

#include <map>
#include <vector>

namespace Thaumarchs::GameServer
{
struct InventoryItem;
}

namespace Thaumarchs::ArmyHq
{
struct ItemBuildContext;

class StockpileInterface
{
public:
   virtual ~StockpileInterface() = default;
   virtual S32 getPositionCount() const = 0;
   // Onto the position's stack: into an empty position, or onto the same
   // item type; anything else changes nothing.
   virtual void addItems(S32 position, const ItemPtr& item, S32 count) = 0;
   // One item of the stack, or empty.
   virtual ItemPtr takeItem(S32 position) = 0;
   virtual ItemPtr getItem(S32 position) const = 0;
   virtual S32 getCount(S32 position) const = 0;
   // The positions holding items, lowest first (a large stockpile is
   // mostly empty: the screens walk these rather than every position).
   virtual std::vector<S32> getFilledPositions() const = 0;
};

class LegacyStockpile : public StockpileInterface
{
public:
   // The most positions a stockpile has; a larger capacity from the server
   // is cut to it with a log line.
   static constexpr S32 MaxPositions = 65536;
   using ItemRecords = std::map<S32, std::shared_ptr<GameServer::InventoryItem>>;

   // The stockpile of a capacity holding the records at their positions;
   // records outside the positions are dropped.
   static std::shared_ptr<LegacyStockpile> build(S32 capacity, const ItemBuildContext& context,
                                                 const ItemRecords& records);

   S32 getPositionCount() const override { return mPositionCount; }
   void addItems(S32 position, const ItemPtr& item, S32 count) override;
   ItemPtr takeItem(S32 position) override;
   ItemPtr getItem(S32 position) const override;
   S32 getCount(S32 position) const override;
   std::vector<S32> getFilledPositions() const override;

private:
   bool inRange(S32 position) const { return position >= 0 && position < mPositionCount; }
   ItemSlotInterface* findSlot(S32 position) const;

   S32 mPositionCount = 0;
   std::map<S32, ItemSlotPtr> mSlots;
};
} // namespace Thaumarchs::ArmyHq

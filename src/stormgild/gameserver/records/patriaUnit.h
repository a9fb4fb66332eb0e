// PatriaUnit: one unit of the player's army as a template record: its unit
// type, how many squads of it there are and the items it carries. The army
// headquarters joins it with its unit type into an army unit (armyUnit.h);
// the match's assembly shows it.
//
// Record (integers big-endian):
//   u32 unit id (the unit type id)   u32 first amount   u32 third amount
//   u32 second amount   s8 equipment slot count   s8 tome slot count
//   u32 value   i32 n (n <= 0: none), then n InventoryItem records
// Each item is sorted by its location tag, built from the unit id in
// decimal: "Unit<id>Weapon" the weapon, "Unit<id>Armor" the armour,
// "Unit<id>Eq" an equipment item and "Unit<id>Tome" a tome, the last two
// keyed by their position. The first item of a place stays; an item with any
// other tag is dropped.
//
// The assembly screens change what the unit carries (the set* operations);
// the items as received stay beside them, so that getChanges can tell the
// game server what changed.
#pragma once

#include "stormgild/gameserver/army/inventoryItem.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Thaumarchs::GameServer
{
class PatriaUnit
{
public:
   static constexpr U32 MinRecordBytes = 26;
   using ItemMap = std::map<U32, std::shared_ptr<InventoryItem>>;

   // Reads one record into a new PatriaUnit; a record cut short throws
   // ProtocolException.
   static std::shared_ptr<PatriaUnit> read(NetworkStream& stream);

   U32 getUnitId() const { return mUnitId; }
   S32 getFirstAmount() const { return mFirstAmount; }
   S32 getSecondAmount() const { return mSecondAmount; }
   S32 getThirdAmount() const { return mThirdAmount; }
   // First amount minus second and third amount.
   S32 getAvailableAmount() const { return mAvailableAmount; }
   S32 getEquipmentSlotCount() const { return mEquipmentSlotCount; }
   S32 getTomeSlotCount() const { return mTomeSlotCount; }
   U32 getValue() const { return mValue; }
   // What the unit carries now; each may be empty.
   const std::shared_ptr<InventoryItem>& getWeapon() const { return mWeapon; }
   const std::shared_ptr<InventoryItem>& getArmor() const { return mArmor; }
   const ItemMap& getEquipment() const { return mEquipment; }
   const ItemMap& getTomes() const { return mTomes; }
   void setWeapon(std::shared_ptr<InventoryItem> item) { mWeapon = std::move(item); }
   void setArmor(std::shared_ptr<InventoryItem> item) { mArmor = std::move(item); }
   // Puts item into a slot; null empties it.
   void setEquipment(U32 slot, std::shared_ptr<InventoryItem> item);
   void setTome(U32 slot, std::shared_ptr<InventoryItem> item);

   // What changed since the unit was received: per place (the weapon, the
   // armour, then every equipment slot and every tome slot below the slot
   // counts, the latter two only when a map of them holds anything) whose
   // item differs, the pair (received item id, current item id), 0 for none.
   // Items are the same when both are absent or their ids are equal.
   struct Changes
   {
      U32 mUnitId = 0;
      std::vector<std::pair<U32, U32>> mItems;
   };
   Changes getChanges() const;
   // Every item the unit carries now by item id (the first of an id stays).
   ItemMap getItems() const;

private:
   void sortItem(const std::shared_ptr<InventoryItem>& item);
   static void setSlot(ItemMap& items, U32 slot, std::shared_ptr<InventoryItem> item);

   U32 mUnitId = 0;
   S32 mFirstAmount = 0;
   S32 mSecondAmount = 0;
   S32 mThirdAmount = 0;
   S32 mAvailableAmount = 0;
   S32 mEquipmentSlotCount = 0;
   S32 mTomeSlotCount = 0;
   U32 mValue = 0;
   std::shared_ptr<InventoryItem> mWeapon;
   std::shared_ptr<InventoryItem> mArmor;
   ItemMap mEquipment;
   ItemMap mTomes;
   // As received.
   std::shared_ptr<InventoryItem> mReceivedWeapon;
   std::shared_ptr<InventoryItem> mReceivedArmor;
   ItemMap mReceivedEquipment;
   ItemMap mReceivedTomes;
};
} // namespace Thaumarchs::GameServer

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
#pragma once

#include "stormgild/gameserver/inventoryItem.h"

#include <map>
#include <memory>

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
   // Each may be empty.
   const std::shared_ptr<InventoryItem>& getWeapon() const { return mWeapon; }
   const std::shared_ptr<InventoryItem>& getArmor() const { return mArmor; }
   const ItemMap& getEquipment() const { return mEquipment; }
   const ItemMap& getTomes() const { return mTomes; }

private:
   void sortItem(const std::shared_ptr<InventoryItem>& item);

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
};
} // namespace Thaumarchs::GameServer

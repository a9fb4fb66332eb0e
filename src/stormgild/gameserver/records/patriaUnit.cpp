/*
 * Reads a unit from the stream, sorts its items into places and later reports how the current
 * items differ from the received ones. Reading ends by copying the sorted places into a second set
 * of members, which the setters leave alone, so the comparison has a fixed starting point. Both
 * sets share the same item objects, and differences are found by item id rather than by content.
 */
#include "stormgild/gameserver/records/patriaUnit.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/numberConversion.h"

#include <string>

namespace Thaumarchs::GameServer
{
std::shared_ptr<PatriaUnit> PatriaUnit::read(NetworkStream& stream)
{
   auto unit = std::make_shared<PatriaUnit>();
   unit->mUnitId = stream.readU32();
   unit->mFirstAmount = stream.readS32();
   unit->mThirdAmount = stream.readS32();
   unit->mSecondAmount = stream.readS32();
   // Widened to 64 bits so the subtraction cannot wrap before it is narrowed; 10, 3 and 2 leave 5.
   unit->mAvailableAmount = clampToS32(S64(unit->mFirstAmount) - unit->mSecondAmount -
                                       unit->mThirdAmount);
   // The byte is reinterpreted as signed, so 0xFF becomes -1 and the slot comparison then visits
   // no slot.
   unit->mEquipmentSlotCount = S8(stream.readU8());
   unit->mTomeSlotCount = S8(stream.readU8());
   unit->mValue = stream.readU32();
   // The unit id must already be set, because sortItem builds the expected tag prefix from it.
   for (U32 n = stream.readSignedCount(InventoryItem::MinRecordBytes); n > 0; --n)
      unit->sortItem(InventoryItem::read(stream));
   unit->mReceivedWeapon = unit->mWeapon;
   unit->mReceivedArmor = unit->mArmor;
   unit->mReceivedEquipment = unit->mEquipment;
   unit->mReceivedTomes = unit->mTomes;
   return unit;
}

void PatriaUnit::setSlot(ItemMap& items, U32 slot, std::shared_ptr<InventoryItem> item)
{
   // Emptying erases the entry instead of storing null, so an empty map means that no slot is
   // filled.
   if (item)
      items[slot] = std::move(item);
   else
      items.erase(slot);
}

void PatriaUnit::setEquipment(U32 slot, std::shared_ptr<InventoryItem> item)
{
   setSlot(mEquipment, slot, std::move(item));
}

void PatriaUnit::setTome(U32 slot, std::shared_ptr<InventoryItem> item)
{
   setSlot(mTomes, slot, std::move(item));
}

namespace
{
U32 itemId(const std::shared_ptr<InventoryItem>& item)
{
   return item ? item->instanceId : 0;
}

const std::shared_ptr<InventoryItem>& inSlot(const PatriaUnit::ItemMap& items, U32 slot)
{
   // Static because the function returns a reference, which must outlive the call when the slot is
   // missing.
   static const std::shared_ptr<InventoryItem> none;
   auto found = items.find(slot);
   return found == items.end() ? none : found->second;
}
} // namespace

PatriaUnit::Changes PatriaUnit::getChanges() const
{
   Changes changes;
   changes.mUnitId = mUnitId;
   auto compare = [&](const std::shared_ptr<InventoryItem>& received,
                      const std::shared_ptr<InventoryItem>& current, const std::string& line)
   {
      bool same = (!received && !current) ||
                  (received && current && received->instanceId == current->instanceId);
      if (same)
         return;
      Con::errorf("%s", line.c_str());
      // Removing item 40 gives (40, 0), and filling an empty place with 57 gives (0, 57). Swapping
      // the two between slots gives two pairs, one per slot.
      changes.mItems.emplace_back(itemId(received), itemId(current));
   };
   compare(mReceivedWeapon, mWeapon, "Weapon changed");
   compare(mReceivedArmor, mArmor, "Armor changed");
   auto compareSlots = [&](const ItemMap& received, const ItemMap& current, S32 slotCount,
                           const char* what)
   {
      if (received.empty() && current.empty())
         return;
      for (S32 slot = 0; slot < slotCount; ++slot)
         compare(inSlot(received, U32(slot)), inSlot(current, U32(slot)),
                 std::string(what) + " in slot " + std::to_string(slot) + " changed");
   };
   compareSlots(mReceivedEquipment, mEquipment, mEquipmentSlotCount, "Equipment");
   compareSlots(mReceivedTomes, mTomes, mTomeSlotCount, "Tome");
   return changes;
}

PatriaUnit::ItemMap PatriaUnit::getItems() const
{
   ItemMap items;
   auto add = [&](const std::shared_ptr<InventoryItem>& item)
   {
      // emplace keeps the first entry, so the order of the calls below decides which item wins a
      // shared id: a tome goes before equipment.
      if (item)
         items.emplace(item->instanceId, item);
   };
   add(mWeapon);
   add(mArmor);
   for (const auto& [slot, item] : mTomes)
      add(item);
   for (const auto& [slot, item] : mEquipment)
      add(item);
   return items;
}

void PatriaUnit::sortItem(const std::shared_ptr<InventoryItem>& item)
{
   const std::string prefix = "Unit" + std::to_string(mUnitId);
   const std::string& tag = item->locationTag;
   if (tag.compare(0, prefix.size(), prefix) != 0)
      return;
   // The rest must match a place exactly. For unit 1 the tag "Unit12Weapon" passes the prefix test
   // but leaves "2Weapon", so the item is dropped.
   const std::string place = tag.substr(prefix.size());
   if (place == "Weapon" && !mWeapon)
      mWeapon = item;
   else if (place == "Armor" && !mArmor)
      mArmor = item;
   else if (place == "Eq")
      mEquipment.emplace(item->position, item);
   else if (place == "Tome")
      mTomes.emplace(item->position, item);
}
} // namespace Thaumarchs::GameServer

/*
 * Builds a PatriaUnit from its wire record, then files each carried item under the unit by its
 * location tag. The unit id has to be read before the items, because sortItem builds the expected
 * tag prefix from it.
 */
#include "stormgild/gameserver/patriaUnit.h"

#include "stormgild/gameserver/networkStream.h"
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
   // Subtracted in S64, since -2147483648 minus 1 would overflow an S32.
   unit->mAvailableAmount = clampToS32(S64(unit->mFirstAmount) - unit->mSecondAmount -
                                       unit->mThirdAmount);
   unit->mEquipmentSlotCount = S8(stream.readU8());
   unit->mTomeSlotCount = S8(stream.readU8());
   unit->mValue = stream.readU32();
   for (U32 n = stream.readSignedCount(InventoryItem::MinRecordBytes); n > 0; --n)
      unit->sortItem(InventoryItem::read(stream));
   return unit;
}

void PatriaUnit::sortItem(const std::shared_ptr<InventoryItem>& item)
{
   const std::string prefix = "Unit" + std::to_string(mUnitId);
   const std::string& tag = item->locationTag;
   // A longer id can share the prefix: for unit 12, "Unit123Weapon" passes here but leaves
   // "3Weapon", which matches no place below.
   if (tag.compare(0, prefix.size(), prefix) != 0)
      return;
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

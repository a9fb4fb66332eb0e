/*
 * Decodes item types and their categories from the game-server stream and exposes four item fields
 * to script. Items and categories are read separately, then joined by category id, which supplies
 * the names the item record leaves out. Fields are read strictly in wire order, since the record
 * carries no field tags.
 */
#include "stormgild/gameserver/army/equippedItem.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(EquippedItem);

void EquippedItem::read(NetworkStream& stream)
{
   mItemId = stream.readU32();
   mName = stream.readString();
   mIcon = stream.readString();
   mValue = stream.readS32();
   mCategoryId = stream.readS32();
   // Both id lists are emptied before refilling, so reading into a used object does not mix two
   // records.
   mModifierIds.clear();
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mModifierIds.push_back(stream.readS32());
   mAbilityId = stream.readS32();
   mLevel = stream.readS32();
   mUsableUnitTypes.clear();
   // Each id takes 4 bytes, so a count of 3 is followed by 12 bytes.
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mUsableUnitTypes.insert(stream.readS32());
   mSubtype = stream.readS32();
   mFlags = stream.readU32();
   mMaxDurability = stream.readS32();
   mMaxDuration = stream.readS32();
   mCharmMultiplier = stream.readF32();
   mFactorA = stream.readF32();
   mFactorB = stream.readF32();
}

void EquippedItem::applyKeyTexts(const ItemCategories& categories)
{
   auto found = categories.find(mCategoryId);
   if (found != categories.end())
      setCategory(found->second->name, found->second->subcategoryName);
}

bool EquippedItem::isAllowedFor(S32 unitTypeId) const
{
   return mUsableUnitTypes.empty() || mUsableUnitTypes.count(unitTypeId) != 0;
}

ItemCategories readItemCategories(NetworkStream& stream)
{
   ItemCategories categories;
   for (U32 n = stream.readSignedCount(ItemCategory::MinRecordBytes); n > 0; --n)
   {
      // The record is consumed in full before emplace can drop a repeated id, so a duplicate still
      // leaves the stream at the next record.
      std::shared_ptr<ItemCategory> category = ItemCategory::read(stream);
      categories.emplace(category->categoryId, category);
   }
   return categories;
}

std::shared_ptr<ItemCategory> ItemCategory::read(NetworkStream& stream)
{
   auto category = std::make_shared<ItemCategory>();
   category->categoryId = stream.readS32();
   category->name = stream.readString();
   category->subcategoryName = stream.readString();
   return category;
}

THAUM_SCRIPT_VALUE(EquippedItem, getItemId, S32, object->getItemId())
THAUM_SCRIPT_TEXT(EquippedItem, getItemName, object->getItemName())
THAUM_SCRIPT_TEXT(EquippedItem, getIcon, object->getIcon())
THAUM_SCRIPT_VALUE(EquippedItem, getValue, S32, object->getValue())
} // namespace Thaumarchs::GameServer

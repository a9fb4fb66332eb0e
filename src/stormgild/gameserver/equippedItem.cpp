#include "stormgild/gameserver/equippedItem.h"

#include "stormgild/gameserver/networkStream.h"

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
   mModifierIds.clear();
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mModifierIds.push_back(stream.readS32());
   mAbilityId = stream.readS32();
   mLevel = stream.readS32();
   mUsableUnitTypes.clear();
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

std::shared_ptr<ItemCategory> ItemCategory::read(NetworkStream& stream)
{
   auto category = std::make_shared<ItemCategory>();
   category->categoryId = stream.readS32();
   category->name = stream.readString();
   category->subcategoryName = stream.readString();
   return category;
}
} // namespace Thaumarchs::GameServer

/*
 * Decodes item records and the key text table that names their categories, and exposes four item
 * fields to scripts. An item's read stores only the text key; applyKeyTexts resolves it against
 * the table afterwards, so the category names are empty until both steps are done.
 */
#include "stormgild/gameserver/equippedItem.h"

#include "stormgild/gameserver/networkStream.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(EquippedItem);

KeyTextTable readKeyTextTable(NetworkStream& stream)
{
   KeyTextTable table;
   // A record takes at least 8 bytes: a 4-byte key and two 2-byte string lengths.
   for (U32 n = stream.readSignedCount(8); n > 0; --n)
   {
      U32 key = stream.readU32();
      KeyText texts;
      texts.first = stream.readString();
      texts.second = stream.readString();
      // emplace ignores a key already present, so of two records with key 5 the second is still
      // read off the stream but dropped.
      table.emplace(key, std::move(texts));
   }
   return table;
}

void EquippedItem::read(NetworkStream& stream)
{
   mItemId = stream.readU32();
   mName = stream.readString();
   mIcon = stream.readString();
   mValue = stream.readS32();
   mTextKey = stream.readU32();
   // Ids are appended to those already held, so read expects a fresh item.
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mModifierIds.push_back(stream.readU32());
   mAbilityId = stream.readU32();
   mLevel = stream.readU32();
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mAllowedIds.insert(stream.readU32());
   mSubtype = stream.readU32();
   mFlags = stream.readU32();
   mMaxDurability = stream.readU32();
   mMaxDuration = stream.readU32();
   mCharmMultiplier = stream.readF32();
   mFactorA = stream.readF32();
   mFactorB = stream.readF32();
}

void EquippedItem::applyKeyTexts(const KeyTextTable& table)
{
   auto found = table.find(mTextKey);
   if (found != table.end())
      setCategory(found->second.first, found->second.second);
}

bool EquippedItem::isAllowedFor(U32 unitTypeId) const
{
   // An empty set means no restriction, not that nobody may use the item.
   return mAllowedIds.empty() || mAllowedIds.count(unitTypeId) != 0;
}

THAUM_SCRIPT_VALUE(EquippedItem, getItemId, S32, object->getItemId())
THAUM_SCRIPT_TEXT(EquippedItem, getItemName, object->getName())
THAUM_SCRIPT_TEXT(EquippedItem, getIcon, object->getIcon())
THAUM_SCRIPT_VALUE(EquippedItem, getValue, S32, object->getValue())
} // namespace Thaumarchs::GameServer

/*
 * Fills a looted item from the game-server stream and gives scripts its name, description, icon
 * and count.
 */
#include "stormgild/gameserver/match/lootedItem.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(LootedItem);

void LootedItem::read(NetworkStream& stream)
{
   // The reads must keep the record's order, not the members': the icon comes before the
   // description, and swapping them would exchange the two texts unnoticed.
   mItemId = stream.readU32();
   mName = stream.readString();
   mIcon = stream.readString();
   mDescription = stream.readString();
   mFifthText = stream.readString();
   mCount = stream.readU16();
   mLootFlag = stream.readBool();
   mValue = stream.readF32();
   mSoulbound = stream.readBool();
}

THAUM_SCRIPT_TEXT(LootedItem, getItemName, object->mName)
THAUM_SCRIPT_TEXT(LootedItem, getItemDescription, object->mDescription)
THAUM_SCRIPT_TEXT(LootedItem, getItemIcon, object->mIcon)
THAUM_SCRIPT_VALUE(LootedItem, getItemCount, S32, object->mCount)
} // namespace Thaumarchs::GameServer

/*
 * Decodes one looted item from the stream and hands its name, description, icon and count to
 * scripts. The fields are read in wire order with no tags between them, so the sequence in read
 * must match the sender's.
 */
#include "stormgild/gameserver/lootedItem.h"

#include "stormgild/gameserver/networkStream.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(LootedItem);

void LootedItem::read(NetworkStream& stream)
{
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

ConsoleMethod(LootedItem, getItemName, const char*, 2, 2, "")
{
   return returnText(object->mName);
}
ConsoleMethod(LootedItem, getItemDescription, const char*, 2, 2, "")
{
   return returnText(object->mDescription);
}
ConsoleMethod(LootedItem, getItemIcon, const char*, 2, 2, "")
{
   return returnText(object->mIcon);
}
// The count is read as a u16, so scripts see 0 to 65535, never a negative number.
ConsoleMethod(LootedItem, getItemCount, S32, 2, 2, "")
{
   return object->mCount;
}
} // namespace Thaumarchs::GameServer

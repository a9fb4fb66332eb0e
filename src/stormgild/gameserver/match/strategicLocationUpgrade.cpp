/*
 * Fills an upgrade from the stream in wire order; the ids gathered here are what
 * isUpgradeAvailable later searches.
 */
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"

#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
void StrategicLocationUpgrade::read(NetworkStream& stream)
{
   mUpgradeId = stream.readU32();
   mFlags = stream.readU32();
   mBuildTime = stream.readU32();
   mCost = stream.readU32();
   mArmour = stream.readU32();
   mMaxHealth = stream.readU32();
   for (U32& value : mValues)
      value = stream.readU32();
   mLevel = stream.readS32();
   // Ids are added to those already held, and the set merges duplicates: 7, 7, 9 leaves two
   // entries.
   for (U32 n = stream.readSignedCount(4); n > 0; --n)
      mNextUpgrades.insert(stream.readS32());
   mDescription = stream.readString();
   mName = stream.readString();
}
} // namespace Thaumarchs::GameServer

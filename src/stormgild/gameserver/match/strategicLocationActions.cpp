/*
 * Builds the action record for a kind, fills it from the stream and later turns its subject id
 * into a display name. The kind set by create decides whether read takes a subject id, so the
 * class must be right before reading. resolveName depends on the ids read; if a lookup step fails
 * it leaves the name as it was.
 */
#include "stormgild/gameserver/match/strategicLocationActions.h"

#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs::GameServer::StrategicLocationActions
{
std::unique_ptr<ActionData> ActionData::create(S32 kind)
{
   switch (kind)
   {
   case UnitSpawn:
      return std::make_unique<UnitSpawnData>();
   case LeaderSpawn:
      return std::make_unique<LeaderSpawnData>();
   case Upgrade:
      return std::make_unique<UpgradeData>();
   default:
      // A plain record takes 4 + 1 + 4 + 4 = 13 bytes in read; the three subclasses take 17.
      return std::make_unique<ActionData>();
   }
}

void ActionData::read(NetworkStream& stream)
{
   mOwnerPlayerId = stream.readU32();
   mState = S8(stream.readU8());
   mTime = stream.readU32();
   mActionId = stream.readU32();
   if (mKind != Plain)
      mSubjectId = stream.readU32();
}

namespace
{
// The owner's player in the match, or null.
const MatchPlayer* ownerOf(const Match* match, U32 ownerPlayerId)
{
   // The range check precedes the narrowing: 65537 cast to U16 would become 1 and find another
   // player.
   return match && ownerPlayerId <= U16_MAX ? match->findPlayer(U16(ownerPlayerId)) : nullptr;
}
} // namespace

void UnitSpawnData::resolveName(const Match* match)
{
   const MatchPlayer* owner = ownerOf(match, mOwnerPlayerId);
   UnitPool* pool = owner ? owner->mUnitPool.getObject() : nullptr;
   // The id is looked up in the owner's pool, whereas a leader's goes straight to
   // UnitType::findById and needs no match.
   UnitPoolEntry* entry = pool ? pool->findEntry(S32(mSubjectId)) : nullptr;
   if (UnitType* type = entry ? entry->unitType.getObject() : nullptr)
      mName = type->getUnitIcon();
}

void LeaderSpawnData::resolveName(const Match*)
{
   if (UnitType* type = UnitType::findById(S32(mSubjectId)))
      mName = type->getUnitIcon();
}

void UpgradeData::resolveName(const Match* match)
{
   const MatchPlayer* owner = ownerOf(match, mOwnerPlayerId);
   if (!owner || mSubjectId == 0)
      return;
   // find leaves the table unchanged when the id is unknown.
   auto found = owner->mUpgrades.find(mSubjectId);
   if (found != owner->mUpgrades.end())
      mName = found->second->mName;
}
} // namespace Thaumarchs::GameServer::StrategicLocationActions

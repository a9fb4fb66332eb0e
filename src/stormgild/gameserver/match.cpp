/*
 * Builds the player table from the match information, answers lookups in it and tears down what
 * the match owns. readInfo fills the table first and then resolves the host, which is a plain
 * pointer into that table. The table owns the players, so the host pointer is valid only while its
 * entry stays.
 */
#include "stormgild/gameserver/match.h"

#include "stormgild/gameserver/matchSettings.h"
#include "stormgild/gameserver/networkStream.h"
#include "stormgild/gameserver/patria.h"
#include "stormgild/gameserver/userInfo.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Match);

MatchPlayer::~MatchPlayer()
{
   if (Patria* patria = mPatria)
      patria->deleteObject();
}

// The registry holds the match's unit types; the groups delete the rest.
Match::~Match()
{
   // Cleared before the group below deletes the unit types, so the registry never holds deleted
   // ones. A match without a unit-type group leaves the registry alone.
   if (mUnitTypes)
      UnitType::clearRegistry();
   for (SimObjectPtr<SimGroup>* group : {&mAbilities, &mPrecautions, &mEquippedItems, &mUnitTypes})
      if (SimGroup* members = *group)
         members->deleteObject();
   if (MatchSettings* settings = mSettings)
      settings->deleteObject();
}

namespace
{
std::array<U8, 4> readIpv4(NetworkStream& stream)
{
   std::array<U8, 4> octets;
   stream.readBytes(octets.data(), U32(octets.size()));
   return octets;
}
} // namespace

void Match::readInfo(NetworkStream& stream)
{
   mUnranked = stream.readBool();
   mLocalPlayerId = stream.readU16();
   // The host id comes before the players on the wire, so it is held until the table is filled.
   U16 hostId = stream.readU16();
   mMatchValue = stream.readU32();
   for (U16 n = stream.readU16(); n > 0; --n)
   {
      U16 id = stream.readU16();
      auto player = std::make_unique<MatchPlayer>();
      player->mId = id;
      player->mInfo = std::make_shared<UserInfo>();
      player->mInfo->read(stream);
      player->mFlag = stream.readBool();
      player->mAddress.octets = readIpv4(stream);
      player->mSecondAddress.octets = readIpv4(stream);
      player->mAddress.port = player->mSecondAddress.port = stream.readU16();
      // A repeated id is dropped only here, after its whole record was read, which keeps the
      // stream aligned for the next player.
      mPlayers.emplace(id, std::move(player));
   }
   setHostPlayer(hostId);
}

MatchPlayer* Match::getPlayer(U16 id)
{
   // The match is not const here, so removing the const that findPlayer adds is legitimate.
   return const_cast<MatchPlayer*>(findPlayer(id));
}

const MatchPlayer* Match::findPlayer(U16 id) const
{
   auto found = mPlayers.find(id == 0 ? mLocalPlayerId : id);
   return found == mPlayers.end() ? nullptr : found->second.get();
}

MatchPlayer& Match::addPlayer(U16 id)
{
   // The index operator makes an empty slot for a new id, which is filled at once; an existing
   // player is returned untouched.
   std::unique_ptr<MatchPlayer>& player = mPlayers[id];
   if (!player)
   {
      player = std::make_unique<MatchPlayer>();
      player->mId = id;
   }
   return *player;
}

void Match::setHostPlayer(U16 id)
{
   // Searches the table directly, so id 0 does not stand for the local player as it does in
   // findPlayer.
   auto found = mPlayers.find(id);
   mHostPlayer = found == mPlayers.end() ? nullptr : found->second.get();
}

bool Match::isLocalHost() const
{
   return mHostPlayer && mHostPlayer->mId == mLocalPlayerId;
}
} // namespace Thaumarchs::GameServer

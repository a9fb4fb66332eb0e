#include "stormgild/gameserver/match.h"

#include "stormgild/gameserver/userInfo.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Match);

MatchPlayer* Match::getPlayer(U16 id)
{
   auto found = mPlayers.find(id == 0 ? mLocalPlayerId : id);
   return found == mPlayers.end() ? nullptr : found->second.get();
}

MatchPlayer& Match::addPlayer(U16 id)
{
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
   auto found = mPlayers.find(id);
   mHostPlayer = found == mPlayers.end() ? nullptr : found->second.get();
}

bool Match::isLocalHost() const
{
   return mHostPlayer && mHostPlayer->mId == mLocalPlayerId;
}
} // namespace Thaumarchs::GameServer

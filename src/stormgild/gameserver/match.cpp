#include "stormgild/gameserver/match.h"

#include "stormgild/gameserver/matchSettings.h"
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
   if (mUnitTypes)
      UnitType::clearRegistry();
   for (SimObjectPtr<SimGroup>* group : {&mAbilities, &mPrecautions, &mEquippedItems, &mUnitTypes})
      if (SimGroup* members = *group)
         members->deleteObject();
   if (MatchSettings* settings = mSettings)
      settings->deleteObject();
}

MatchPlayer* Match::getPlayer(U16 id)
{
   return const_cast<MatchPlayer*>(findPlayer(id));
}

const MatchPlayer* Match::findPlayer(U16 id) const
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

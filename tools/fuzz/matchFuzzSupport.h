// Shared by the fuzz targets that carry parts through a match: the match
// hosted by this client, as the game server's match data sets it up.
#pragma once

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/utility/exception.h"

// A mission of player 1 or a battle between players 1 (local) and 2, hosted
// by player 1, registered, made the current match and set up from data;
// null when the set-up refused (or deleted it).
inline SimObjectPtr<Thaumarchs::GameServer::Match>
makeHostedMatch(bool mission, Thaumarchs::GameServer::MatchDataMessage& data,
                bool unranked = false)
{
   using namespace Thaumarchs::GameServer;
   Match* match = mission ? static_cast<Match*>(new SinglePlayerMission) : new PvpMatch;
   match->mLocalPlayerId = 1;
   match->addPlayer(1);
   if (!mission)
      match->addPlayer(2);
   match->setHostPlayer(1);
   match->mUnranked = unranked;
   if (!match->registerObject())
   {
      delete match;
      return nullptr;
   }
   ServerCoupling::getInstance()->setMatch(match);
   SimObjectPtr<Match> alive(match);
   try
   {
      match->setup(data);
   }
   catch (const Thaumarchs::Exception&)
   {
      return nullptr;
   }
   return alive;
}

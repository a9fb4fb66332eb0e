// Shared inside stormgild/battle/: the current match and its players as the
// battle objects look them up at each use.
#pragma once

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"

namespace Thaumarchs::Battle
{
inline GameServer::Match* currentMatch()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// The player of an id of the network or a script, or null: 0 and ids
// beyond 16 bits name nobody (the match's id 0 would be the local player).
inline GameServer::MatchPlayer* playerOf(S32 id)
{
   GameServer::Match* match = currentMatch();
   if (!match || id <= 0 || id > S32(U16_MAX))
      return nullptr;
   return const_cast<GameServer::MatchPlayer*>(match->findPlayer(U16(id)));
}
} // namespace Thaumarchs::Battle

// PvpMatch: the match of a battle between players. What sets it apart from
// Match (the strategic-location upgrades of each player, the location
// actions) comes with the match flow; for now it is the class the match
// information picks for a battle between players.
#pragma once

#include "stormgild/gameserver/match/match.h"

namespace Thaumarchs::GameServer
{
class PvpMatch : public Match
{
public:
   typedef Match Parent;
   DECLARE_CONOBJECT(PvpMatch);
};
} // namespace Thaumarchs::GameServer

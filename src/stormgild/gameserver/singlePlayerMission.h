// SinglePlayerMission: the match of a mission or a quest that one player
// fights against the game's own forces. It is always single-player, so the
// local player hosts its battle. The mission's description and outcome
// handling come with the match flow.
#pragma once

#include "stormgild/gameserver/match.h"

namespace Thaumarchs::GameServer
{
class SinglePlayerMission : public Match
{
public:
   typedef Match Parent;
   DECLARE_CONOBJECT(SinglePlayerMission);

   bool isSinglePlayer() const override { return true; }
};
} // namespace Thaumarchs::GameServer

// SinglePlayerMission: the match of a mission or a quest that one player
// fights against the game's own forces. It is always single-player, so the
// local player hosts its battle. The mission's description and outcome
// handling come with the match flow.
#pragma once

#include "stormgild/gameserver/match/match.h"

namespace Thaumarchs::GameServer
{
class SinglePlayerMission : public Match
{
public:
   typedef Match Parent;
   DECLARE_CONOBJECT(SinglePlayerMission);

   bool isSinglePlayer() const override { return true; }

   // Neither comes with the single-player data: the drop object id stays 0
   // and the mob list none until the mission's scripts or battle give them.
   U32 mDropObjectId = 0;
   SimObjectPtr<SimObject> mMobList;
};
} // namespace Thaumarchs::GameServer

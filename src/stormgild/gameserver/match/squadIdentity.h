// SquadIdentity: what the match asks of a battle squad object named in a
// script call: the game server's id of the squad. The battle's squads
// implement it; a script that names any other object names no squad.
#pragma once

#include "platform/types.h"

namespace Thaumarchs::GameServer
{
class SquadIdentity
{
public:
   virtual ~SquadIdentity() = default;
   virtual S32 getSquadId() const = 0;
};
} // namespace Thaumarchs::GameServer

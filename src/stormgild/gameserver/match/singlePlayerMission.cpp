#include "stormgild/gameserver/match/singlePlayerMission.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(SinglePlayerMission);
} // namespace Thaumarchs::GameServer

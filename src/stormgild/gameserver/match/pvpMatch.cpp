#include "stormgild/gameserver/match/pvpMatch.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(PvpMatch);
} // namespace Thaumarchs::GameServer

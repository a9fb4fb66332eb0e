// The mission's mobs: spawned by the mission or from its mob templates.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"

namespace Thaumarchs::GameServer
{
// These come with the squad creation.
void SinglePlayerMission::handleSpawnMobMessage(MatchUpdateMessage&) {}
void SinglePlayerMission::handleSpawnMobTemplateMessage(MatchUpdateMessage&) {}
} // namespace Thaumarchs::GameServer

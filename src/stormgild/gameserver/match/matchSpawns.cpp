// The match's squads: the spawns the game server asks the host for and the
// resurrection of a squad's units.
#include "stormgild/gameserver/match/match.h"

#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

namespace Thaumarchs::GameServer
{
Squad* Match::getSquad(U32 squadId) const
{
   auto found = mSquads.find(squadId);
   return found == mSquads.end() ? nullptr : dynamic_cast<Squad*>(found->second.getObject());
}

void Match::addSquad(Squad* squad, U32 squadId)
{
   if (squad)
      mSquads.emplace(squadId, SimObjectPtr<SimObject>(squad));
}

// The spawn handlers come with the squad creation.
void Match::handleSpawnMobMessage(MatchUpdateMessage&) {}
void Match::handleSpawnUnitWaveMessage(MatchUpdateMessage&) {}
void Match::handleSpawnUnitSquadMessage(MatchUpdateMessage&) {}
void Match::handleSpawnSpiritSquadMessage(MatchUpdateMessage&) {}
void Match::handleSpawnSummonMessage(MatchUpdateMessage&) {}
void Match::handleSpawnCivilianSquadMessage(MatchUpdateMessage&) {}
void Match::handleSpawnArmyUnitTemplateMessage(MatchUpdateMessage&) {}
void Match::handleResurrectMessage(MatchUpdateMessage&) {}
} // namespace Thaumarchs::GameServer

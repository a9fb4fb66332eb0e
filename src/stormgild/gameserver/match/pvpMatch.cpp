/*
 * Extends the match with strategic-location upgrades: setup copies each listed player's upgrade
 * table out of the match data, and handleMatchUpdate diverts location actions to the upgradeable
 * location they name, leaving other updates to the base class.
 */
#include "stormgild/gameserver/match/pvpMatch.h"

#include "console/console.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(PvpMatch);

// The set-up's scripts may delete the match: nothing is touched then.
void PvpMatch::setup(MatchDataMessage& data)
{
   // A SimObjectPtr turns null when its object is deleted, which a bare this could not show after
   // Parent::setup returns.
   SimObjectPtr<PvpMatch> alive(this);
   Parent::setup(data);
   auto* pvp = dynamic_cast<PvpMatchDataMessage*>(&data);
   if (!alive || !pvp)
      return;
   for (const auto& [playerId, table] : pvp->mUpgradeTables)
   {
      // Players are keyed by 16-bit ids. Without the range test, id 65537 would be cut to 1 and
      // its table given to the wrong player.
      auto player = playerId <= U16_MAX ? mPlayers.find(U16(playerId)) : mPlayers.end();
      if (player != mPlayers.end())
         player->second->mUpgrades = table;
   }
}

void PvpMatch::handleMatchUpdate(MatchUpdateMessage& message)
{
   if (MatchUpdateKind(message.getPartKind()) == MatchUpdateKind::StrategicLocationAction)
      return handleStrategicLocationActionMessage(message);
   Parent::handleMatchUpdate(message);
}

void PvpMatch::handleStrategicLocationActionMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<StrategicLocationActions::ActionMessage>();
   // Covers both a part of another class and a part without an action, as the action is
   // dereferenced below.
   if (!part || !part->mAction)
   {
      Con::errorf("Error, data was not a strategic location message");
      return;
   }
   ActionPointLocation* location = findActionPointLocation(part->mActionPointId);
   if (!location)
   {
      Con::errorf("Error, could not find actionpoint %d", S32(part->mActionPointId));
      return;
   }
   if (auto* upgradeable = dynamic_cast<APUpgradeable*>(location))
      upgradeable->handleAction(*part->mAction);
}
} // namespace Thaumarchs::GameServer

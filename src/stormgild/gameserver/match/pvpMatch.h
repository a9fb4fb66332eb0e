// PvpMatch: the match of a battle between players. It is the Match in all
// but two points: its set-up gives every listed player its table of
// strategic-location upgrades (MatchPlayer::getUpgrade answers from it),
// and it takes the strategic-location action parts (kind 31) that the
// upgradeable locations of its players carry out. Main thread only.
#pragma once

#include "stormgild/gameserver/match/match.h"

namespace Thaumarchs::GameServer
{
class PvpMatch : public Match
{
public:
   typedef Match Parent;
   DECLARE_CONOBJECT(PvpMatch);

   // The match's set-up, then the upgrade tables of the players-versus-
   // player data: a table for a player id the match does not list is
   // dropped, a listed player without table keeps an empty one.
   void setup(MatchDataMessage& data) override;

   // Kind 31 is the battle's own; every other kind goes to the match.
   void handleMatchUpdate(MatchUpdateMessage& message) override;

protected:
   // A strategic-location action for the upgradeable location of its id;
   // another kind of location takes no part in it.
   virtual void handleStrategicLocationActionMessage(MatchUpdateMessage& message);
};
} // namespace Thaumarchs::GameServer

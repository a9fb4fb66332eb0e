// ThaumarchsConnection: the game connection of a battle. Beyond what every
// game connection carries it knows the player it stands for (player id and
// team) and the battle units that player owns; the units name it as their
// controlling connection, and per-player events for a unit go through it.
// Main thread only.
#pragma once

#include "core/color.h"
#include "game/gameConnection.h"

#include <vector>

class RTSUnit;

class ThaumarchsConnection : public GameConnection
{
public:
   typedef GameConnection Parent;
   DECLARE_CONOBJECT(ThaumarchsConnection);

   ThaumarchsConnection();

   S32 getTeam() const { return mTeam; }
   void setTeam(S32 team) { mTeam = team; }
   S32 getPlayerId() const { return mPlayerId; }
   void setPlayerId(S32 id) { mPlayerId = id; }
   // The colour the player's units are drawn in.
   const ColorF& getPlayerColor() const { return mPlayerColor; }
   void setPlayerColor(const ColorF& color) { mPlayerColor = color; }

   // The units of this player. A unit is listed once; deleted units drop
   // out by themselves.
   void addUnit(RTSUnit* unit);
   void removeUnit(RTSUnit* unit);
   bool ownsUnit(const RTSUnit* unit) const;
   // The live units, in the order they were added.
   std::vector<RTSUnit*> getUnits() const;

private:
   S32 mTeam = -1;
   S32 mPlayerId = -1;
   ColorF mPlayerColor{1.0f, 1.0f, 1.0f, 1.0f};
   std::vector<SimObjectPtr<RTSUnit>> mUnits;
};

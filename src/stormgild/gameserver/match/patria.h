// Patria: a player's realm as a match sees it: race, gnosis, leaders,
// revive points, expedition size, team colour and stronghold strength. The
// match data carries one record per player; the match registers the patria
// at its set-up and hands it to the player, which owns it.
//
// Record on the game-server stream (integers big-endian):
//   u32 first value   u32 race   u32 gnosis
//   i32 n, n x (u32 leader unit type id, u32 leader spawn cost)  (n <= 0: none)
//   u32 revive points   u32 expedition size
//   u8 red, green, blue of the team colour (each / 255, alpha 1)
//   u32 stronghold hitpoints   u32 stronghold defence
//
// read touches nothing beyond the object (the reader thread calls it on an
// unregistered patria); the rest is main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "stormgild/gameserver/match/leader.h"

#include <vector>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class Patria : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Patria);

   Patria() = default;
   // Deletes the leaders it made.
   ~Patria() override;

   // Reads one record; a record cut short throws ProtocolException.
   void read(NetworkStream& stream);

   U32 getLeaderCount() const { return U32(mLeaderTypeIds.size()); }
   // The leader at index, made and registered on first request from the
   // unit type of that id (UnitType::findById); null for an index past the
   // leaders, and while the unit type is unknown (asked again next time).
   Leader* getLeader(S32 index);
   // The size of a wave counted from 1; 0 outside the list.
   U32 getWaveSize(S32 wave) const;

   U32 mFirstValue = 0;
   U32 mRace = 0;
   U32 mGnosis = 0;
   ColorF mTeamColour{1.0f, 1.0f, 1.0f, 1.0f};
   U32 mExpeditionSize = 0;
   U32 mRevivePoints = 0;
   std::vector<U32> mLeaderTypeIds;
   std::vector<U32> mLeaderCosts;
   std::vector<U32> mWaveSizes; // the record does not fill it
   U32 mStrongholdHitpoints = 1;
   U32 mStrongholdDefence = 0;

private:
   // One slot per leader, empty until made.
   std::vector<SimObjectPtr<Leader>> mLeaders;
};
} // namespace Thaumarchs::GameServer

// The spawn parts of the game server's match updates: what the local player
// may still deploy. (Bodies after the u32 part kind; integers big-endian,
// s16 = u16 taken as signed, a count of 0 or less means none.)
//
//   kind  class                     body
//   13    WaveSpawnStatusMessage    s16 n, n x (s16 unit type id, s16 count)
//                                   s16 m, m x s16 leader id
#pragma once

#include "stormgild/gameserver/actionDataMessage.h"

#include <map>
#include <set>

namespace Thaumarchs::GameServer
{
// How many units of each type, and which leaders, the local player may still
// deploy. Reading logs what it reads. A unit type given twice keeps its
// first count.
class WaveSpawnStatusMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   // The units of a type still available; 0 for a type not listed.
   S32 getUnitCount(S32 unitTypeId) const;
   bool isLeaderAvailable(S32 leaderId) const { return mLeaders.count(leaderId) != 0; }

   std::map<S32, S32> mUnitCounts;
   std::set<S32> mLeaders;
};
} // namespace Thaumarchs::GameServer

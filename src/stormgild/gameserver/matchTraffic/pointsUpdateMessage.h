// PointsUpdateMessage (match-update part 11): every player's points, the
// points target, the rate, and what each of the player's locations (tactical
// locations, strongholds) adds. Rates travel per minute and are kept per
// second (x 1/60).
//
// Body (integers big-endian, s16 = u16 taken as signed; a count of 0 or
// less means none):
//   s16 record count, then per record:
//     u32 player id   s16 points   s16 target   s16 rate per minute
//     s16 entry count, then per entry:
//       s16 action point id   s16 points   s16 income per minute
//       s16 upkeep per minute
// Every location entry is kept in wire order; a look-up by action point id
// finds the first of an id, and a player id given twice keeps its first record.
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"

#include <map>
#include <vector>

namespace Thaumarchs::GameServer
{
// What one location adds to its player's points; the match copies these four
// values, in this order, to the location's action point.
struct LocationPoints
{
   S32 mActionPointId = 0;
   F32 mPoints = 0.0f;
   F32 mUpkeep = 0.0f; // per second
   F32 mIncome = 0.0f; // per second
};

struct PlayerPoints
{
   static constexpr F32 DefaultTarget = 500.0f;

   U32 mPlayerId = 0;
   F32 mPoints = 0.0f;
   F32 mTarget = DefaultTarget;
   F32 mRate = 0.0f; // per second
   std::vector<LocationPoints> mLocations;
   // Index into mLocations by action point id (the first entry of an id).
   std::map<S32, size_t> mLocationIndex;

   // The entry of a location, or null.
   const LocationPoints* findLocation(S32 actionPointId) const;
};

class PointsUpdateMessage : public ActionDataMessage
{
public:
   // Per-minute amounts become per-second ones through this factor.
   static constexpr F32 PerSecond = 0.016666668f;

   void unpack(NetworkStream& stream) override;

   // The record of a player, or null.
   const PlayerPoints* findPlayer(U32 playerId) const;

   std::map<U32, PlayerPoints> mPlayers;

private:
   static PlayerPoints readPlayer(NetworkStream& stream);
   static LocationPoints readLocation(NetworkStream& stream);
};
} // namespace Thaumarchs::GameServer

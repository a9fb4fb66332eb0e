/*
 * Reads the points of the players into a map by player id, each record with its own list of
 * locations. The reading is nested as the body is: unpack loops over readPlayer, which loops over
 * readLocation. The look-ups then return pointers into that storage without copying.
 */
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"

namespace Thaumarchs::GameServer
{
namespace
{
// A location entry is four 16-bit fields; a player record without locations is 4 + 3 x 2 + 2
// bytes. Both must follow any change of the layout.
constexpr U32 LocationBytes = 8;
constexpr U32 PlayerBytes = 12;

F32 readShortValue(NetworkStream& stream)
{
   // The cast to S16 has to come first: 0xFFF6 becomes -10, where a direct conversion would give
   // 65526.
   return F32(S16(stream.readU16()));
}
} // namespace

const LocationPoints* PlayerPoints::findLocation(S32 actionPointId) const
{
   auto found = mLocationIndex.find(actionPointId);
   return found == mLocationIndex.end() ? nullptr : &mLocations[found->second];
}

const PlayerPoints* PointsUpdateMessage::findPlayer(U32 playerId) const
{
   auto found = mPlayers.find(playerId);
   // The pointer holds until the next unpack, which clears the map.
   return found == mPlayers.end() ? nullptr : &found->second;
}

void PointsUpdateMessage::unpack(NetworkStream& stream)
{
   mPlayers.clear();
   for (U32 n = stream.readSignedShortCount(PlayerBytes); n > 0; --n)
   {
      PlayerPoints player = readPlayer(stream);
      // A repeated player id is refused only here, after its record was read in full, so the next
      // record still starts at the right byte.
      mPlayers.emplace(player.mPlayerId, std::move(player));
   }
}

PlayerPoints PointsUpdateMessage::readPlayer(NetworkStream& stream)
{
   PlayerPoints player;
   player.mPlayerId = stream.readU32();
   player.mPoints = readShortValue(stream);
   player.mTarget = readShortValue(stream);
   player.mRate = readShortValue(stream) * PerSecond;
   for (U32 n = stream.readSignedShortCount(LocationBytes); n > 0; --n)
   {
      LocationPoints location = readLocation(stream);
      // Must come before the push_back, while size() is still the index the entry will get. With
      // ids 7, 9, 7 the index holds 7 -> 0 and 9 -> 1, and the third entry is in the vector alone.
      player.mLocationIndex.emplace(location.mActionPointId, player.mLocations.size());
      player.mLocations.push_back(location);
   }
   return player;
}

LocationPoints PointsUpdateMessage::readLocation(NetworkStream& stream)
{
   LocationPoints location;
   location.mActionPointId = S16(stream.readU16());
   location.mPoints = readShortValue(stream);
   // Income precedes upkeep on the wire but follows it in the struct.
   location.mIncome = readShortValue(stream) * PerSecond;
   location.mUpkeep = readShortValue(stream) * PerSecond;
   return location;
}
} // namespace Thaumarchs::GameServer

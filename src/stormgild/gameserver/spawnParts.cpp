/*
 * Reads the two lists of a spawn status message from the stream, logs the unit counts as they
 * come, and looks up how many units of one type the message listed.
 */
#include "stormgild/gameserver/spawnParts.h"

#include "console/console.h"

namespace Thaumarchs::GameServer
{
namespace
{
S32 readShort(NetworkStream& stream)
{
   // The cast through S16 restores the sign: 0xFFFF, read as 65535, becomes -1.
   return S16(stream.readU16());
}
} // namespace

void WaveSpawnStatusMessage::unpack(NetworkStream& stream)
{
   Con::printf("WaveSpawnStatusMessage::unpack()");
   U32 count = stream.readSignedShortCount(4);
   Con::printf("%d units", S32(count));
   for (; count > 0; --count)
   {
      S32 unitTypeId = readShort(stream);
      S32 units = readShort(stream);
      Con::printf("%d: %d", unitTypeId, units);
      mUnitCounts.emplace(unitTypeId, units);
   }
   for (U32 n = stream.readSignedShortCount(2); n > 0; --n)
      mLeaders.insert(readShort(stream));
}

S32 WaveSpawnStatusMessage::getUnitCount(S32 unitTypeId) const
{
   auto found = mUnitCounts.find(unitTypeId);
   return found == mUnitCounts.end() ? 0 : found->second;
}
} // namespace Thaumarchs::GameServer

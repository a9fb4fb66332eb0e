/*
 * Writes and reads the four numbers in wire order, which is not the order the members are declared
 * in, so both methods must keep the same sequence.
 */
#include "stormgild/utility/unitCustomizeData.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs
{
void UnitCustomizeData::pack(GameServer::BufferStream& stream) const
{
   stream.writeU32(patternIndex);
   stream.writeU32(headIndex);
   stream.writeU32(baseValue);
   stream.writeU32(variationIndex);
}

void UnitCustomizeData::unpack(GameServer::NetworkStream& stream)
{
   patternIndex = stream.readU32();
   headIndex = stream.readU32();
   baseValue = stream.readU32();
   variationIndex = stream.readU32();
   // Names are added to those already there, so unpacking twice keeps the earlier ones.
   for (U32 count = stream.readSignedCount(2); count > 0; --count)
      imageNames.push_back(stream.readString());
}
} // namespace Thaumarchs

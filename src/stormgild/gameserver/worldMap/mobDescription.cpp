/*
 * Reads a squad's record as three strings in wire order, so the reads must not be reordered.
 */
#include "stormgild/gameserver/worldMap/mobDescription.h"

#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
void MobDescription::unpack(NetworkStream& stream)
{
   firstText = stream.readString();
   thirdText = stream.readString();
   secondText = stream.readString();
}
} // namespace Thaumarchs::GameServer

/*
 * Fills the template in record order; a moved read would misplace later fields, and a read that
 * throws leaves earlier fields already overwritten.
 */
#include "stormgild/gameserver/records/unitTemplate.h"

#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs
{
void UnitTemplate::read(GameServer::NetworkStream& stream)
{
   mTemplateId = stream.readU32();
   mSecondValue = stream.readU32();
   mShape = stream.readString();
   mSecondText = stream.readString();
   mUnitName = stream.readString();
   for (F32& extent : mBoundingBox)
      extent = stream.readF32();
   mScale = stream.readF32();
}
} // namespace Thaumarchs

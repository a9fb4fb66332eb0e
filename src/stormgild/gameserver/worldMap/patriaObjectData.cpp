/*
 * Reads a placed object's record field by field, then in a separate, later step turns its type
 * name into a model name.
 */
#include "stormgild/gameserver/worldMap/patriaObjectData.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/unit/body/modelMap.h"

namespace Thaumarchs::GameServer
{
void PatriaObjectData::unpack(NetworkStream& stream)
{
   typeName = stream.readString();
   x = stream.readF32();
   y = stream.readF32();
   z = stream.readF32();
   rotation = stream.readF32();
   scaleX = scaleY = scaleZ = stream.readF32();
   // Read just to move the stream on to the end of the record.
   stream.readU16();
}

void PatriaObjectData::resolveModelName()
{
   ModelMap* models = findModelMap();
   modelName = models ? models->getModelName(typeName) : typeName;
}
} // namespace Thaumarchs::GameServer

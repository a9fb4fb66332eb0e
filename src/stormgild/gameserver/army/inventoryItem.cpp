/*
 * Decodes one owned item from the stream into a new shared record, field by field in wire order.
 * Eight 4-byte fields plus the 2-byte length of an empty tag make the 34-byte minimum.
 */
#include "stormgild/gameserver/army/inventoryItem.h"

#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
std::shared_ptr<InventoryItem> InventoryItem::read(NetworkStream& stream)
{
   auto item = std::make_shared<InventoryItem>();
   item->instanceId = stream.readU32();
   item->typeId = stream.readS32();
   item->quantity = stream.readS32();
   item->locationTag = stream.readString();
   item->position = stream.readU32();
   item->durability = stream.readS32();
   item->duration = stream.readS32();
   item->charmTypeId = stream.readU32();
   item->flags = stream.readU32();
   return item;
}
} // namespace Thaumarchs::GameServer

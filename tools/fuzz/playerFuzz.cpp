// Fuzz target: what a host sends a client about players, items and physical
// zones: PlayerData and ItemData network forms (then the client's preload),
// a player's ghost update and control data, an item's ghost update and a
// zone's update, each read by a client-side object of a client connection,
// and datablock events that the connection runs under the ids of the
// ghosts' datablocks (another class would replace one in use) or under
// fresh ids. Between records the client's objects tick, blend and advance
// a frame, so that whatever state an update left is used. Nothing may
// crash, hang, leak or read outside its buffers; a bad record sets the
// packet error, which is cleared for the next.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bits 0-2 pick what the bytes are: 0 a PlayerData, 1 a player update, 2
// player control data, 3 an item update, 4 an ItemData, 5 a zone update, 6
// a new player ghost (the old one is deleted), 7 a new item ghost. Op bit 5
// makes the bytes a datablock event instead: byte 0 picks the id (bits 0-1:
// 0 the player's datablock, 1 the item's, else a fresh id from its upper
// bits), byte 1 the datablock class, the rest are its fields. Op bit 6 then
// deletes the player's datablock (op bit 0: the item's), as a host script
// may. Op bit 3 runs a tick of the client's objects, bit 4 a blend and a
// frame.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/connection/gameConnection.h"
#include "game/connection/gameConnectionEvents.h"
#include "game/objects/item.h"
#include "game/objects/physicalZone.h"
#include "game/player/player.h"
#include "netFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace
{
class FuzzPlayer : public Player
{
public:
   FuzzPlayer() { mNetFlags |= IsGhost; }
};
class FuzzItem : public Item
{
public:
   FuzzItem() { mNetFlags |= IsGhost; }
};
class FuzzZone : public PhysicalZone
{
public:
   FuzzZone() { mNetFlags |= IsGhost; }
};

// The ghosts' datablocks; an input may delete or replace them (see keptDataBlock).
SimObjectPtr<PlayerData> gFuzzPlayerData;
SimObjectPtr<ItemData> gFuzzItemData;

template <class Data> Data* preloaded(SimObjectPtr<Data>& kept)
{
   const bool fresh = !kept;
   Data* data = keptDataBlock(kept);
   char error[256] = {};
   if (fresh && data)
      data->preload(true, error);
   return data;
}

template <class T>
T* makeGhost(GameBaseData* data)
{
   auto* object = new T;
   if constexpr (std::is_base_of_v<GameBase, T>)
      object->setDataBlock(data);
   if (!object->registerObject())
   {
      delete object;
      return nullptr;
   }
   return object;
}

void readDataBlock(SimDataBlock* block, BitStream& stream)
{
   block->unpackData(&stream);
   if (stream.hasError())
      return;
   char error[256] = {};
   block->preload(false, error);
}

// A host's datablock event, run by the client's connection.
void runDataBlockEvent(GameConnection* connection, const uint8_t* bytes, size_t length)
{
   if (length < 2)
      return;
   U32 id = SimDataBlock::FirstId + 60000 + (bytes[0] >> 2);
   if ((bytes[0] & 3) == 0 && gFuzzPlayerData)
      id = gFuzzPlayerData->getId();
   else if ((bytes[0] & 3) == 1 && gFuzzItemData)
      id = gFuzzItemData->getId();
   const U32 classes = AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeDataBlock);
   U8 buffer[512] = {};
   BitStream stream(buffer, sizeof(buffer));
   stream.writeFlag(true);
   stream.writeInt(S32(id - SimDataBlock::FirstId), SimDataBlockEvent::IdBits);
   connection->writeNetClassIndex(&stream, NetClassTypeDataBlock, classes ? bytes[1] % classes : 0);
   stream.writeInt(0, SimDataBlockEvent::IndexBits);
   stream.writeInt(1, SimDataBlockEvent::TotalBits);
   stream.writeBits(S32(length - 2) * 8, bytes + 2);
   stream.setCurPos(0);
   SimDataBlockEvent event;
   event.unpack(connection, &stream);
   if (!NetConnection::getPacketError()[0] && !stream.hasError())
      event.onReceived(connection);
}

// A datablock event; op bit 6 then deletes a ghost's datablock.
void hostDataBlockRecord(GameConnection* connection, U8 op, const uint8_t* bytes, size_t length)
{
   runDataBlockEvent(connection, bytes, length);
   if (!(op & 64))
      return;
   SimDataBlock* doomed = op & 1 ? static_cast<SimDataBlock*>(gFuzzItemData)
                                 : static_cast<SimDataBlock*>(gFuzzPlayerData);
   if (doomed)
      doomed->deleteObject();
}

void tick(Player* player, Item* item)
{
   if (player)
      player->simulateTick(nullptr);
   if (item)
      item->simulateTick(nullptr);
}

void frame(Player* player, Item* item)
{
   if (player)
   {
      player->blendTick(0.5f);
      player->advanceFrame(0.016f);
   }
   if (item)
   {
      item->blendTick(0.5f);
      item->advanceFrame(0.016f);
   }
}
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   startQuietSimulation();
   preloaded(gFuzzPlayerData);
   preloaded(gFuzzItemData);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   // Datablocks the events make belong to the connection and go with it.
   SimObjectPtr<GameConnection> connection = registerOrDelete(new GameConnection);
   if (!connection)
      return 0;
   SimObjectPtr<Player> player = makeGhost<FuzzPlayer>(preloaded(gFuzzPlayerData));
   SimObjectPtr<Item> item = makeGhost<FuzzItem>(preloaded(gFuzzItemData));
   SimObjectPtr<PhysicalZone> zone = makeGhost<FuzzZone>(nullptr);

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    U8 buffer[256] = {};
                    for (size_t i = 0; i < length; ++i)
                       buffer[i] = bytes[i];
                    BitStream stream(buffer, S32(length));
                    if (op & 32)
                       hostDataBlockRecord(connection, op, bytes, length);
                    else
                       switch (op & 7)
                       {
                       case 0:
                       {
                          PlayerData block;
                          readDataBlock(&block, stream);
                          break;
                       }
                       case 1:
                          if (player)
                             player->unpackUpdate(connection, &stream);
                          break;
                       case 2:
                          if (player)
                             player->readControlData(connection, &stream);
                          break;
                       case 3:
                          if (item)
                             item->unpackUpdate(connection, &stream);
                          break;
                       case 4:
                       {
                          ItemData block;
                          readDataBlock(&block, stream);
                          break;
                       }
                       case 5:
                          if (zone)
                             zone->unpackUpdate(connection, &stream);
                          break;
                       case 6:
                          if (player)
                             player->deleteObject();
                          player = makeGhost<FuzzPlayer>(preloaded(gFuzzPlayerData));
                          break;
                       default:
                          if (item)
                             item->deleteObject();
                          item = makeGhost<FuzzItem>(preloaded(gFuzzItemData));
                          break;
                       }
                    NetConnection::clearPacketError();
                    if (op & 8)
                       tick(player, item);
                    if (op & 16)
                       frame(player, item);
                 });

   for (SimObject* object : {static_cast<SimObject*>(player), static_cast<SimObject*>(item),
                             static_cast<SimObject*>(zone), static_cast<SimObject*>(connection)})
      if (object)
         object->deleteObject();
   NetConnection::clearPacketError();
   return 0;
}

// Fuzz target: what a host sends a client about players, items and physical
// zones: PlayerData and ItemData network forms (then the client's preload),
// a player's ghost update and control data, an item's ghost update and a
// zone's update, each read by a client-side object of a client connection.
// Between records the client's objects tick, blend and advance a frame, so
// that whatever state an update left is used. Nothing may crash, hang, leak
// or read outside its buffers; a bad record sets the packet error, which is
// cleared for the next.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bits 0-2 pick what the bytes are: 0 a PlayerData, 1 a player update, 2
// player control data, 3 an item update, 4 an ItemData, 5 a zone update, 6
// a new player ghost (the old one is deleted), 7 a new item ghost. Op bit 3
// runs a tick of the client's objects, bit 4 a blend and a frame.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/objects/item.h"
#include "game/objects/physicalZone.h"
#include "game/player/player.h"
#include "sim/net/netConnection.h"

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

PlayerData* gFuzzPlayerData = nullptr;
ItemData* gFuzzItemData = nullptr;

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
   gFuzzPlayerData = new PlayerData;
   gFuzzPlayerData->assignId();
   gFuzzPlayerData->registerObject();
   char error[256] = {};
   gFuzzPlayerData->preload(true, error);
   gFuzzItemData = new ItemData;
   gFuzzItemData->assignId();
   gFuzzItemData->registerObject();
   gFuzzItemData->preload(true, error);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<Player> player = makeGhost<FuzzPlayer>(gFuzzPlayerData);
   SimObjectPtr<Item> item = makeGhost<FuzzItem>(gFuzzItemData);
   SimObjectPtr<PhysicalZone> zone = makeGhost<FuzzZone>(nullptr);

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    U8 buffer[256] = {};
                    for (size_t i = 0; i < length; ++i)
                       buffer[i] = bytes[i];
                    BitStream stream(buffer, S32(length));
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
                          player->unpackUpdate(&connection, &stream);
                       break;
                    case 2:
                       if (player)
                          player->readControlData(&connection, &stream);
                       break;
                    case 3:
                       if (item)
                          item->unpackUpdate(&connection, &stream);
                       break;
                    case 4:
                    {
                       ItemData block;
                       readDataBlock(&block, stream);
                       break;
                    }
                    case 5:
                       if (zone)
                          zone->unpackUpdate(&connection, &stream);
                       break;
                    case 6:
                       if (player)
                          player->deleteObject();
                       player = makeGhost<FuzzPlayer>(gFuzzPlayerData);
                       break;
                    default:
                       if (item)
                          item->deleteObject();
                       item = makeGhost<FuzzItem>(gFuzzItemData);
                       break;
                    }
                    NetConnection::clearPacketError();
                    if (op & 8)
                       tick(player, item);
                    if (op & 16)
                       frame(player, item);
                 });

   for (SimObject* object : {static_cast<SimObject*>(player), static_cast<SimObject*>(item),
                             static_cast<SimObject*>(zone)})
      if (object)
         object->deleteObject();
   return 0;
}

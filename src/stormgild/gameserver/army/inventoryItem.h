// InventoryItem: one item instance the player owns, as the game server sends
// it inside the army headquarters data and the match's army records: which
// item type, how many, where it lies, and its wear. Shown items are built
// from it and the item type it names (legacyItem.h).
//
// Record (integers big-endian, string = u16 n + n bytes):
//   u32 instance id   u32 type id   u32 quantity   string location tag
//   u32 position      u32 durability   u32 duration   u32 charm type id
//   u32 flags (Flags)
// The location tag says which holder and slot the item is in ("Unit" + unit
// id + "Weapon", "ThaumarchHead", ...); the position orders the items of one
// kind of slot (a unit's three equipment slots, the hero's two rings).
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

struct InventoryItem
{
   static constexpr U32 MinRecordBytes = 34;

   enum Flags : U32
   {
      Soulbound = 1,
      HasDuration = 2,   // the duration field holds the current duration
      HasDurability = 4, // the durability field holds the current durability
   };

   // Reads one record into a new InventoryItem; a record cut short throws
   // ProtocolException.
   static std::shared_ptr<InventoryItem> read(NetworkStream& stream);

   bool hasFlag(U32 flag) const { return (flags & flag) != 0; }

   U32 instanceId = 0;
   S32 typeId = 0;
   S32 quantity = 0;
   std::string locationTag;
   U32 position = 0;
   S32 durability = 0;
   S32 duration = 0;
   U32 charmTypeId = 0; // 0 and 1: no charm applied
   U32 flags = 0;
};
} // namespace Thaumarchs::GameServer

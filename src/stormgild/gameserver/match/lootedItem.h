// LootedItem: one item looted in a battle, delivered with the combat
// resolution data and shown by the results screen.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes, flag = 1 byte, true only for 1):
//   u32 item id   string name   string icon   string description
//   string fifth text   u16 count (unsigned: 65535 at most)   flag loot flag
//   f32 value   flag soulbound
//
// read touches nothing beyond the object; the rest is main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class LootedItem : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(LootedItem);

   // Reads one record; a record cut short throws ProtocolException.
   void read(NetworkStream& stream);

   U32 mItemId = 0;
   std::string mName;
   std::string mDescription;
   std::string mIcon;
   std::string mFifthText;
   S32 mCount = 0;
   bool mLootFlag = false;
   F32 mValue = 0.0f;
   bool mSoulbound = false;
};
} // namespace Thaumarchs::GameServer

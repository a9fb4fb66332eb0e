// Every step the world and the network take a game object through: three
// ticks, each with a blend and a frame, its whole update packed and, on a
// ghost, read back. For tests of an object that must carry on in whatever
// state it was left (a packet error it raises is cleared).
#pragma once

#include "core/bitStream.h"
#include "game/gameBase.h"
#include "sim/net/netConnection.h"

inline void runGameObjectSteps(GameBase* object)
{
   NetConnection connection;
   for (int i = 0; i < 3; ++i)
   {
      object->simulateTick(nullptr);
      object->blendTick(0.5f);
      object->advanceFrame(0.032f);
   }
   U8 bytes[1024] = {};
   BitStream out(bytes, sizeof(bytes));
   object->packUpdate(&connection, 0xFFFFFFFF, &out);
   if (object->isGhost())
   {
      BitStream in(bytes, sizeof(bytes));
      object->unpackUpdate(&connection, &in);
   }
   NetConnection::clearPacketError();
}

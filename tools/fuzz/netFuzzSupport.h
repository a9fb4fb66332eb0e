// Shared by the net fuzz targets: the process set-up they run in, and the
// hand-over of fuzz bytes to one end of a connection as a whole datagram
// (header first) or as a data packet's body.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "shapes/tsShape.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"

#include <cstddef>
#include <cstdint>

inline void feed(NetConnection* end, const uint8_t* data, size_t length, bool whole)
{
   U8 buffer[MaxPacketDataSize] = {};
   size_t size = length < MaxPacketDataSize ? length : MaxPacketDataSize;
   for (size_t i = 0; i < size; ++i)
      buffer[i] = data[i];
   BitStream stream(buffer, S32(size));
   if (whole)
      end->receivePacket(&stream);
   else
      end->onPacketData(&stream);
}

// The string table, a quiet console, the simulation and the net strings.
inline void initNetFuzzing()
{
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   NetStringTable::create();
}

// For the targets whose ghosts read shape updates: net fuzzing, a resource
// manager that loads ".dts" files of the project's "tests" folder (the
// targets run from the project's root), and the connection the ghosts read
// through, made once for the process.
inline NetConnection* initShapeGhostFuzzing()
{
   initNetFuzzing();
   ResManager::create();
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* paths[] = {"tests"};
   ResourceManager->setModPaths(1, paths);
   auto* connection = new NetConnection;
   connection->allocateReceivingTable();
   return connection;
}

// A datablock a target keeps between inputs. An input's datablock event may
// delete it (a datablock of another class with its id takes its place), so it
// is held by a safe pointer and made again when gone.
template <class Data> Data* keptDataBlock(SimObjectPtr<Data>& kept)
{
   if (!kept)
   {
      auto* data = new Data;
      data->assignId();
      if (data->registerObject())
         kept = data;
      else
         delete data;
   }
   return kept;
}

// Fuzz target: a game connection's inputs on an established local pair
// whose host ghosts, controls a camera and has datablocks to send. The
// input is a list of records: one op byte, one length byte L, L bytes.
//   op & 8:  the bytes are a connect request read by a new host connection
//   op & 16: the bytes are an event read and run by the client: a
//            datablock, a 2D sound, a 3D sound or the mission checksum
//            (op >> 5 & 3)
//   else:    the bytes go to one end (op & 1: the host), as a whole
//            datagram (op & 2) or as a data packet's body, where both
//            packet parts of the game connection are read
//   op & 4:  both ends then send a packet each
//   op & 128: the host starts a datablock transfer
// Nothing may crash, hang, leak or read outside its buffers.
#include "console/sim.h"
#include "core/bitStream.h"
#include "game/camera/camera.h"
#include "game/connection/gameConnection.h"
#include "game/connection/gameConnectionEvents.h"
#include "netFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
// The camera's datablock; see keptDataBlock.
SimObjectPtr<CameraData> gCameraData;

CameraData* cameraData()
{
   return keptDataBlock(gCameraData);
}

void exchange(const SimObjectPtr<GameConnection> ends[2])
{
   NetObject::collapseDirtyList();
   for (U32 i = 0; i < 2; ++i)
      if (ends[i])
         ends[i]->checkPacketSend(true);
}

void readConnectRequest(const uint8_t* bytes, size_t length)
{
   U8 buffer[MaxPacketDataSize] = {};
   const size_t size = length < sizeof(buffer) ? length : sizeof(buffer);
   for (size_t i = 0; i < size; ++i)
      buffer[i] = bytes[i];
   auto* connection = new GameConnection;
   connection->registerObject();
   SimObjectPtr<GameConnection> alive(connection);
   BitStream stream(buffer, S32(size));
   const char* reason = nullptr;
   connection->readConnectRequest(&stream, &reason);
   if (alive)
      alive->deleteObject();
}

void runEvent(U32 kind, GameConnection* client, const uint8_t* bytes, size_t length)
{
   U8 buffer[MaxPacketDataSize] = {};
   const size_t size = length < sizeof(buffer) ? length : sizeof(buffer);
   for (size_t i = 0; i < size; ++i)
      buffer[i] = bytes[i];
   std::unique_ptr<NetEvent> event;
   if (kind == 0)
      event = std::make_unique<SimDataBlockEvent>();
   else if (kind == 1)
      event = std::make_unique<Sim2DAudioEvent>();
   else if (kind == 2)
      event = std::make_unique<Sim3DAudioEvent>();
   else
      event = std::make_unique<SetMissionCRCEvent>();
   BitStream stream(buffer, S32(size));
   NetConnection::clearPacketError();
   event->unpack(client, &stream);
   if (!NetConnection::getPacketError()[0] && !stream.hasError())
      event->onReceived(client);
   NetConnection::clearPacketError();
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
   initNetFuzzing();
   registerMoveVariables();
   cameraData();
   for (U32 i = 0; i < 3; ++i)
   {
      auto* data = new GameBaseData;
      data->assignId();
      data->registerObject();
   }
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   auto* client = new GameConnection;
   client->registerObject();
   if (*client->connectLocal())
      return 0;
   auto* host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   SimObjectPtr<GameConnection> ends[2] = {client, host};
   SimObjectPtr<Camera> camera(new Camera);
   camera->setDataBlock(cameraData());
   camera->registerObject();
   Sim::getRootGroup()->addObject(camera);
   if (host)
   {
      host->setControlObject(camera);
      host->activateGhosting();
   }
   for (U32 i = 0; i < 4; ++i)
      exchange(ends);

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    if ((op & 128) && ends[1])
                       ends[1]->transmitDataBlocks(op);
                    if (op & 8)
                       readConnectRequest(bytes, length);
                    else if (op & 16)
                    {
                       if (ends[0])
                          runEvent((op >> 5) & 3, ends[0], bytes, length);
                    }
                    else if (GameConnection* end = ends[op & 1])
                       feed(end, bytes, length, (op & 2) != 0);
                    if (op & 4)
                       exchange(ends);
                 });
   for (SimObjectPtr<GameConnection>& end : ends)
      if (end)
         end->deleteObject();
   if (camera)
      camera->deleteObject();
   return 0;
}

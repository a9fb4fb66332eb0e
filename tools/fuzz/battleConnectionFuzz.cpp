// Fuzz target: what a peer or a host sends a battle connection and its
// cameras, on a local battle connection pair of a match with players 1 (the
// host) and 2, whose host ghosts two strategy cameras and controls one for
// the client. The input is a list of records: one op byte, one length byte
// L, L bytes; op % 6 picks what reads the bytes:
//   0  a connect request read by a new host connection of a peer at
//      127.0.0.2 (op & 8: from 127.0.0.1, op & 16: relayed)
//   1  a team event run on the client's end (op & 8: on the host's)
//   2  a strategy camera update run on the host (op & 8: on the client)
//   3  an advanced camera's control data
//   4  a datablock's network form: strategy, orbit or advanced camera, or
//      camera shake (op >> 3 & 3), then used by a camera tick or a shake
//   5  op & 16: a client's tree replicator (op & 32: a static building)
//      reads the bytes as a host's update; else a data packet's body for
//      one end (op & 8: the host)
// After each record (op & 64) both ends send a packet and the cameras tick.
// Nothing may crash, hang, leak or read outside its buffers.
#include "console/sim.h"
#include "core/bitStream.h"
#include "game/connection/moveRecord.h"
#include "netFuzzSupport.h"
#include "stormgild/ambience/worldProps.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/cameraShake.h"
#include "stormgild/battleview/dummyObject.h"
#include "stormgild/battleview/rtsCamera.h"
#include "stormgild/battleview/thaumCamera.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;
using Thaumarchs::GameServer::SocketAddress;

namespace
{
// The cameras' datablocks; see keptDataBlock.
SimObjectPtr<RTSCameraData> gCameraData;
SimObjectPtr<AdvancedCameraData> gAdvancedData;

struct Buffer
{
   Buffer(const uint8_t* bytes, size_t length)
   {
      size = length < sizeof(data) ? length : sizeof(data);
      std::memcpy(data, bytes, size);
   }
   U8 data[MaxPacketDataSize] = {};
   size_t size = 0;
};

void readConnectRequest(U8 op, const uint8_t* bytes, size_t length)
{
   Buffer buffer(bytes, length);
   auto* connection = new ThaumarchsConnection;
   if (!connection->registerObject())
   {
      delete connection;
      return;
   }
   SimObjectPtr<ThaumarchsConnection> alive(connection);
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, U8((op & 8) ? 1 : 2)};
   std::memcpy(address.netNum, ip, 4);
   Con::setVariable("$Pref::MatchServer::IP", (op & 16) ? "127.0.0.9" : "");
   if (op & 16)
      address.netNum[3] = 9;
   connection->setTypeFlag(NetConnection::NetworkConnection);
   connection->setNetAddress(address);
   BitStream stream(buffer.data, S32(buffer.size));
   const char* reason = nullptr;
   if (connection->readConnectRequest(&stream, &reason) && alive)
      alive->onConnectionEstablished(false);
   if (alive)
   {
      alive->enterCombatResolution();
      alive->deleteObject();
   }
}

template <class Event> void runEvent(NetConnection* end, const uint8_t* bytes, size_t length)
{
   if (!end)
      return;
   Buffer buffer(bytes, length);
   BitStream stream(buffer.data, S32(buffer.size));
   Event event;
   NetConnection::clearPacketError();
   event.unpack(end, &stream);
   if (!NetConnection::getPacketError()[0] && !stream.hasError())
      event.onReceived(end);
   NetConnection::clearPacketError();
}

void readControlData(const uint8_t* bytes, size_t length)
{
   Buffer buffer(bytes, length);
   auto* camera = new AdvancedCamera(true);
   camera->setDataBlock(keptDataBlock(gAdvancedData));
   if (!camera->registerObject())
   {
      delete camera;
      return;
   }
   BitStream stream(buffer.data, S32(buffer.size));
   camera->readControlData(nullptr, &stream);
   camera->advanceFrame(0.032f);
   camera->deleteObject();
}

void readPropUpdate(bool building, const uint8_t* bytes, size_t length)
{
   Buffer buffer(bytes, length);
   BitStream stream(buffer.data, S32(buffer.size));
   NetConnection::clearPacketError();
   if (building)
   {
      StaticBuilding ghost;
      ghost.unpackUpdate(nullptr, &stream);
      NetConnection::clearPacketError();
      return;
   }
   auto* replicator = new fxTreeReplicator;
   replicator->setTransform(MatrixF());
   if (!replicator->registerObject())
   {
      delete replicator;
      return;
   }
   replicator->startClientReplication();
   replicator->unpackUpdate(nullptr, &stream);
   replicator->deleteObject();
   NetConnection::clearPacketError();
}

void readDataBlock(U32 kind, const uint8_t* bytes, size_t length)
{
   Buffer buffer(bytes, length);
   BitStream stream(buffer.data, S32(buffer.size));
   if (kind == 3)
   {
      CameraShakeData shake;
      shake.unpackData(&stream);
      shakeCameraAt(Point3F(0.0f, 0.0f, 0.0f), shake);
      return;
   }
   if (kind == 2)
   {
      AdvancedCameraData data;
      data.unpackData(&stream);
      return;
   }
   SimDataBlock* data =
       kind == 0 ? static_cast<SimDataBlock*>(new RTSCameraData) : new ThaumCameraData;
   data->unpackData(&stream);
   data->assignId();
   if (!data->registerObject())
   {
      delete data;
      return;
   }
   RTSCamera* camera = kind == 0 ? new RTSCamera : new ThaumCamera;
   camera->setDataBlock(static_cast<GameBaseData*>(data));
   if (camera->registerObject())
   {
      MoveRecord move;
      move.x = 1.0f;
      for (U32 i = 0; i < 3; ++i)
         camera->simulateTick(&move);
      camera->blendTick(0.5f);
      camera->deleteObject();
   }
   else
      delete camera;
   data->deleteObject();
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
   keptDataBlock(gCameraData);
   keptDataBlock(gAdvancedData);
   auto* match = new Match;
   match->registerObject();
   match->mLocalPlayerId = 1;
   match->addPlayer(1).mAddress = SocketAddress{{127, 0, 0, 1}, 28000};
   match->addPlayer(2).mAddress = SocketAddress{{127, 0, 0, 2}, 28000};
   match->setHostPlayer(1);
   ServerCoupling::getInstance()->setMatch(match);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   auto* client = new ThaumarchsConnection;
   if (!client->registerObject())
   {
      delete client;
      return 0;
   }
   if (*client->connectLocal())
      return 0;
   auto* host = dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
   SimObjectPtr<ThaumarchsConnection> ends[2] = {client, host};
   SimObjectPtr<RTSCamera> cameras[2];
   for (SimObjectPtr<RTSCamera>& camera : cameras)
   {
      camera = new RTSCamera;
      camera->setDataBlock(keptDataBlock(gCameraData));
      camera->registerObject();
   }
   cameras[1]->setScopeAlways();
   if (host)
   {
      host->setControlObject(cameras[0]);
      host->activateGhosting();
   }
   auto exchange = [&]
   {
      NetObject::collapseDirtyList();
      for (SimObjectPtr<ThaumarchsConnection>& end : ends)
         if (end)
            end->checkPacketSend(true);
   };
   for (U32 i = 0; i < 4; ++i)
      exchange();

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    switch (op % 6)
                    {
                    case 0:
                       readConnectRequest(op, bytes, length);
                       break;
                    case 1:
                       runEvent<SetTeamEvent>(ends[(op & 8) ? 1 : 0], bytes, length);
                       break;
                    case 2:
                       runEvent<RTSCameraUpdate>(ends[(op & 8) ? 0 : 1], bytes, length);
                       break;
                    case 3:
                       readControlData(bytes, length);
                       break;
                    case 4:
                       readDataBlock((op >> 3) & 3, bytes, length);
                       break;
                    default:
                       if (op & 16)
                          readPropUpdate((op & 32) != 0, bytes, length);
                       else if (ThaumarchsConnection* end = ends[(op & 8) ? 1 : 0])
                          feed(end, bytes, length, false);
                    }
                    if (op & 64)
                    {
                       exchange();
                       for (SimObjectPtr<RTSCamera>& camera : cameras)
                          if (camera)
                             camera->simulateTick(nullptr);
                    }
                 });
   if (ends[1])
      ends[1]->setControlObject(nullptr);
   for (SimObjectPtr<ThaumarchsConnection>& end : ends)
      if (end)
      {
         end->enterCombatResolution();
         end->deleteObject();
      }
   for (SimObjectPtr<RTSCamera>& camera : cameras)
      if (camera)
         camera->deleteObject();
   return 0;
}

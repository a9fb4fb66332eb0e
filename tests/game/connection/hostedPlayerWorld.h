// A host and its client in one process over a local game connection, on
// the player tests' world: the host's player is the client's control
// object, and the tests drive the client's moves through the move
// variables. The frame is the main loop's: 32 ms of simulated time, the
// server's and the client's ticks, then the packets each side owes (the
// client's at its own rate, as a real client sends them, so that a
// recording sees its send steps).
#pragma once

#include "../player/playerTestSupport.h"

#include "game/connection/gameConnection.h"
#include "game/connection/moveRecord.h"
#include "game/gameProcess.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"

#include <string>

class HostedPlayerWorld : public PlayerWorld
{
protected:
   static constexpr U32 FrameMs = 32;

   static void SetUpTestSuite()
   {
      PlayerWorld::SetUpTestSuite();
      registerMoveVariables();
      eval("datablock PlayerData(WalkerData) { boundingBox = \"0.5 0.5 2\"; };");
   }

   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      PlayerWorld::TearDown();
   }

   // One frame; a test class may order its parts differently.
   virtual void frame() { frameOf(FrameMs); }

   // One frame of ms milliseconds.
   void frameOf(U32 ms)
   {
      Platform::advanceTime(ms);
      Sim::advanceTime(ms);
      serverProcess(ms);
      clientProcess(ms);
      NetObject::collapseDirtyList();
      if (host)
         host->checkPacketSend(true);
      if (client)
         client->checkPacketSend(false);
   }

   // A floor under the whole walk, on both sides.
   void floor()
   {
      const Box3F box(-300, -300, -2, 300, 300, 0);
      keep(TestBlock::make(box, true));
      keep(TestBlock::make(box, true, 0.0f, true));
   }

   // Connects a client whose host player (of playerData) stands at
   // position, with latencyMs of simulated latency each way.
   void connect(const Point3F& position, U32 latencyMs = 100)
   {
      served = makePlayer(playerData, position);
      Sim::getRootGroup()->addObject(served);
      connectControlling(served, latencyMs);
   }

   // Connects a client to control the host's object.
   void connectControlling(ShapeBase* object, U32 latencyMs)
   {
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      host->setSimulatedNetParams(0.0f, latencyMs);
      client->setSimulatedNetParams(0.0f, latencyMs);
      host->setControlObject(object);
      host->activateGhosting();
      for (int i = 0; i < 60 && !client->getControlObject(); ++i)
         frame();
      ASSERT_TRUE(client->getControlObject());
   }

   Player* clientPlayer() { return client ? dynamic_cast<Player*>(client->getControlObject()) : nullptr; }

   const char* playerData = "WalkerData";

   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
   Player* served = nullptr;
};

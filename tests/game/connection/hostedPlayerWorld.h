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

   // Nothing moves or turns the client's player but what a test sets.
   static void zeroMoveVariables()
   {
      for (const char* name : {"mvForwardAction", "mvBackwardAction", "mvUpAction", "mvDownAction",
                               "mvLeftAction", "mvRightAction", "mvFreeLook", "mvPitch", "mvYaw", "mvRoll"})
         Con::setVariable(name, "0");
      for (U32 i = 0; i < MoveRecord::TriggerCount; ++i)
         Con::setVariable(("mvTriggerCount" + std::to_string(i)).c_str(), "0");
   }

   void frame()
   {
      Platform::advanceTime(FrameMs);
      Sim::advanceTime(FrameMs);
      serverProcess(FrameMs);
      clientProcess(FrameMs);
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

   // Connects a client whose host player stands at position.
   void connect(const Point3F& position, U32 latencyMs)
   {
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      host->setSimulatedNetParams(0.0f, latencyMs);
      client->setSimulatedNetParams(0.0f, latencyMs);
      served = makePlayer("WalkerData", position);
      Sim::getRootGroup()->addObject(served);
      host->setControlObject(served);
      host->activateGhosting();
      for (int i = 0; i < 60 && !clientPlayer(); ++i)
         frame();
      ASSERT_TRUE(clientPlayer());
   }

   GameBase* clientPlayer() { return client ? client->getControlObject() : nullptr; }

   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
   Player* served = nullptr;
};

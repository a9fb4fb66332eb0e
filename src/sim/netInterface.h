// NetInterface: the engine's side of the UDP connection protocol. It receives
// the packet events of the main loop, sends on its connections after ticks and
// services time-outs once per time event. `GNet` is the process's interface.
#pragma once

#include "platform/event.h"

class NetInterface
{
public:
   virtual ~NetInterface() = default;

   virtual void processPacketReceiveEvent(const PacketReceiveEvent& event);
   // Sends on the connections to clients (after server ticks).
   virtual void processServer() {}
   // Sends on the connection to the server (after client ticks).
   virtual void processClient() {}
   // Time-outs and pending connection work.
   virtual void processConnections() {}
};

// The process's net interface; the game may install its own subclass.
extern NetInterface* GNet;

// One frame of a host and its own client over a local connection in one
// process: the frame's 32 ms of simulated time, the server's and the
// client's processing of it, then the packets both sides owe each other.
// The tests of ghosting, events and moves share it, so they all see the
// same order of a frame.
#pragma once

#include "game/gameProcess.h"
#include "sim/net/netConnection.h"
#include "sim/net/netObject.h"
#include "console/sim.h"

// The packets of a frame without its time: dirty objects collapse and each
// side that exists sends what it owes.
inline void sendLocalPackets(NetConnection* host, NetConnection* client)
{
   NetObject::collapseDirtyList();
   if (host)
      host->checkPacketSend(true);
   if (client)
      client->checkPacketSend(true);
}

// A whole frame: 32 ms of time for the simulation and both processes, then
// the packets.
inline void stepLocalFrame(NetConnection* host, NetConnection* client)
{
   constexpr U32 FrameMs = 32;
   Sim::advanceTime(FrameMs);
   serverProcess(FrameMs);
   clientProcess(FrameMs);
   sendLocalPackets(host, client);
}

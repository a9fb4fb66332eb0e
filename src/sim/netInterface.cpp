/*
 * Points GNet at a default interface that ignores each received packet.
 */
#include "sim/netInterface.h"

namespace
{
NetInterface gDefaultInterface;
}

NetInterface* GNet = &gDefaultInterface;

void NetInterface::processPacketReceiveEvent(const PacketReceiveEvent&) {}

// Net: the socket layer. Datagrams are drained once per main-loop pass and
// posted as packet events; TCP notifications are posted as connected events.
#pragma once

#include "platform/types.h"

namespace Net
{
// Starts the socket layer; false when the network cannot be used.
bool init();
void shutdown();
// Drains every pending datagram into packet events (main loop).
void process();
} // namespace Net

// Ghosting is not built yet: a connection has no ghost tables, so it takes
// no ghosting message and its recorded state holds no ghosts.
#include "core/bitStream.h"
#include "sim/netConnection.h"

bool NetConnection::handleGhostMessage(U32, U32, U32)
{
   return false;
}

void NetConnection::onFileDownloadsDone() {}

void NetConnection::ghostWriteStartBlock(ResizeBitStream*) {}

void NetConnection::ghostReadStartBlock(BitStream*) {}

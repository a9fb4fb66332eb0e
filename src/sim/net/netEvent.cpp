/*
 * Deletes an event on its last release and records it through pack by default.
 */
#include "sim/net/netEvent.h"

#include "platform/platformAssert.h"

void NetEvent::decRef()
{
   // A new event counts 0, so incRef must come first.
   AssertFatal(mRefCount > 0, "NetEvent::decRef - released more often than referenced");
   if (--mRefCount == 0)
      delete this;
}

void NetEvent::writeEvent(NetConnection* connection, BitStream* stream)
{
   pack(connection, stream);
}

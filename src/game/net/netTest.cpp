/*
 * Sends short texts between the two ends of a connection in two ways: as a queued event that is
 * printed on arrival, and as the state of a ghosted object that is rewritten when it changes. In
 * both, the write and the read of the string must mirror each other, since they share one bit
 * stream.
 */
#include "game/net/netTest.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"

#include <cstdio>

IMPLEMENT_CO_NETEVENT_V1(SimpleMessageEvent);
IMPLEMENT_CO_NETOBJECT_V1(SimpleNetObject);

// --- SimpleMessageEvent ----------------------------------------------------------------------

SimpleMessageEvent::SimpleMessageEvent(const char* message) : mMessage(message ? message : "") {}

void SimpleMessageEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeString(mMessage.c_str());
}

void SimpleMessageEvent::unpack(NetConnection*, BitStream* stream)
{
   // One byte more than the longest string, for the terminator.
   char buffer[BitStream::MaxStringLength + 1];
   stream->readString(buffer);
   mMessage = buffer;
}

void SimpleMessageEvent::onReceived(NetConnection*)
{
   Con::printf("RMSG %d  %s", S32(mSourceId), mMessage.c_str());
}

ConsoleFunction(msg, void, 3, 3, "(connection, text)")
{
   NetConnection* connection = nullptr;
   // The event is created once the connection is found; an unknown name or id does nothing.
   if (Sim::findObject(argv[1], connection))
      connection->queueEvent(new SimpleMessageEvent(argv[2]));
}

// --- SimpleNetObject ---------------------------------------------------------------------------

SimpleNetObject::SimpleNetObject()
{
   mNetFlags |= Ghostable | ScopeAlways;
   std::snprintf(mMessage, sizeof(mMessage), "%s", "Hello World!");
}

void SimpleNetObject::setMessage(const char* message)
{
   markDirty(MessageMask);
   std::snprintf(mMessage, sizeof(mMessage), "%s", message ? message : "");
}

U32 SimpleNetObject::packUpdate(NetConnection*, U32, BitStream* stream)
{
   stream->writeString(mMessage);
   // No mask bits remain to be sent later.
   return 0;
}

void SimpleNetObject::unpackUpdate(NetConnection*, BitStream* stream)
{
   stream->readString(mMessage);
   Con::printf("Got message: %s", mMessage);
}

ConsoleMethod(SimpleNetObject, setMessage, void, 3, 3, "(text)")
{
   object->setMessage(argv[2]);
}

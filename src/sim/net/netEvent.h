// NetEvent: a message that one NetConnection sends to its peer inside data
// packets. An event class packs itself into the packet's bit stream and
// unpacks itself on the other side, where onReceived runs it. Each event is
// reference counted: the sender's queues and the notify records of packets
// in flight share one instance and the last release deletes it.
//
// Guarantee types:
//   0 GuaranteedOrdered  resent until delivered; executed in send order
//   1 Guaranteed         resent until delivered; executed on arrival
//   2 Unguaranteed       sent once; a lost one is reported undelivered
//
// Event classes register with IMPLEMENT_CO_NETEVENT_V1 (either direction),
// IMPLEMENT_CO_SERVEREVENT_V1 (accepted only on a connection to a server) or
// IMPLEMENT_CO_CLIENTEVENT_V1 (accepted only on a connection to a client);
// their class ids travel with BitStream::writeClassIndex. Main thread only.
#pragma once

#include "console/consoleObject.h"

class BitStream;
class NetConnection;

class NetEvent : public ConsoleObject
{
public:
   typedef ConsoleObject Parent;
   enum GuaranteeType : U32
   {
      GuaranteedOrdered = 0,
      Guaranteed = 1,
      Unguaranteed = 2,
   };

   ~NetEvent() override = default;

   void incRef() { ++mRefCount; }
   // Deletes the event when the count reaches 0.
   void decRef();
   S32 getRefCount() const { return mRefCount; }

   // Writes the event into a recording; by default the same as pack.
   virtual void writeEvent(NetConnection* connection, BitStream* stream);
   virtual void pack(NetConnection* connection, BitStream* stream) = 0;
   // Reads what pack wrote. A reader of packet data checks every count and
   // index it reads and calls NetConnection::setPacketError on a bad one.
   virtual void unpack(NetConnection* connection, BitStream* stream) = 0;
   virtual void onReceived(NetConnection* connection) = 0;
   virtual void onSent(NetConnection*) {}
   // Delivered is false only for a lost unguaranteed event.
   virtual void onDelivered(NetConnection*, bool /*delivered*/) {}

   U32 mGuaranteeType = GuaranteedOrdered;
   // The id of the connection that received the event (set before unpack).
   U32 mSourceId = 0;

private:
   S32 mRefCount = 0;
};

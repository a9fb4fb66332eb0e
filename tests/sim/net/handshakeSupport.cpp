/*
 * Carries datagrams between two net interfaces in one process under virtual time. What either
 * interface sends goes through one static sender into the current wire's queue, and pump() hands
 * it to the interface at the destination address, whose replies join the same queue. The sender
 * and the log are global, so a test uses one wire at a time.
 */
#include "handshakeSupport.h"

#include "platform/platformNet.h"

IMPLEMENT_CONOBJECT(TestConnection);
IMPLEMENT_CONOBJECT(GhostingConnection);

namespace
{
Wire* gWire = nullptr;
}

std::vector<std::string>& handshakeLog()
{
   static std::vector<std::string> log;
   return log;
}

Wire::Wire()
{
   gWire = this;
   NetInterface::setDatagramSender(&Wire::send);
   handshakeLog().clear();
}

// Deletes what the handshakes left: pending and established connections.
Wire::~Wire()
{
   for (NetInterface* side : {&client, &host})
      while (side->getPendingConnections().size())
         side->getPendingConnections()[0]->deleteObject();
   while (NetConnection* connection = NetConnection::getConnectionList())
      connection->deleteObject();
   // Comes after the deletions, so that a datagram sent while a connection goes away still finds
   // its wire.
   NetInterface::setDatagramSender(nullptr);
   gWire = nullptr;
}

void Wire::send(const NetAddress& to, const U8* data, U32 size)
{
   Datagram datagram;
   datagram.to = to;
   datagram.from = Net::compareAddresses(to, gWire->hostAddress) ? gWire->clientAddress
                                                                 : gWire->hostAddress;
   datagram.bytes.assign(data, data + size);
   gWire->sent.push_back(datagram);
   gWire->mQueue.push_back(datagram);
}

void Wire::deliver(const Datagram& datagram)
{
   PacketReceiveEvent event;
   event.sourceAddress = datagram.from;
   if (!datagram.bytes.empty())
      std::memcpy(event.data, datagram.bytes.data(), datagram.bytes.size());
   event.size = U16(20 + datagram.bytes.size());
   if (Net::compareAddresses(datagram.to, hostAddress))
      host.handlePacket(event);
   else if (Net::compareAddresses(datagram.to, clientAddress))
      client.handlePacket(event);
}

void Wire::pump()
{
   while (!mQueue.empty())
   {
      Datagram datagram = mQueue.front();
      // Taken off the queue before delivery, because handling it may queue replies.
      mQueue.pop_front();
      if (!drop || !drop(datagram))
         deliver(datagram);
   }
}

U32 Wire::run(U32 totalMs, U32 stepMs, const std::function<bool()>& done)
{
   // done() is asked before a step, so a condition that already holds gives 0.
   U32 elapsed = 0;
   while (elapsed < totalMs && !(done && done()))
   {
      Platform::advanceTime(stepMs);
      elapsed += stepMs;
      client.processConnections();
      host.processConnections();
      pump();
   }
   return elapsed;
}

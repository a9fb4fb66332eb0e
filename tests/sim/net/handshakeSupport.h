// Two net interfaces in one process, joined by a wire that carries their
// datagrams: the client at 127.0.0.1:5001, the host at 127.0.0.1:5002. The
// wire queues what is sent and delivers it on pump(), dropping what the test's
// filter picks; a datagram to any other address is kept but not delivered.
// Connection classes that record their handshake notifications.
#pragma once

#include "core/bitStream.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "sim/net/netInterface.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct Datagram
{
   NetAddress from;
   NetAddress to;
   std::vector<U8> bytes;
};

inline NetAddress loopbackAddress(U16 port)
{
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(address.netNum, ip, 4);
   address.port = port;
   return address;
}

class Wire
{
public:
   Wire();
   ~Wire();
   Wire(const Wire&) = delete;
   Wire& operator=(const Wire&) = delete;

   // Delivers queued datagrams (and what they cause) until none is left.
   void pump();
   // Hands one datagram to the interface of its destination.
   void deliver(const Datagram& datagram);
   // Advances virtual time in steps, running both time-out passes and the
   // wire after each; stops early when done() holds. The time it took.
   U32 run(U32 totalMs, U32 stepMs, const std::function<bool()>& done = nullptr);

   NetAddress clientAddress = loopbackAddress(5001);
   NetAddress hostAddress = loopbackAddress(5002);
   NetInterface client;
   NetInterface host;
   // Every datagram sent, in order; the filter drops a datagram when true.
   std::vector<Datagram> sent;
   std::function<bool(const Datagram&)> drop;

private:
   static void send(const NetAddress& to, const U8* data, U32 size);
   std::deque<Datagram> mQueue;
};

// The notifications of the test connection classes, "client ..." or "host ...".
std::vector<std::string>& handshakeLog();

class TestConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(TestConnection);
   bool acceptsRemoteCreation() const override { return true; }
   void onConnectionTimedOut() override { note("timed out"); }
   void onConnectRequestTimedOut() override { note("request timed out"); }
   void onConnectionDropped(const char* reason) override { note(std::string("dropped ") + reason); }
   void onConnectRequestRejected(const char* reason) override
   {
      note(std::string("rejected ") + reason);
   }
   void onConnectionEstablished(bool isInitiator) override
   {
      note(isInitiator ? "established initiator" : "established host");
   }
   void onConnectAcceptFailed(const char* reason) override
   {
      note(std::string("accept failed ") + reason);
   }

protected:
   void note(const std::string& text)
   {
      handshakeLog().push_back((isConnectionToServer() ? "client " : "host ") + text);
   }
};

// A connection that ghosts the way the game connection does: once
// established the initiator allocates the receiving table and the host the
// ghosting tables. It keeps the error texts it is told.
class GhostingConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(GhostingConnection);
   void onConnectionEstablished(bool isInitiator) override
   {
      Parent::onConnectionEstablished(isInitiator);
      if (isInitiator)
         allocateReceivingTable();
      else
         allocateGhostingTables();
   }
   void onConnectionError(const char* text) override { errors.push_back(text); }
   std::vector<std::string> errors;
};

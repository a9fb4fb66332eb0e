// Game connections in tests: a class whose connect request is the test's
// to choose, and hosts in forked processes over loopback UDP.
#pragma once

#include "game/connection/gameConnection.h"
#include "platform/gameInterface.h"
#include "sim/net/netInterface.h"

#include <cstring>
#include <string>
#include <vector>

inline NetAddress loopbackAddress(U16 port)
{
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(address.netNum, ip, 4);
   address.port = port;
   return address;
}

// The connect request this class writes: the core's part, then the fields
// below in the game connection's layout (argument count included, so that
// more than 16 can be offered).
class RequestConnection : public GameConnection
{
public:
   typedef GameConnection Parent;
   DECLARE_CONOBJECT(RequestConnection);
   void writeConnectRequest(BitStream* stream) override;

   struct Request
   {
      std::string game = "Thaumarchs";
      U32 version = 12;
      U32 lowest = 12;
      std::string password;
      std::vector<std::string> args;
   };
   static Request request;
};

// Datagrams of the process go to one net interface.
class PacketForwarder : public GameInterface
{
public:
   explicit PacketForwarder(NetInterface& netInterface) : mInterface(netInterface) {}
   void handlePacketReceiveEvent(const PacketReceiveEvent& event) override
   {
      mInterface.handlePacket(event);
   }

private:
   NetInterface& mInterface;
};

// A forked process that runs setUp (script text) and hosts on a port of its
// own until the parent ends it; ~ForkedHost kills and reaps it.
class ForkedHost
{
public:
   explicit ForkedHost(const std::string& setUp);
   ~ForkedHost();
   ForkedHost(const ForkedHost&) = delete;
   ForkedHost& operator=(const ForkedHost&) = delete;
   U16 port() const { return mPort; }

private:
   int mPid = -1;
   U16 mPort = 0;
};

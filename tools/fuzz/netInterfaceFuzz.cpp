// Fuzz target: arbitrary datagrams into the net interface's packet handler,
// on both ends of a handshake. Nothing may crash, hang, leak or touch memory
// outside its buffers; a datagram that does not fit is dropped.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// The op picks the receiving end (bit 0: host or client), the source (bits
// 1-2: the peer, another port, the game server, the peer again), whether the
// datagram's words 1 to 5 are overwritten with the client's real sequence and
// cookie (bit 3; the fuzzer cannot guess the random ones), whether virtual
// time moves on by up to 7.5 s with a time-out pass (bits 4-6) and whether
// the wire delivers the answers (bit 7). A client connection is connecting
// from the start, so answers can match it and establish a connection.
#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "netFuzzSupport.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "sim/net/netInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
class FuzzConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(FuzzConnection);
   bool acceptsRemoteCreation() const override { return true; }
};
IMPLEMENT_CONOBJECT(FuzzConnection);

NetAddress address(U16 port)
{
   NetAddress result;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(result.netNum, ip, 4);
   result.port = port;
   return result;
}

const NetAddress kClient = address(5001);
const NetAddress kHost = address(5002);
const NetAddress kGameServer = address(7000);

struct Datagram
{
   NetAddress from;
   NetAddress to;
   std::vector<U8> bytes;
};
std::deque<Datagram> gQueue;

void queueDatagram(const NetAddress& to, const U8* data, U32 size)
{
   bool toHost = Net::compareAddresses(to, kHost);
   if (gQueue.size() < 64)
      gQueue.push_back(Datagram{toHost ? kClient : kHost, to, std::vector<U8>(data, data + size)});
}

void gameServerPacket(const NetAddress&) {}

void deliver(NetInterface& client, NetInterface& host, const Datagram& datagram)
{
   PacketReceiveEvent event;
   event.sourceAddress = datagram.from;
   U32 size = U32(datagram.bytes.size()) < MaxPacketDataSize ? U32(datagram.bytes.size())
                                                               : MaxPacketDataSize;
   if (size)
      std::memcpy(event.data, datagram.bytes.data(), size);
   event.size = U16(20 + size);
   (Net::compareAddresses(datagram.to, kHost) ? host : client).handlePacket(event);
}

// Words 1..5 of a handshake datagram: the pending connection's sequence and cookie.
void patchHandshakeWords(NetInterface& client, std::vector<U8>& bytes)
{
   if (client.getPendingConnections().empty() || bytes.size() < 21)
      return;
   NetConnection* pending = client.getPendingConnections()[0];
   U32 words[5] = {pending->getHandshakeSequence()};
   std::memcpy(words + 1, pending->getConnectCookie(), 16);
   for (U32 i = 0; i < 5; ++i)
      for (U32 b = 0; b < 4; ++b)
         bytes[1 + 4 * i + b] = U8(words[i] >> (8 * b));
}

void applyOp(NetInterface& client, NetInterface& host, U8 op, std::vector<U8> bytes)
{
   static const NetAddress* const kSources[] = {&kClient, nullptr, &kGameServer, &kClient};
   bool toHost = (op & 1) == 0;
   const NetAddress* source = kSources[(op >> 1) & 3];
   NetAddress other = address(toHost ? 5003 : 5004);
   NetAddress from = source == &kGameServer ? kGameServer
                     : source                ? (toHost ? kClient : kHost)
                                             : other;
   if (op & 8)
      patchHandshakeWords(client, bytes);
   deliver(client, host, Datagram{from, toHost ? kHost : kClient, bytes});
   if (U32 steps = (op >> 4) & 7)
   {
      Platform::advanceTime(steps * 1100);
      client.processConnections();
      host.processConnections();
   }
   while ((op & 0x80) && !gQueue.empty())
   {
      Datagram datagram = gQueue.front();
      gQueue.pop_front();
      deliver(client, host, datagram);
   }
   gQueue.clear();
}

void cleanUp(NetInterface& client, NetInterface& host)
{
   for (NetInterface* side : {&client, &host})
      while (side->getPendingConnections().size())
         side->getPendingConnections()[0]->deleteObject();
   while (NetConnection* connection = NetConnection::getConnectionList())
      connection->deleteObject();
   gQueue.clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   initNetFuzzing();
   NetInterface::setDatagramSender(&queueDatagram);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetInterface client;
   NetInterface host;
   host.setGameServerHook(&gameServerPacket);
   auto* connection = new FuzzConnection;
   connection->registerObject();
   connection->setNetAddress(kHost);
   client.startConnection(connection); // its challenge request waits on the wire
   forEachRecord(data, size, [&client, &host](U8 op, const uint8_t* bytes, size_t length) {
      applyOp(client, host, op, std::vector<U8>(bytes, bytes + length));
   });
   cleanUp(client, host);
   return 0;
}

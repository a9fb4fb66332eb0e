// Text forms of network addresses and the blocking host look-up.
//
//   IP:   "[ip:]host[:port]"      host: dotted quad, "broadcast" or a name
//   IPX:  "ipx:broadcast[:port]"  or  "ipx:NNNNNNNN:NNNNNNNNNNNN[:port]" (hex)
//
// Prefixes and "broadcast" match in any case; the port defaults to 28000.
#include "platformPosix/posixNetInternal.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

namespace
{
// A decimal port 0..65535 filling the whole text.
bool parsePort(const char* text, U16* port)
{
   // Five digits at most keep value within 99999, so the sum cannot overflow; 70000 still fails
   // the range test below. Empty text is refused, so "host:" is an error rather than the default
   // port.
   if (!*text || std::strlen(text) > 5)
      return false;
   U32 value = 0;
   for (const char* p = text; *p; ++p)
   {
      if (*p < '0' || *p > '9')
         return false;
      value = value * 10 + U32(*p - '0');
   }
   if (value > 65535)
      return false;
   *port = U16(value);
   return true;
}

bool parseIpxAddress(const char* text, NetAddress* address)
{
   *address = NetAddress();
   address->type = NetAddress::IPXAddress;
   // An all-FF node is the broadcast form; an explicit address overwrites it below.
   std::memset(address->nodeNum, 0xFF, 6);
   address->port = Net::DefaultPort;
   if (strcasecmp(text, "broadcast") == 0)
      return true;
   if (strncasecmp(text, "broadcast:", 10) == 0)
      return parsePort(text + 10, &address->port);
   U32 b[10];
   S32 port = Net::DefaultPort;
   // Ten fields are the address and an eleventh is the port, which keeps its default if absent.
   // "00000001:0123456789AB" gives net 00 00 00 01, node 01 23 45 67 89 AB and port 28000.
   S32 count = std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x:%d", &b[0], &b[1], &b[2], &b[3],
                           &b[4], &b[5], &b[6], &b[7], &b[8], &b[9], &port);
   if (count < 10 || port < 0 || port > 65535)
      return false;
   for (S32 i = 0; i < 4; ++i)
      address->netNum[i] = U8(b[i]);
   for (S32 i = 0; i < 6; ++i)
      address->nodeNum[i] = U8(b[4 + i]);
   address->port = U16(port);
   return true;
}
} // namespace

bool PosixNet::splitHostPort(const char* text, char host[256], U16* port)
{
   if (strncasecmp(text, "ip:", 3) == 0)
      text += 3;
   const char* colon = std::strchr(text, ':');
   size_t hostLength = colon ? size_t(colon - text) : std::strlen(text);
   // The limit of 255 leaves room for the terminator in host. The port is checked before host is
   // written.
   if (hostLength > 255 || (colon && !parsePort(colon + 1, port)))
      return false;
   std::memcpy(host, text, hostLength);
   host[hostLength] = 0;
   return true;
}

// Blocks until the resolver answers. Connects therefore run it on a worker thread, while
// parseAddress calls it directly on its caller's thread.
bool PosixNet::lookUpHost(const char* host, U8 netNum[4])
{
   addrinfo hints;
   std::memset(&hints, 0, sizeof(hints));
   // Asking for IPv4 only is what makes the sockaddr_in cast below valid.
   hints.ai_family = AF_INET;
   // Naming one socket type keeps the resolver from listing the same address once per type.
   hints.ai_socktype = SOCK_DGRAM;
   addrinfo* found = nullptr;
   if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
      return false;
   const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
   // Copied out before freeaddrinfo releases the list.
   std::memcpy(netNum, &address->sin_addr.s_addr, 4);
   freeaddrinfo(found);
   return true;
}

bool Net::parseAddress(const char* text, NetAddress* address)
{
   if (!text || !address)
      return false;
   if (strncasecmp(text, "ipx:", 4) == 0)
      return parseIpxAddress(text + 4, address);
   if (strncasecmp(text, "ip:", 3) == 0)
      text += 3;
   char host[256];
   U16 port = DefaultPort;
   if (std::strlen(text) > 255 || !PosixNet::splitHostPort(text, host, &port))
      return false;
   // Built aside, so a failed IP parse leaves the caller's address untouched.
   NetAddress result;
   if (strcasecmp(host, "broadcast") == 0)
      std::memset(result.netNum, 0xFF, 4);
   else if (inet_pton(AF_INET, host, result.netNum) != 1 && !PosixNet::lookUpHost(host, result.netNum))
      return false;
   result.port = port;
   *address = result;
   return true;
}

// The text can be read back by parseAddress, which ignores the case of the prefix and of
// "Broadcast". Output too long for the buffer is cut but still terminated.
void Net::formatAddress(const NetAddress& a, char* buffer, U32 bufferSize)
{
   static const U8 kBroadcast[4] = {255, 255, 255, 255};
   if (a.type == NetAddress::IPXAddress)
      std::snprintf(buffer, bufferSize, "IPX:%.2X%.2X%.2X%.2X:%.2X%.2X%.2X%.2X%.2X%.2X:%d", a.netNum[0],
                    a.netNum[1], a.netNum[2], a.netNum[3], a.nodeNum[0], a.nodeNum[1], a.nodeNum[2],
                    a.nodeNum[3], a.nodeNum[4], a.nodeNum[5], a.port);
   else if (std::memcmp(a.netNum, kBroadcast, 4) == 0)
      std::snprintf(buffer, bufferSize, "IP:Broadcast:%d", a.port);
   else
      std::snprintf(buffer, bufferSize, "IP:%d.%d.%d.%d:%d", a.netNum[0], a.netNum[1], a.netNum[2],
                    a.netNum[3], a.port);
}

bool Net::compareAddresses(const NetAddress& a, const NetAddress& b)
{
   if (a.type != b.type || std::memcmp(a.netNum, b.netNum, 4) != 0 || a.port != b.port)
      return false;
   // The node number counts only for IPX; IP addresses are already equal here by type, host and
   // port.
   return a.type != NetAddress::IPXAddress || std::memcmp(a.nodeNum, b.nodeNum, 6) == 0;
}

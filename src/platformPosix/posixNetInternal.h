// Shared inside the POSIX socket layer: error mapping, address conversion,
// journal tests and the TCP half (watched sockets and host look-ups).
#pragma once

#include "platform/platformNet.h"

struct sockaddr_in;

namespace PosixNet
{
// The layer's code for errno: would-block (also a connect in progress) or other.
Net::Error lastError();
// NoError for rc >= 0, else lastError().
Net::Error result(S32 rc);
void toSockAddr(const NetAddress& address, sockaddr_in* out);
void fromSockAddr(const sockaddr_in& in, NetAddress* out);
bool isJournalReading();
bool isJournalWriting();
void post(const Event& event);

// Looks a host name up (blocking); its first IPv4 address, most significant
// byte first. False when the name does not resolve.
bool lookUpHost(const char* host, U8 netNum[4]);

// Splits "[ip:]host[:port]" (prefix in any case) at the first ':' into the
// host (at most 255 bytes) and the port, which stays as given when the text
// has none. False for a host too long or a port that is not 0..65535.
bool splitHostPort(const char* text, char host[256], U16* port);

// Posts the events of the watched TCP sockets and of finished look-ups.
void processTcp();
// Stops watching a socket (it is being closed by its owner).
void forgetSocket(U32 socket);
// Closes every watched socket and waits for running look-ups.
void shutdownTcp();
} // namespace PosixNet

// Net: the socket layer. One datagram port serves the connection protocol;
// TCP sockets serve the TCP script objects and the telnet console. Incoming
// data never calls its consumer directly: `Net::process`, run once per
// main-loop pass, drains the datagram port into PacketReceiveEvents and then
// posts the TCP notifications (ConnectedReceive/Accept/NotifyEvent), in the
// order the sockets reported them. Host look-ups for TCP connects run on a
// worker thread and are handed back to the main thread, which posts their
// results at the same point of the pass.
//
// TCP operations take part in the journal: while recording their results are
// written to it, while playing back they are read from it and the network is
// not touched.
//
// Main thread only. Socket handles are U32 values (InvalidSocket when none);
// they also serve as the tags of the connected events.
#pragma once

#include "platform/event.h"
#include "platform/types.h"

namespace Net
{
enum Error : U32
{
   NoError = 0,
   WouldBlock = 3,
   NotASocket = 4,
   UnknownError = 5,
};

constexpr U32 InvalidSocket = U32_MAX;
// The port an address text without one gets.
constexpr U16 DefaultPort = 28000;
// The largest datagram or TCP chunk the layer receives at once.
constexpr U32 MaxReceiveSize = 1500;

// --- set-up --------------------------------------------------------------------
// Starts the socket layer; false when the network cannot be used.
bool init();
// Cancels pending look-ups, closes the datagram port and every socket the
// layer still watches.
void shutdown();
// Opens the datagram port (closing any open one first), bound as
// `bindToAddress` says, with 32 KB buffers, broadcast on, non-blocking. True
// when a datagram socket is open. Behind the script function setNetPort.
bool openPort(S32 port);
void closePort();
// Binds to the address in $Pref::Net::BindAddress (any local address when it
// is empty or does not parse).
Error bindToAddress(U32 socket, U16 port);
// Binds to 127.0.0.1 alone: for services that only this machine may reach.
Error bindToLoopback(U32 socket, U16 port);

// --- datagrams ------------------------------------------------------------------
// Drains the datagram port into packet events, then posts the TCP
// notifications and finished look-ups (main loop, once per pass).
void process();
// One datagram to an IP address. During journal playback nothing is sent.
Error sendto(const NetAddress& address, const U8* data, U32 size);
// Tests watch datagrams here: a hook that answers true takes the datagram,
// which is then not sent (sendto answers NoError). Null removes the hook.
typedef bool (*SendToHook)(const NetAddress& address, const U8* data, U32 size);
void setSendToHook(SendToHook hook);

// --- TCP --------------------------------------------------------------------------
U32 openSocket();
Error closeSocket(U32 socket);
Error setBlocking(U32 socket, bool blocking);
Error setBufferSize(U32 socket, S32 bytes);
Error setBroadcast(U32 socket, bool on);
Error listen(U32 socket, S32 backlog);
// A new socket, or InvalidSocket; fills the remote address.
U32 accept(U32 socket, NetAddress* remoteAddress);
Error send(U32 socket, const U8* data, U32 size);
Error recv(U32 socket, U8* buffer, U32 bufferSize, U32* bytesRead);
// A listening, non-blocking socket watched for connections (journalled).
U32 openListenPort(U16 port);
// Starts a non-blocking connect to "[ip:]host[:port]" (journalled); the
// progress arrives as ConnectedNotifyEvents tagged with the returned socket.
U32 openConnectTo(const char* addressText);
void closeConnectTo(U32 socket);
// `send` whose result is journalled.
Error sendtoSocket(U32 socket, const U8* data, U32 size);

// --- addresses ----------------------------------------------------------------------
// Text forms: "[ip:]host[:port]", "[ip:]broadcast[:port]",
// "ipx:broadcast[:port]", "ipx:NNNNNNNN:NNNNNNNNNNNN[:port]" (hexadecimal).
// A host name is looked up at once, blocking the main thread.
bool parseAddress(const char* text, NetAddress* address);
// "IP:a.b.c.d:port", "IP:Broadcast:port" or "IPX:net:node:port" into
// buffer (at most bufferSize bytes, 0-terminated; 256 is always enough).
void formatAddress(const NetAddress& address, char* buffer, U32 bufferSize = 256);
bool compareAddresses(const NetAddress& a, const NetAddress& b);

// --- random data ----------------------------------------------------------------------
// Fills the buffer from the operating system's random source; false when it
// cannot answer. Handshake secrets use this outside journals.
bool getSystemRandom(void* buffer, U32 size);

// The port the last openPort was given (0 before).
U16 getOwnPort();
} // namespace Net

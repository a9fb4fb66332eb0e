// The socket layer over POSIX sockets. Where the original waited for window
// messages, `Net::process` polls: it drains the datagram port, then polls the
// watched TCP sockets (listening, connecting, connected) and posts their
// events, then hands back the host look-ups that finished on their worker
// threads. All of it runs at the one point of the main loop's pass where
// datagrams are drained, before the window pump.
#include "platform/platformNet.h"

#include "console/console.h"
#include "platform/gameInterface.h"
#include "platformPosix/posixNetInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace PosixNet;

namespace
{
// Descriptor of the datagram socket; -1 while no port is open, which sending and draining test
// before using it.
S32 gUdpSocket = -1;
// Port of the datagram socket in host byte order. isOwnDatagram compares against it, so openPort
// must refresh it after each bind.
U16 gOwnPort = 0;
Net::SendToHook gSendToHook = nullptr;
constexpr S32 kDatagramBufferSize = 32768;

void postEvent(const Event& event)
{
   // Events raised while Game is null are dropped.
   if (Game)
      Game->postEvent(event);
}
} // namespace

// --- helpers shared inside the layer ------------------------------------------------------

Net::Error PosixNet::lastError()
{
   // Reads errno, so call it straight after the failing call, before anything else can overwrite
   // it.
   return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS ? Net::WouldBlock
                                                                           : Net::UnknownError;
}

Net::Error PosixNet::result(S32 rc)
{
   return rc < 0 ? lastError() : Net::NoError;
}

void PosixNet::toSockAddr(const NetAddress& address, sockaddr_in* out)
{
   std::memset(out, 0, sizeof(*out));
   out->sin_family = AF_INET;
   std::memcpy(&out->sin_addr.s_addr, address.netNum, 4); // both most significant byte first
   // NetAddress keeps its port in host order, so it is swapped here: 28000 (0x6D60) is stored as
   // the bytes 6D 60.
   out->sin_port = htons(address.port);
}

void PosixNet::fromSockAddr(const sockaddr_in& in, NetAddress* out)
{
   *out = NetAddress();
   out->type = NetAddress::IPAddress;
   std::memcpy(out->netNum, &in.sin_addr.s_addr, 4);
   out->port = ntohs(in.sin_port);
}

bool PosixNet::isJournalReading()
{
   // Without a Game this is false, so the layer then works on live sockets.
   return Game && Game->isJournalReading();
}

bool PosixNet::isJournalWriting()
{
   return Game && Game->isJournalWriting();
}

void PosixNet::post(const Event& event)
{
   postEvent(event);
}

// --- set-up ------------------------------------------------------------------------------------

bool Net::init()
{
   return true; // POSIX sockets need no library start-up
}

void Net::shutdown()
{
   // This can block for a while, because shutdownTcp joins the threads of look-ups still running.
   shutdownTcp();
   closePort();
}

void Net::closePort()
{
   if (gUdpSocket >= 0)
      ::close(gUdpSocket);
   // Forgetting the number keeps a second call from closing a descriptor the system has since
   // given to something else.
   gUdpSocket = -1;
}

U16 Net::getOwnPort()
{
   return gOwnPort;
}

namespace
{
// An IPv4 address (host byte order) and port to bind to.
sockaddr_in bindAddress(U32 host, U16 port)
{
   sockaddr_in address;
   std::memset(&address, 0, sizeof(address));
   address.sin_family = AF_INET;
   address.sin_port = htons(port);
   // The host arrives in host order: INADDR_LOOPBACK, 0x7F000001, becomes the bytes 127, 0, 0, 1.
   address.sin_addr.s_addr = htonl(host);
   return address;
}
} // namespace

// Binds datagram and listening sockets alike. The preference variable narrows the bind to one
// local address; when it is unset or empty the socket takes every interface. Text that does not
// parse only warns, and the bind still goes ahead.
Net::Error Net::bindToAddress(U32 socket, U16 port)
{
   sockaddr_in address = bindAddress(INADDR_ANY, port);
   const char* bindText = Con::getVariable("Pref::Net::BindAddress");
   if (!bindText || !*bindText)
      Con::printf("Binding server port to default IP");
   else if (inet_pton(AF_INET, bindText, &address.sin_addr) == 1)
      Con::printf("Binding server port to %s", bindText);
   else
      Con::warnf("inet_addr() failed for %s while binding!", bindText);
   return result(::bind(S32(socket), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
}

Net::Error Net::bindToLoopback(U32 socket, U16 port)
{
   sockaddr_in address = bindAddress(INADDR_LOOPBACK, port);
   return result(::bind(S32(socket), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
}

namespace
{
// Creates, binds and sets up the datagram socket; the error code of the first
// step that failed.
Net::Error setUpDatagramSocket(U16 port)
{
   // Each later step runs only while error is still NoError. A failure leaves the socket open in
   // gUdpSocket, and openPort closes it.
   gUdpSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
   if (gUdpSocket < 0)
      return Net::UnknownError;
   U32 socket = U32(gUdpSocket);
   Net::Error error = Net::bindToAddress(socket, port);
   if (error == Net::NoError)
      error = Net::setBufferSize(socket, kDatagramBufferSize);
   if (error == Net::NoError)
      error = Net::setBroadcast(socket, true);
   // drainDatagrams reads until recvfrom fails, so on a blocking socket it would stall the main
   // loop once the queue was empty.
   if (error == Net::NoError)
      error = Net::setBlocking(socket, false);
   return error;
}

// The port the datagram socket is bound to (what a request for port 0 got).
U16 boundPort(U16 requested)
{
   sockaddr_in address;
   socklen_t length = sizeof(address);
   // With no socket to ask, or when the query fails, the requested number stands in.
   if (gUdpSocket < 0 || getsockname(gUdpSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return requested;
   return ntohs(address.sin_port);
}
} // namespace

bool Net::openPort(S32 port)
{
   // The old socket goes first, so reopening the same port does not collide with our own binding.
   closePort();
   // The range is tested before the cast, since U16(65536) is 0 and would ask the system for a
   // port of its choosing.
   Error error = port < 0 || port > 65535 ? UnknownError : setUpDatagramSocket(U16(port));
   if (error != NoError)
   {
      closePort();
      Con::errorf("Unable to initialize UDP - error %d", S32(error));
   }
   else
      Con::printf("UDP initialized on port %d", port);
   // Port 0 is replaced by the number the system chose. After a failed open the requested port is
   // kept, and a number out of range gives 0.
   gOwnPort = port < 0 || port > 65535 ? 0 : boundPort(U16(port));
   return gUdpSocket >= 0;
}

bool Net::getSystemRandom(void* buffer, U32 size)
{
   U8* bytes = static_cast<U8*>(buffer);
   while (size > 0)
   {
      // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
      // loop goes on until the buffer is full. On false the buffer may be partly filled.
      ssize_t got = getrandom(bytes, size, 0);
      if (got < 0 && errno == EINTR)
         continue;
      if (got <= 0)
         return false;
      bytes += got, size -= U32(got);
   }
   return true;
}

// --- datagrams ---------------------------------------------------------------------------------

namespace
{
// Reads one datagram into the event; false when nothing (more) is there.
bool receiveDatagram(PacketReceiveEvent* event, U32* bytes)
{
   sockaddr_in source;
   socklen_t length = sizeof(source);
   // A datagram longer than MaxPacketDataSize is cut to that size and the rest discarded.
   ssize_t got = recvfrom(gUdpSocket, event->data, MaxPacketDataSize, 0,
                          reinterpret_cast<sockaddr*>(&source), &length);
   if (got < 0)
      return false;
   *bytes = U32(got);
   if (source.sin_family != AF_INET)
      *bytes = 0; // only IP sources are delivered
   fromSockAddr(source, &event->sourceAddress);
   return true;
}

bool isOwnDatagram(const NetAddress& source)
{
   static const U8 kLoopback[4] = {127, 0, 0, 1};
   return std::memcmp(source.netNum, kLoopback, 4) == 0 && source.port == gOwnPort;
}

void drainDatagrams()
{
   static PacketReceiveEvent event;
   U32 bytes = 0;
   // The socket is tested again on every pass, so the loop ends if the port is closed while an
   // event is being posted.
   while (gUdpSocket >= 0 && receiveDatagram(&event, &bytes))
   {
      // Empty datagrams and those from other address families are skipped without ending the
      // drain.
      if (bytes == 0 || isOwnDatagram(event.sourceAddress))
         continue;
      // The size covers the payload plus a fixed 20: 100 received bytes give 120.
      event.size = U16(20 + bytes);
      postEvent(event);
   }
}
} // namespace

void Net::process()
{
   drainDatagrams();
   processTcp();
}

Net::Error Net::sendto(const NetAddress& address, const U8* data, U32 size)
{
   // Playback sends nothing and reports success; not even the hook is called.
   if (isJournalReading())
      return NoError;
   // The hook comes before the address and socket tests, so it can take a packet even when no port
   // is open. Returning true means it has dealt with the packet.
   if (gSendToHook && gSendToHook(address, data, size))
      return NoError;
   if (address.type != NetAddress::IPAddress || gUdpSocket < 0)
      return UnknownError;
   sockaddr_in target;
   toSockAddr(address, &target);
   ssize_t sent = ::sendto(gUdpSocket, data, size, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
   return sent < 0 ? lastError() : NoError;
}

void Net::setSendToHook(SendToHook hook)
{
   // Null switches the hook off.
   gSendToHook = hook;
}

// --- socket options ------------------------------------------------------------------------------

U32 Net::openSocket()
{
   S32 fd = ::socket(AF_INET, SOCK_STREAM, 0);
   return fd < 0 ? InvalidSocket : U32(fd);
}

Net::Error Net::closeSocket(U32 socket)
{
   if (socket == InvalidSocket)
      return NotASocket;
   // Must precede the close: the number can be reused at once, and a leftover watch or look-up
   // would then act on a stranger's socket. shutdownTcp also relies on this to empty its list.
   forgetSocket(socket);
   return result(::close(S32(socket)));
}

Net::Error Net::setBlocking(U32 socket, bool blocking)
{
   S32 flags = fcntl(S32(socket), F_GETFL, 0);
   if (flags < 0)
      return lastError();
   // Only O_NONBLOCK changes; the other status flags are written back as read.
   flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
   return result(fcntl(S32(socket), F_SETFL, flags));
}

Net::Error Net::setBufferSize(U32 socket, S32 bytes)
{
   S32 rc = setsockopt(S32(socket), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
   if (rc == 0)
      rc = setsockopt(S32(socket), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
   return result(rc);
}

Net::Error Net::setBroadcast(U32 socket, bool on)
{
   S32 value = on ? 1 : 0;
   // Without this option the system refuses sends to a broadcast address.
   return result(setsockopt(S32(socket), SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)));
}

Net::Error Net::listen(U32 socket, S32 backlog)
{
   return result(::listen(S32(socket), backlog));
}

U32 Net::accept(U32 socket, NetAddress* remoteAddress)
{
   sockaddr_in address;
   socklen_t length = sizeof(address);
   S32 fd = ::accept(S32(socket), reinterpret_cast<sockaddr*>(&address), &length);
   // On a non-blocking listener this also means that nobody is waiting, which is how acceptAll
   // ends its loop.
   if (fd < 0)
      return InvalidSocket;
   if (remoteAddress)
      fromSockAddr(address, remoteAddress);
   return U32(fd);
}

// The whole run or an error; a peer that has gone raises no signal.
Net::Error Net::send(U32 socket, const U8* data, U32 size)
{
   while (size > 0)
   {
      ssize_t sent = ::send(S32(socket), data, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
         continue;
      if (sent < 0)
         return lastError();
      // A short write moves on by what was taken: if 600 of 1000 bytes went out, the next pass
      // sends 400.
      data += sent, size -= U32(sent);
   }
   return NoError;
}

Net::Error Net::recv(U32 socket, U8* buffer, U32 bufferSize, U32* bytesRead)
{
   ssize_t got = ::recv(S32(socket), buffer, bufferSize, 0);
   *bytesRead = got < 0 ? 0 : U32(got);
   // On a stream, NoError with zero bytes read means the peer has closed its side.
   return got < 0 ? lastError() : NoError;
}

// TCP half of the socket layer: the sockets the layer watches for its
// notifications, and host look-ups on worker threads.
//
// A watched socket is listening (accepts become ConnectedAcceptEvents),
// connecting (the outcome becomes a ConnectedNotifyEvent), connected (data
// becomes ConnectedReceiveEvents, the peer's close a disconnected
// notification) or failed (no longer polled). The layer never closes a socket
// it has handed out: socket numbers are reused at once on POSIX, so a close
// here followed by the owner's close could hit another socket. A failed
// socket stays open until its owner closes it or the layer shuts down.
//
// A look-up runs the blocking resolver on its own Thread and sets `done`;
// the main thread picks finished look-ups up in `processTcp`, in the order
// they were started, and continues the connect there.
#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platformThread.h"
#include "platformPosix/posixNetInternal.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace PosixNet;

namespace
{
enum class Watch
{
   Listening,
   Connecting,
   Connected,
   Failed,
};

struct WatchedSocket
{
   U32 socket;
   Watch kind;
};

struct Lookup
{
   U32 socket = Net::InvalidSocket;
   U16 port = 0;
   char host[256] = {};
   bool cancelled = false; // the owner closed the socket: drop the result
   bool found = false;     // written by the worker before done
   U8 netNum[4] = {};
   std::atomic<bool> done{false};
   std::unique_ptr<Thread> thread;
};

// Newest last; both lists belong to the main thread (a worker touches only
// its own record's result fields and done).
std::vector<WatchedSocket> gWatched;
std::vector<std::unique_ptr<Lookup>> gLookups;

WatchedSocket* findWatched(U32 socket)
{
   for (WatchedSocket& watched : gWatched)
      if (watched.socket == socket)
         return &watched;
   return nullptr;
}

void watch(U32 socket, Watch kind)
{
   if (WatchedSocket* watched = findWatched(socket))
      watched->kind = kind;
   else
      gWatched.push_back({socket, kind});
}

void postNotify(U32 socket, U32 state)
{
   ConnectedNotifyEvent event;
   event.state = state;
   event.tag = socket;
   post(event);
}

// --- polling ------------------------------------------------------------------------------

void acceptAll(U32 listener)
{
   NetAddress remote;
   U32 socket;
   while (findWatched(listener) && (socket = Net::accept(listener, &remote)) != Net::InvalidSocket)
   {
      Net::setBlocking(socket, false);
      watch(socket, Watch::Connected);
      ConnectedAcceptEvent event;
      event.portTag = listener;
      event.connectionTag = socket;
      event.address = remote;
      post(event);
   }
}

void finishConnect(U32 socket)
{
   S32 error = 0;
   socklen_t length = sizeof(error);
   if (getsockopt(S32(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
      error = errno;
   watch(socket, error ? Watch::Failed : Watch::Connected);
   postNotify(socket, error ? ConnectedNotifyEvent::ConnectFailed : ConnectedNotifyEvent::Connected);
}

// Posts what has arrived, then the disconnect when the peer has closed. Stops
// as soon as an event handler has closed the socket.
void receiveAll(U32 socket)
{
   static ConnectedReceiveEvent event;
   while (findWatched(socket))
   {
      ssize_t got = ::recv(S32(socket), event.data, Net::MaxReceiveSize, 0);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
         return;
      if (got <= 0)
      {
         watch(socket, Watch::Failed);
         return postNotify(socket, ConnectedNotifyEvent::Disconnected);
      }
      event.tag = socket;
      event.size = U16(8 + got);
      post(event);
   }
}

void handleReady(const WatchedSocket& polled, short events)
{
   const WatchedSocket* current = findWatched(polled.socket);
   if (!current || current->kind != polled.kind || events == 0)
      return; // closed or changed by an earlier event's handler
   if (polled.kind == Watch::Listening)
      acceptAll(polled.socket);
   else if (polled.kind == Watch::Connecting)
      finishConnect(polled.socket);
   else if (polled.kind == Watch::Connected)
      receiveAll(polled.socket);
}

void pollWatched()
{
   std::vector<WatchedSocket> polled;
   std::vector<pollfd> fds;
   for (const WatchedSocket& watched : gWatched)
   {
      if (watched.kind == Watch::Failed)
         continue;
      short wanted = watched.kind == Watch::Connecting ? POLLOUT : POLLIN;
      polled.push_back(watched);
      fds.push_back({S32(watched.socket), wanted, 0});
   }
   if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0)
      return;
   for (size_t i = 0; i < fds.size(); ++i)
      handleReady(polled[i], fds[i].revents);
}

// --- look-ups -------------------------------------------------------------------------------

S32 runLookup(void* data)
{
   Lookup* lookup = static_cast<Lookup*>(data);
   lookup->found = lookUpHost(lookup->host, lookup->netNum);
   lookup->done.store(true, std::memory_order_release);
   return 0;
}

// Starts the connect to a resolved host: state 0 and the connect's own
// notification later, or state 3 when the connect fails at once.
void connectResolved(const Lookup& lookup)
{
   NetAddress address;
   std::memcpy(address.netNum, lookup.netNum, 4);
   address.port = lookup.port;
   sockaddr_in target;
   toSockAddr(address, &target);
   S32 rc = ::connect(S32(lookup.socket), reinterpret_cast<sockaddr*>(&target), sizeof(target));
   if (rc == 0 || lastError() == Net::WouldBlock)
   {
      watch(lookup.socket, Watch::Connecting);
      return postNotify(lookup.socket, ConnectedNotifyEvent::DNSResolved);
   }
   Con::errorf("Connect error: %d", errno);
   watch(lookup.socket, Watch::Failed);
   postNotify(lookup.socket, ConnectedNotifyEvent::ConnectFailed);
}

void finishLookups()
{
   for (size_t i = 0; i < gLookups.size();)
   {
      if (!gLookups[i]->done.load(std::memory_order_acquire))
      {
         ++i;
         continue;
      }
      std::unique_ptr<Lookup> lookup = std::move(gLookups[i]);
      gLookups.erase(gLookups.begin() + S32(i));
      lookup->thread->join();
      if (lookup->cancelled)
         continue;
      if (lookup->found)
         connectResolved(*lookup);
      else
      {
         watch(lookup->socket, Watch::Failed);
         postNotify(lookup->socket, ConnectedNotifyEvent::DNSFailed);
      }
   }
}

void startLookup(U32 socket, const char* host, U16 port)
{
   auto lookup = std::make_unique<Lookup>();
   lookup->socket = socket;
   lookup->port = port;
   // The name comes from a buffer of the same size: it always fits.
   std::memcpy(lookup->host, host, strnlen(host, sizeof(lookup->host) - 1));
   Lookup* record = lookup.get();
   gLookups.push_back(std::move(lookup));
   record->thread = std::make_unique<Thread>(&runLookup, record, true);
}

// --- journalled socket values ------------------------------------------------------------------

// During playback the recorded value replaces the work; while recording the
// value is appended. A journal without the value gives InvalidSocket.
U32 replaySocket()
{
   U32 value = Net::InvalidSocket;
   Game->journalRead(&value);
   return value;
}

U32 recordSocket(U32 socket)
{
   if (isJournalWriting())
      Game->journalWrite(socket);
   return socket;
}

U32 startConnect(const char* host, U16 port)
{
   U32 socket = Net::openSocket();
   if (socket == Net::InvalidSocket)
      return socket;
   Net::setBlocking(socket, false);
   NetAddress address;
   if (inet_pton(AF_INET, host, address.netNum) != 1)
   {
      startLookup(socket, host, port);
      return socket;
   }
   address.port = port;
   sockaddr_in target;
   toSockAddr(address, &target);
   if (::connect(S32(socket), reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 &&
       lastError() != Net::WouldBlock)
   {
      Con::errorf("Connect error: %d", errno);
      Net::closeSocket(socket);
      return Net::InvalidSocket;
   }
   watch(socket, Watch::Connecting);
   return socket;
}
} // namespace

// --- the layer's TCP entry points ---------------------------------------------------------------

void PosixNet::processTcp()
{
   pollWatched();
   finishLookups();
}

void PosixNet::forgetSocket(U32 socket)
{
   for (size_t i = 0; i < gWatched.size(); ++i)
      if (gWatched[i].socket == socket)
         gWatched.erase(gWatched.begin() + S32(i--));
   for (auto& lookup : gLookups)
      if (lookup->socket == socket)
         lookup->cancelled = true;
}

void PosixNet::shutdownTcp()
{
   while (!gWatched.empty())
      Net::closeSocket(gWatched.back().socket);
   for (auto& lookup : gLookups)
      if (!lookup->cancelled)
         ::close(S32(lookup->socket));
   gLookups.clear(); // each thread is joined by its destructor
}

U32 Net::openListenPort(U16 port)
{
   if (isJournalReading())
      return replaySocket();
   U32 socket = openSocket();
   if (socket != InvalidSocket)
   {
      bindToAddress(socket, port);
      listen(socket, 4);
      setBlocking(socket, false);
      watch(socket, Watch::Listening);
   }
   return recordSocket(socket);
}

U32 Net::openConnectTo(const char* addressText)
{
   if (!addressText || strncasecmp(addressText, "ipx:", 4) == 0)
      return InvalidSocket;
   char host[256];
   U16 port = DefaultPort;
   if (!splitHostPort(addressText, host, &port) || strcasecmp(host, "broadcast") == 0)
      return InvalidSocket;
   if (isJournalReading())
      return replaySocket();
   return recordSocket(startConnect(host, port));
}

void Net::closeConnectTo(U32 socket)
{
   if (!isJournalReading())
      closeSocket(socket);
}

Net::Error Net::sendtoSocket(U32 socket, const U8* data, U32 size)
{
   U32 error = UnknownError;
   if (isJournalReading())
   {
      Game->journalRead(&error);
      return Error(error);
   }
   error = send(socket, data, size);
   if (isJournalWriting())
      Game->journalWrite(error);
   return Error(error);
}

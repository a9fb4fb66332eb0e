/*
 * Runs an IPv4 TCP handle that is always non-blocking and builds blocking calls on top of it: a
 * transfer tries the system call first, and only when that would block does it sleep in poll and
 * try again. The public transfers check their arguments and then go through the virtual sendSome
 * and receiveSome, which a derived class can replace. Connects and transfers share one deadline,
 * which a connect may shorten for its own duration. A shutdown flag lets another thread end a
 * connect that is waiting.
 */
#include "stormgild/gameserver/wire/socket.h"

#include "stormgild/utility/exception.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace Thaumarchs::GameServer
{
namespace
{
[[noreturn]] void fail(const char* text)
{
   throw SocketException(text);
}

// A transfer's buffer and count are checked before anything moves.
void checkBuffer(const void* buffer, S32 count)
{
   if (!buffer)
      fail("Buffer is null");
   if (count < 1)
      fail("bufferSize <= 0");
}

bool wouldBlock(int error)
{
   // EINPROGRESS is what connect gives on a non-blocking handle; the other two come from
   // transfers.
   return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

// The peer went away: an orderly close, a reset or an abort.
bool isClosedError(int error)
{
   return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN;
}

void setNonBlocking(int handle)
{
   // The flags are read first so that setting O_NONBLOCK keeps the others.
   int flags = fcntl(handle, F_GETFL, 0);
   if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0)
      fail("Invalid socket");
}

sockaddr_in toSockaddr(const SocketAddress& address)
{
   sockaddr_in raw{};
   raw.sin_family = AF_INET;
   raw.sin_port = htons(address.port);
   // The octets are already in network order and are copied unchanged; only the port needs its
   // bytes swapped on a little-endian machine.
   std::memcpy(&raw.sin_addr, address.octets.data(), 4);
   return raw;
}

SocketAddress fromSockaddr(const sockaddr_in& raw)
{
   SocketAddress address;
   std::memcpy(address.octets.data(), &raw.sin_addr, 4);
   address.port = ntohs(raw.sin_port);
   return address;
}

S64 monotonicMs()
{
   using namespace std::chrono;
   return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Read by whichever thread waits; replaced only while none does.
std::atomic<Socket::DeadlineClock> gDeadlineClock{monotonicMs};

S64 deadlineNow()
{
   return gDeadlineClock.load(std::memory_order_relaxed)();
}

// One poll of the handle; the events seen, or -1 when poll itself failed.
int pollHandle(int handle, short events, int timeoutMs)
{
   pollfd entry{handle, events, 0};
   int result;
   do
      result = poll(&entry, 1, timeoutMs);
   while (result < 0 && errno == EINTR);
   // poll succeeds even for a handle that is not open and tells it through POLLNVAL, so that case
   // is turned into a failure here.
   if (result < 0 || (entry.revents & POLLNVAL))
      return -1;
   return entry.revents;
}
} // namespace

std::string SocketAddress::getHostText() const
{
   return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
          std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

SocketAddress resolveAddress(const std::string& host, U16 port)
{
   SocketAddress address;
   address.port = port;
   in_addr dotted{};
   // Dotted text is tried first, so that a numeric address needs no name lookup.
   if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
   {
      std::memcpy(address.octets.data(), &dotted, 4);
      return address;
   }
   addrinfo hints{};
   hints.ai_family = AF_INET;
   hints.ai_socktype = SOCK_STREAM;
   addrinfo* found = nullptr;
   if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
      fail("Invalid address.");
   // The first address found is used, and copied out before the list that holds it is freed.
   address.octets = fromSockaddr(*reinterpret_cast<sockaddr_in*>(found->ai_addr)).octets;
   freeaddrinfo(found);
   return address;
}

// --- Socket ------------------------------------------------------------------

void Socket::setDeadlineClock(DeadlineClock clock)
{
   gDeadlineClock = clock ? clock : monotonicMs;
}

Socket::Socket() : mHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP))
{
   if (mHandle < 0)
      fail("Invalid socket");
   setNonBlocking(mHandle);
}

Socket::Socket(int handle) : mHandle(handle)
{
   if (mHandle < 0)
      fail("Invalid socket");
   setNonBlocking(mHandle);
}

Socket::~Socket()
{
   ::close(mHandle);
}

void Socket::setBlocking(bool blocking)
{
   // Only the flag changes: the handle stays non-blocking, and the flag decides whether a transfer
   // or connect waits.
   mBlocking = blocking;
}

void Socket::connect(const SocketAddress& address)
{
   S64 outer = armConnectDeadline();
   int error = connectHandle(address, mBlocking);
   restoreDeadline(outer);
   if (error != 0)
      fail("Connection Closed");
}

int Socket::connectHandle(const SocketAddress& address, bool wait)
{
   if (mShutDown)
      return ECANCELED;
   sockaddr_in raw = toSockaddr(address);
   if (::connect(mHandle, reinterpret_cast<sockaddr*>(&raw), sizeof(raw)) == 0)
      return 0;
   // An interrupted connect goes on in the background, so EINTR is treated like a connect in
   // progress and its result is awaited below.
   if (!wouldBlock(errno) && errno != EINTR)
      return errno;
   if (!wait)
      return 0;
   // A shutdown from another thread ends the wait of a connect under way.
   int events = 0;
   do
   {
      // A connect under way makes the handle writable when it ends, whether it succeeded or
      // failed.
      events = pollHandle(mHandle, POLLOUT, timeLeft());
      if (mShutDown)
         return ECANCELED;
      if (events < 0)
         return errno ? errno : EBADF;
   } while (events == 0 && timeLeft() != 0);
   if (events == 0)
      return ETIMEDOUT;
   // SO_ERROR tells success from failure: 0 when connected, else the error of the connect.
   int error = 0;
   socklen_t size = sizeof(error);
   if (getsockopt(mHandle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      return errno;
   return error;
}

S64 Socket::armConnectDeadline()
{
   S64 outer = mDeadlineMs;
   if (mConnectTimeoutMs >= 0)
   {
      S64 own = deadlineNow() + mConnectTimeoutMs;
      // The earlier deadline wins: at clock 3000 with a timeout of 4000, the connect's own
      // deadline is 7000, but a wait limit at 5000 stays in force.
      mDeadlineMs = outer < 0 ? own : std::min(outer, own);
   }
   return outer;
}

void Socket::setWaitLimit(S32 waitMs)
{
   mDeadlineMs = waitMs < 0 ? -1 : deadlineNow() + waitMs;
}

S32 Socket::timeLeft() const
{
   if (mDeadlineMs < 0)
      return -1;
   S64 left = mDeadlineMs - deadlineNow();
   // A distant deadline is cut to what poll can take as a timeout; the callers' loops then wait
   // again for the rest.
   return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : S32(left);
}

S32 Socket::send(const void* bytes, S32 count)
{
   checkBuffer(bytes, count);
   return sendSome(bytes, count, mBlocking);
}

S32 Socket::sendNow(const void* bytes, S32 count)
{
   checkBuffer(bytes, count);
   return sendSome(bytes, count, false);
}

S32 Socket::receive(void* buffer, S32 capacity)
{
   checkBuffer(buffer, capacity);
   return receiveSome(buffer, capacity, mBlocking);
}

S32 Socket::sendSome(const void* bytes, S32 count, bool wait)
{
   for (;;)
   {
      // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
      // SIGPIPE, which would end the process by default.
      ssize_t sent = ::send(mHandle, bytes, size_t(count), MSG_NOSIGNAL);
      if (sent >= 0)
         return S32(sent);
      if (errno == EINTR)
         continue;
      if (!wouldBlock(errno))
         fail("Socket send error");
      if (!wait)
         return 0;
      waitReady(true);
   }
}

S32 Socket::receiveSome(void* buffer, S32 count, bool wait)
{
   for (;;)
   {
      ssize_t got = ::recv(mHandle, buffer, size_t(count), 0);
      if (got > 0)
         return S32(got);
      // A result of 0 means the peer closed, since count is at least 1; errno is looked at only
      // for a negative result.
      if (got == 0 || isClosedError(errno))
         fail("Connection Closed");
      if (errno == EINTR)
         continue;
      if (!wouldBlock(errno))
         fail("Socket read failed");
      if (!wait)
         return 0;
      waitReady(false);
   }
}

void Socket::readFully(void* buffer, S32 count)
{
   checkBuffer(buffer, count);
   U8* at = static_cast<U8*>(buffer);
   // One receive may bring only part: for 10 bytes arriving as 4 and 6, done goes from 0 to 4 to
   // 10. It waits whatever the mode, so a pass never adds 0 here.
   for (S32 done = 0; done < count;)
      done += receiveSome(at + done, count - done, true);
}

void Socket::writeFully(const void* bytes, S32 count)
{
   checkBuffer(bytes, count);
   const U8* at = static_cast<const U8*>(bytes);
   // The lock spans the whole loop, because one write can go out in several pieces; send and
   // sendNow do not take it.
   std::lock_guard<std::mutex> hold(mWriteLock);
   for (S32 done = 0; done < count;)
      done += sendSome(at + done, count - done, true);
}

bool Socket::isReadable(S32 waitMs)
{
   // A negative wait is taken as 0, as poll would read it as waiting without end.
   int events = pollHandle(mHandle, POLLIN, waitMs < 0 ? 0 : waitMs);
   if (events < 0)
      fail("Socket wait error");
   return (events & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void Socket::shutdown()
{
   // The flag is set before the system call, so that a connect woken by the call already sees it.
   mShutDown = true;
   ::shutdown(mHandle, SHUT_RDWR);
}

bool Socket::isConnectComplete()
{
   int events = pollHandle(mHandle, POLLOUT, 0);
   if (events < 0 || (events & POLLERR))
      fail("Socket wait error");
   // Neither event means that the connect is still under way.
   if (!(events & (POLLOUT | POLLHUP)))
      return false;
   int error = 0;
   socklen_t size = sizeof(error);
   if (getsockopt(mHandle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 ||
       (events & POLLHUP))
      fail("Socket wait error");
   return true;
}

SocketAddress Socket::getLocalAddress()
{
   sockaddr_in raw{};
   socklen_t size = sizeof(raw);
   if (getsockname(mHandle, reinterpret_cast<sockaddr*>(&raw), &size) != 0)
      fail("Could not get local name of socket");
   // A handle taken over from elsewhere may be of another address family; it gives an empty
   // address with port 0.
   return raw.sin_family == AF_INET ? fromSockaddr(raw) : SocketAddress{};
}

// A poll that ran out sleeps again until the deadline clock says the time
// is up: on the system's clock that is at once, on a test's clock when the
// test moves it.
void Socket::waitReady(bool forWrite)
{
   for (;;)
   {
      S32 left = timeLeft();
      // The handle is polled even with no time left, so data that is already there still counts
      // after the deadline.
      int events = pollHandle(mHandle, forWrite ? POLLOUT : POLLIN, left);
      if (events < 0)
         fail("Socket wait error");
      if (events != 0 || left < 0)
         return;
      if (timeLeft() == 0)
         fail("Server connection timeout");
   }
}
} // namespace Thaumarchs::GameServer

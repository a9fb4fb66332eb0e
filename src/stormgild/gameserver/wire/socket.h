// The game-server socket layer: a TCP stream socket (`Socket`), the same
// carried through an OpenSSL BIO chain (`BIOSocket`, bioSocket.h) and a TLS
// connection over that chain (`BIOSSLSocket`). The connection controller reads
// and writes frames through them (networkMessage.h); the update client uses
// plain sockets for its HTTP exchanges.
//
// Every failure is thrown as a GameServer::SocketException with a short
// English text ("Connection Closed", "Socket wait error", ...); a socket that
// threw stays as it was and its owner destroys it.
//
// Blocking: the handle itself never blocks. In blocking mode (the default) a
// call that cannot go on waits in poll() until the handle is ready, so that
// readFully and writeFully sleep instead of spinning; in non-blocking mode
// such a call returns 0 at once. Reads and writes may come from two threads
// (the connection thread reads while the main thread sends).
#pragma once

#include "platform/types.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace Thaumarchs::GameServer
{
// An IPv4 endpoint: the four octets in the order they are written (the
// address's first octet first) and the port.
struct SocketAddress
{
   std::array<U8, 4> octets{};
   U16 port = 0;

   // The address as dotted text, "127.0.0.1".
   std::string getHostText() const;
   bool operator==(const SocketAddress&) const = default;
};

// host is a dotted address, used as it is, or a host name, looked up; throws
// "Invalid address." when it is neither.
SocketAddress resolveAddress(const std::string& host, U16 port);

class Socket
{
public:
   // A new, unconnected TCP socket; throws "Invalid socket" when the system
   // has none to give.
   Socket();
   // Takes over a connected stream socket (a test peer's end, an accepted
   // connection); the Socket closes it.
   explicit Socket(int handle);
   virtual ~Socket();
   Socket(const Socket&) = delete;
   Socket& operator=(const Socket&) = delete;

   virtual void setBlocking(bool blocking);
   bool isBlocking() const { return mBlocking; }

   // Blocking: returns once connected, else throws "Connection Closed".
   // Non-blocking: returns at once; isConnectComplete tells when it is done.
   virtual void connect(const SocketAddress& address);
   // How long a waiting connect (for TLS: the connect and the handshake
   // together) waits for the peer, in milliseconds; -1 (the default) as long
   // as the system keeps trying.
   void setConnectTimeout(S32 waitMs) { mConnectTimeoutMs = waitMs; }
   S32 getConnectTimeout() const { return mConnectTimeoutMs; }
   // Every wait of this socket ends waitMs from now at the latest: a wait
   // still unanswered then throws "Server connection timeout" (an exchange
   // that must be over in time; -1 lifts the limit). Set by the thread that
   // waits.
   void setWaitLimit(S32 waitMs);

   // Bytes sent or received, at least 1; 0 only when a non-blocking socket
   // would have to wait. A null buffer throws "Buffer is null", a count below
   // 1 "bufferSize <= 0"; the peer closing throws "Connection Closed".
   S32 send(const void* bytes, S32 count);
   S32 receive(void* buffer, S32 capacity);
   // As send on a non-blocking socket, whatever the mode: never waits.
   S32 sendNow(const void* bytes, S32 count);

   // Move exactly count bytes, waiting for the socket as needed in either
   // mode; a socket error ends them with its exception. Whole writes from
   // two threads never interleave.
   void readFully(void* buffer, S32 count);
   void writeFully(const void* bytes, S32 count);

   // Data (or the peer's close) waits to be read; waits up to waitMs for it
   // (0: answers at once).
   virtual bool isReadable(S32 waitMs = 0);
   // A non-blocking connect has finished (a failed one throws); answers at once.
   bool isConnectComplete();
   // Ends both directions of the connection: a read waiting on another
   // thread wakes with "Connection Closed", a connect still under way gives
   // up. The handle stays open until the socket is destroyed.
   void shutdown();

   virtual SocketAddress getLocalAddress();

   // The clock every deadline of every socket is measured on, in
   // milliseconds (the system's monotonic clock; null restores it). A wait
   // ends at its deadline as that clock reads it, so a test that installs a
   // clock of its own decides when a deadline passes. Set it while no socket
   // waits on a deadline.
   using DeadlineClock = S64 (*)();
   static void setDeadlineClock(DeadlineClock clock);

protected:
   // One transfer of at most count bytes (count >= 1, buffer valid). With
   // wait, sleeps until the socket is ready instead of returning 0.
   virtual S32 sendSome(const void* bytes, S32 count, bool wait);
   virtual S32 receiveSome(void* buffer, S32 count, bool wait);

   // Connects the handle, waiting for the result when wait is set (until
   // the deadline); 0 when connected (or, without wait, on the way),
   // ETIMEDOUT when the wait ran out, ECANCELED when the socket was shut
   // down meanwhile, else the system's error number.
   int connectHandle(const SocketAddress& address, bool wait);
   int getHandle() const { return mHandle; }
   // Sleeps until the handle can be read (or written); an error on the handle
   // wakes it too, for the next call to report. While a deadline is armed
   // it sleeps no longer than that and throws "Server connection timeout"
   // once it has passed.
   void waitReady(bool forWrite);

   // The deadline of a waiting connect: the connect timeout from now (or an
   // earlier wait limit); the answer is the deadline it replaces, which
   // restoreDeadline puts back once the connect is over, so that later reads
   // and writes wait as before.
   S64 armConnectDeadline();
   void restoreDeadline(S64 deadline) { mDeadlineMs = deadline; }
   // Milliseconds left until the deadline (0 once it has passed); -1 when
   // none is armed.
   S32 timeLeft() const;

private:
   int mHandle = -1;
   bool mBlocking = true;
   S32 mConnectTimeoutMs = -1;
   S64 mDeadlineMs = -1; // on the deadline clock; -1: none
   std::atomic<bool> mShutDown{false};
   std::mutex mWriteLock;
};
} // namespace Thaumarchs::GameServer

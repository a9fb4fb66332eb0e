// BackgroundConnect: makes a socket's connection on a thread of its own, so
// that no server can keep the main thread waiting. The thread looks the host
// up, connects and, for TLS, shakes hands, all within the socket's connect
// timeout (socket.h); the main thread asks from its own polls whether that
// is over and then takes the connected socket or the failure's text.
//
// Giving up: destroying the object before it is done shuts the socket down,
// which ends the thread's waits at once, and joins the thread (a name look-up
// under way still finishes first: the system's resolver has limits of its
// own). The socket belongs to the object until takeSocket hands it over; the
// thread touches nothing else.
//
// Made and used on one thread (the main thread); only run is the other one.
#pragma once

#include "platform/platformThread.h"
#include "platform/types.h"

#include <atomic>
#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class Socket;

class BackgroundConnect : private Thread
{
public:
   // Starts connecting socket (made, not yet connected) to host and port.
   BackgroundConnect(std::shared_ptr<Socket> socket, const std::string& host, U16 port);
   ~BackgroundConnect() override;
   BackgroundConnect(const BackgroundConnect&) = delete;
   BackgroundConnect& operator=(const BackgroundConnect&) = delete;

   // The thread has finished, connected or not.
   bool isDone() const { return mDone.load(std::memory_order_acquire); }
   // Waits until it is done.
   void waitUntilDone() { join(); }
   // Once done: the connected socket (handed over once), or null when the
   // connect failed.
   std::shared_ptr<Socket> takeSocket();
   // Once done: why the connect failed ("Invalid address.", "Connection
   // Failed", "Server connection timeout", a TLS failure, "Unknown error");
   // empty when it succeeded.
   const std::string& getError() const { return mError; }

private:
   S32 run(void* data) override;

   std::shared_ptr<Socket> mSocket;
   std::string mHost;
   U16 mPort;
   std::string mError;
   std::atomic<bool> mDone{false};
};
} // namespace Thaumarchs::GameServer

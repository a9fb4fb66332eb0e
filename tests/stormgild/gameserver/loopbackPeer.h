// The test's end of a stream connection: a loopback TCP listener whose
// accepted end the test plays with plain system calls, and the two calls that
// write all of a byte string to such an end and gather what arrived on it.
#pragma once

#include "platform/types.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// Writes every byte to the connection end handle.
inline void sendAll(int handle, const std::vector<U8>& bytes)
{
   size_t done = 0;
   while (done < bytes.size())
   {
      ssize_t sent = ::send(handle, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      ASSERT_GT(sent, 0);
      done += size_t(sent);
   }
}

// Every byte that has arrived on handle, waiting up to waitMs for the first.
inline std::vector<U8> receiveArrived(int handle, int waitMs = 0)
{
   std::vector<U8> bytes;
   pollfd entry{handle, POLLIN, 0};
   while (::poll(&entry, 1, bytes.empty() ? waitMs : 0) == 1 && (entry.revents & POLLIN))
   {
      U8 chunk[4096];
      ssize_t got = ::recv(handle, chunk, sizeof(chunk), 0);
      if (got <= 0)
         break;
      bytes.insert(bytes.end(), chunk, chunk + got);
   }
   return bytes;
}

// A TCP listener on a free loopback port with a queue of backlog
// connections; its handle, with its address in address.
inline int openLoopbackListener(int backlog, sockaddr_in& address)
{
   int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   address = sockaddr_in{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t size = sizeof(address);
   EXPECT_EQ(0, ::bind(handle, reinterpret_cast<sockaddr*>(&address), size));
   EXPECT_EQ(0, ::listen(handle, backlog));
   ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
   return handle;
}

// A loopback TCP listener the test accepts on by hand; it keeps the last
// accepted end and closes it with itself.
class LoopbackListener
{
public:
   LoopbackListener()
   {
      sockaddr_in address;
      mHandle = openLoopbackListener(4, address);
      mPort = ntohs(address.sin_port);
   }
   ~LoopbackListener()
   {
      closePeer();
      ::close(mHandle);
   }
   LoopbackListener(const LoopbackListener&) = delete;
   LoopbackListener& operator=(const LoopbackListener&) = delete;

   U16 port() const { return mPort; }
   // Accepts the pending connection (waiting for it at most 30 s: a loaded
   // machine may take long to make it) in place of the end kept so far; -1
   // when none came.
   int accept()
   {
      closePeer();
      pollfd entry{mHandle, POLLIN, 0};
      if (::poll(&entry, 1, 30000) != 1)
         return -1;
      mPeer = ::accept4(mHandle, nullptr, nullptr, SOCK_CLOEXEC);
      return mPeer;
   }
   int peer() const { return mPeer; }
   void closePeer()
   {
      if (mPeer >= 0)
         ::close(mPeer);
      mPeer = -1;
   }

private:
   int mHandle = -1;
   int mPeer = -1;
   U16 mPort = 0;
};

// A loopback listener that answers no further connection request: its queue
// is full of connections nobody accepts, so a new connect waits for an
// answer that never comes. silent() is false on a system that answered every
// request anyway (the test then has nothing to show).
class SilentListener
{
public:
   SilentListener()
   {
      sockaddr_in address;
      mHandle = openLoopbackListener(0, address);
      mPort = ntohs(address.sin_port);
      while (!mSilent && mWaiting.size() < 8)
      {
         int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
         ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
         mWaiting.push_back(client);
         pollfd entry{client, POLLOUT, 0};
         mSilent = ::poll(&entry, 1, 200) == 0;
      }
   }
   ~SilentListener()
   {
      for (int client : mWaiting)
         ::close(client);
      ::close(mHandle);
   }
   SilentListener(const SilentListener&) = delete;
   SilentListener& operator=(const SilentListener&) = delete;

   bool silent() const { return mSilent; }
   U16 port() const { return mPort; }

private:
   int mHandle = -1;
   U16 mPort = 0;
   bool mSilent = false;
   std::vector<int> mWaiting;
};


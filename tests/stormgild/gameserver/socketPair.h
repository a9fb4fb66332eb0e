// A connected pair of stream sockets for the frame tests: the code under test
// reads and writes through a Socket on one end, the test plays the peer on
// the other with plain system calls.
#pragma once

#include "stormgild/gameserver/socket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

class SocketPair
{
public:
   SocketPair()
   {
      int handles[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handles) != 0)
         ADD_FAILURE() << "socketpair failed";
      client = std::make_unique<Thaumarchs::GameServer::Socket>(handles[0]);
      mPeer = handles[1];
   }
   ~SocketPair() { closePeer(); }

   // Writes bytes to the client's end.
   void feed(const std::vector<U8>& bytes)
   {
      size_t done = 0;
      while (done < bytes.size())
      {
         ssize_t sent = ::send(mPeer, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
         ASSERT_GT(sent, 0);
         done += size_t(sent);
      }
   }
   // Every byte the client has written so far.
   std::vector<U8> drain()
   {
      std::vector<U8> bytes;
      pollfd entry{mPeer, POLLIN, 0};
      while (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN))
      {
         U8 chunk[4096];
         ssize_t got = ::recv(mPeer, chunk, sizeof(chunk), 0);
         if (got <= 0)
            break;
         bytes.insert(bytes.end(), chunk, chunk + got);
      }
      return bytes;
   }
   void closePeer()
   {
      if (mPeer >= 0)
         ::close(mPeer);
      mPeer = -1;
   }

   std::unique_ptr<Thaumarchs::GameServer::Socket> client;

private:
   int mPeer = -1;
};

// A connected pair of stream sockets for the frame tests: the code under test
// reads and writes through a Socket on one end, the test plays the peer on
// the other with plain system calls.
#pragma once

#include "stormgild/gameserver/wire/socket.h"

#include "loopbackPeer.h"

#include <gtest/gtest.h>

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
   void feed(const std::vector<U8>& bytes) { sendAll(mPeer, bytes); }
   // Every byte the client has written so far.
   std::vector<U8> drain() { return receiveArrived(mPeer); }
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

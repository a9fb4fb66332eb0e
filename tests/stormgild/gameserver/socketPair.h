// A connected pair of stream sockets for the frame tests: the code under test
// reads and writes through a Socket on one end, the test plays the peer on
// the other with plain system calls.
#pragma once

#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/socket.h"

#include "loopbackPeer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>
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
   // The frames the client has written so far: each one's type and body.
   std::vector<std::pair<U8, std::vector<U8>>> drainFrames()
   {
      const std::vector<U8> bytes = drain();
      std::vector<std::pair<U8, std::vector<U8>>> frames;
      const size_t header = Thaumarchs::GameServer::NetworkMessage::HeaderSize;
      size_t at = 0;
      while (at + header <= bytes.size())
      {
         const size_t length = (size_t(bytes[at + 3]) << 24) | (size_t(bytes[at + 4]) << 16) |
                               (size_t(bytes[at + 5]) << 8) | size_t(bytes[at + 6]);
         const size_t body = at + header;
         if (body + length > bytes.size())
            break;
         frames.emplace_back(bytes[at + 2], std::vector<U8>(bytes.begin() + body,
                                                            bytes.begin() + body + length));
         at = body + length;
      }
      EXPECT_EQ(at, bytes.size()) << "a frame cut short";
      return frames;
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

// The match traffic fixtures (tests/fixtures/match, written by
// makeMatchTraffic.py) received as the connection's reader receives them:
// whole frames through a socket, each read by the receive factory.
#pragma once

#include "stormgild/gameserver/wire/networkMessage.h"

#include "../../core/consoleCapture.h"
#include "socketPair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace matchTraffic
{
using namespace Thaumarchs::GameServer;
using Bytes = std::vector<U8>;

inline Bytes fixture(const std::string& name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/match/" + name + ".bin", std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What the receive factory makes of one frame; the frame must be read
// whole (no warning about bytes left) and be of class T.
template <class T>
std::unique_ptr<T> receiveWhole(const Bytes& frame)
{
   SocketPair pair;
   pair.feed(frame);
   ConsoleCapture capture;
   std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(pair.client.get());
   EXPECT_TRUE(capture.warnings().empty()) << "the frame was not read whole";
   auto* typed = dynamic_cast<T*>(message.get());
   EXPECT_NE(nullptr, typed);
   if (!typed)
      return nullptr;
   message.release();
   return std::unique_ptr<T>(typed);
}

// The frame's body with its header rewritten for a shorter length.
inline Bytes cutShort(const Bytes& frame, size_t bodyBytes)
{
   Bytes cut(frame.begin(), frame.begin() + 7 + bodyBytes);
   cut[3] = U8(bodyBytes >> 24);
   cut[4] = U8(bodyBytes >> 16);
   cut[5] = U8(bodyBytes >> 8);
   cut[6] = U8(bodyBytes);
   return cut;
}
} // namespace matchTraffic

// ChatOutbox: the bytes waiting to go to the chat server. A send builds its
// frame into the outbox and hands the socket what it takes at once without
// waiting; the rest goes out on the next polls. So a server that stops
// reading never holds up the main thread: its bytes wait here, and once
// more than MaxPendingBytes would wait, the outbox refuses to take more and
// counts as overflowed, which ends the connection at the next poll
// (chatConnection.h). Main thread only.
#pragma once

#include "platform/types.h"

#include <vector>

namespace Thaumarchs::GameServer
{
class Socket;
}

namespace Thaumarchs::Chat
{
class ChatMessage;

class ChatOutbox
{
public:
   // Room for a few hundred of the longest frames the client sends.
   static constexpr size_t MaxPendingBytes = 256 * 1024;
   // The reason an overflowed outbox ends the connection with.
   static constexpr const char* OverflowText = "The chat server does not take what is sent to it.";

   // Queues message's frame and sends what the socket takes now. A frame
   // that would leave more than MaxPendingBytes waiting is not queued: the
   // outbox overflows and this throws GameServer::SocketException with
   // OverflowText; socket errors pass through.
   void send(const ChatMessage& message, GameServer::Socket& socket);
   // Sends what waits, as far as the socket takes it without waiting.
   void flush(GameServer::Socket& socket);
   bool hasOverflowed() const { return mOverflowed; }
   size_t getPendingBytes() const { return mBytes.size() - mStart; }
   void clear();

private:
   std::vector<U8> mBytes;
   size_t mStart = 0; // the first byte not sent yet
   bool mOverflowed = false;
};
} // namespace Thaumarchs::Chat

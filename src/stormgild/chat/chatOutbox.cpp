/*
 * Queues built frames and sends them in order as the socket accepts them. send appends a frame
 * behind the waiting bytes and calls flush, which moves mStart past whatever was taken.
 */
#include "stormgild/chat/chatOutbox.h"

#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/utility/exception.h"

#include <climits>

namespace Thaumarchs::Chat
{
void ChatOutbox::send(const ChatMessage& message, GameServer::Socket& socket)
{
   BufferStream frame;
   ChatMessage::buildFrame(message, frame);
   // The check precedes the insert, so no part of a refused frame is queued. With 262000 bytes
   // waiting, a 200-byte frame exceeds 262144 and is refused, as is every later frame until clear.
   if (mOverflowed || getPendingBytes() + frame.size() > MaxPendingBytes)
   {
      mOverflowed = true;
      throw GameServer::SocketException(OverflowText);
   }
   if (mStart > 0 && mStart >= mBytes.size() / 2)
   {
      mBytes.erase(mBytes.begin(), mBytes.begin() + std::ptrdiff_t(mStart));
      mStart = 0;
   }
   mBytes.insert(mBytes.end(), frame.data(), frame.data() + frame.size());
   flush(socket);
}

void ChatOutbox::flush(GameServer::Socket& socket)
{
   while (getPendingBytes() > 0)
   {
      // The socket takes a signed 32-bit count, so larger amounts go in several sends.
      size_t chunk = getPendingBytes() < size_t(INT_MAX) ? getPendingBytes() : size_t(INT_MAX);
      S32 sent = socket.send(mBytes.data() + mStart, S32(chunk));
      if (sent <= 0)
         break;
      mStart += size_t(sent);
   }
   if (mStart == mBytes.size())
   {
      mBytes.clear();
      mStart = 0;
   }
}

void ChatOutbox::clear()
{
   mBytes.clear();
   mStart = 0;
   mOverflowed = false;
}
} // namespace Thaumarchs::Chat

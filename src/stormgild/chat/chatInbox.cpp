/*
 * Buffers socket bytes and cuts them into messages. fill adds bytes at the end of mBytes through
 * append, and next parses from mStart and moves it past each complete frame. Used bytes stay in
 * front of mStart until append removes them or next finds everything consumed.
 */
#include "stormgild/chat/chatInbox.h"

#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/chatReader.h"
#include "stormgild/gameserver/wire/socket.h"

#include <utility>

namespace Thaumarchs::Chat
{
U32 ChatInbox::fill(GameServer::Socket& socket, U32 maxBytes)
{
   // The exchange empties mSocketError before throwing, so a kept error is reported once and the
   // call after that reads the socket again.
   if (mSocketError)
      std::rethrow_exception(std::exchange(mSocketError, nullptr));
   U32 total = 0;
   U8 chunk[16384];
   try
   {
      while (total < maxBytes && socket.isReadable())
      {
         // With maxBytes 20000 the first receive may take 16384 bytes and, if that fills, the
         // second at most 3616.
         U32 room = maxBytes - total;
         S32 got = socket.receive(chunk, S32(room < sizeof(chunk) ? room : sizeof(chunk)));
         if (got <= 0)
            break;
         append(chunk, size_t(got));
         total += U32(got);
      }
   }
   catch (...)
   {
      if (total == 0)
         throw;
      mSocketError = std::current_exception();
   }
   return total;
}

void ChatInbox::append(const U8* bytes, size_t count)
{
   if (mStart > 0 && mStart >= mBytes.size() / 2)
   {
      mBytes.erase(mBytes.begin(), mBytes.begin() + std::ptrdiff_t(mStart));
      mStart = 0;
   }
   mBytes.insert(mBytes.end(), bytes, bytes + count);
}

std::unique_ptr<ChatMessage> ChatInbox::next()
{
   // The reader works on the unused bytes, and mStart moves only after a successful read, so an
   // incomplete frame is parsed again from its first byte next time.
   ChatReader reader(mBytes.data() + mStart, mBytes.size() - mStart);
   try
   {
      std::unique_ptr<ChatMessage> message = ChatMessage::read(reader);
      mStart += reader.getPosition();
      if (mStart == mBytes.size())
      {
         mBytes.clear();
         mStart = 0;
      }
      return message;
   }
   catch (const FrameIncomplete&)
   {
      return nullptr;
   }
}

void ChatInbox::clear()
{
   mBytes.clear();
   mStart = 0;
   mSocketError = nullptr;
}
} // namespace Thaumarchs::Chat

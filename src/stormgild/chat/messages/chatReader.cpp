/*
 * Reads big-endian values from a byte buffer that may hold only part of a frame. Reads go through
 * need, which checks the bounds before mPosition moves.
 */
#include "stormgild/chat/messages/chatReader.h"

#include "stormgild/utility/exception.h"

#include <cstring>

namespace Thaumarchs::Chat
{
void ChatReader::need(U64 count) const
{
   // The sum is 64-bit so that a huge count cannot wrap past the checks. The frame limit comes
   // first: a frame that can never fit must fail instead of being reported as incomplete.
   U64 end = U64(mPosition) + count;
   if (end > MaxFrameBytes)
      throw GameServer::ProtocolException("Chat frame larger than " +
                                          std::to_string(MaxFrameBytes) + " bytes");
   if (end > mCount)
      throw FrameIncomplete();
}

void ChatReader::readBytes(void* out, U32 count)
{
   need(count);
   // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
   if (count > 0)
      std::memcpy(out, mBytes + mPosition, count);
   mPosition += count;
}

U8 ChatReader::readU8()
{
   U8 value;
   readBytes(&value, 1);
   return value;
}

U16 ChatReader::readU16()
{
   U8 b[2];
   readBytes(b, 2);
   return U16((b[0] << 8) | b[1]);
}

U32 ChatReader::readU32()
{
   U8 b[4];
   readBytes(b, 4);
   return (U32(b[0]) << 24) | (U32(b[1]) << 16) | (U32(b[2]) << 8) | U32(b[3]);
}

std::string ChatReader::readString()
{
   U16 length = readU16();
   need(length);
   const char* text = reinterpret_cast<const char*>(mBytes + mPosition);
   // Moves past the full length, even when a zero byte ends the returned text earlier.
   mPosition += length;
   // The client holds texts up to their first zero byte, as it writes them.
   return std::string(text, strnlen(text, length));
}

std::vector<U8> ChatReader::readBlock(U32 maxBytes)
{
   U32 length = readU32();
   if (length > maxBytes)
      throw GameServer::ProtocolException("Chat block of " + std::to_string(length) +
                                          " bytes exceeds the limit of " +
                                          std::to_string(maxBytes));
   std::vector<U8> block(length);
   readBytes(block.data(), length);
   return block;
}

U32 ChatReader::readCount(U32 minEntryBytes)
{
   // Read as signed, so 0xFFFFFFFF is -1 and counts as an empty list.
   S32 count = S32(readU32());
   if (count <= 0)
      return 0;
   if (U64(mPosition) + U64(count) * minEntryBytes > MaxFrameBytes)
      throw GameServer::ProtocolException("Chat list of " + std::to_string(count) +
                                          " entries does not fit a frame");
   return U32(count);
}
} // namespace Thaumarchs::Chat

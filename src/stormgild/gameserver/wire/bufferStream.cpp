/*
 * Packs values by splitting them into high and low halves down to single bytes, so the output is
 * big-endian whatever the host's byte order; strings and whole buffers are appended through
 * writeBytes.
 */
#include "stormgild/gameserver/wire/bufferStream.h"

#include "stormgild/utility/exception.h"

#include <cstring>

namespace Thaumarchs::GameServer
{
BufferStream::~BufferStream()
{
   // A plain memset right before the memory is freed could be optimised away; this call is not.
   explicit_bzero(mBytes.data(), mBytes.size());
}

void BufferStream::writeU16(U16 value)
{
   writeU8(U8(value >> 8));
   writeU8(U8(value));
}

void BufferStream::writeU32(U32 value)
{
   // 0x12345678 goes out as 0x1234, then 0x5678.
   writeU16(U16(value >> 16));
   writeU16(U16(value));
}

void BufferStream::writeF32(F32 value)
{
   U32 bits;
   std::memcpy(&bits, &value, sizeof(bits));
   writeU32(bits);
}

void BufferStream::writeString(const char* text)
{
   writeString(text ? std::string(text) : std::string());
}

void BufferStream::writeString(const std::string& text)
{
   // Tested before anything is appended, so a throw leaves the buffer unchanged; 65536 bytes would
   // otherwise wrap to a length of 0.
   if (text.size() > MaxStringLength)
      throw ProtocolException("String too long for a message: " + std::to_string(text.size()) +
                              " bytes");
   writeU16(U16(text.size()));
   writeBytes(text.data(), U32(text.size()));
}

void BufferStream::writeBuffer(const BufferStream& other)
{
   if (&other == this)
   {
      std::vector<U8> copy = mBytes;
      writeBytes(copy.data(), U32(copy.size()));
      return;
   }
   writeBytes(other.data(), other.size());
}

void BufferStream::writeBytes(const void* bytes, U32 count)
{
   const U8* at = static_cast<const U8*>(bytes);
   mBytes.insert(mBytes.end(), at, at + count);
}
} // namespace Thaumarchs::GameServer

// BufferStream: the bytes of one message body (or one whole frame) as they
// are packed. Writing appends; the buffer is only ever read as a whole.
//
// A login carries the player's password, so the bytes are zeroed when the
// buffer goes away, and the first ReservedSize bytes are reserved up front
// so that a message of that size never leaves a copy behind in a block freed
// by growing.
//
// Field encodings, all integers big-endian:
//   u8, bool (1 byte: 1 true, 0 false), u16, u32 (i32 as its two's
//   complement u32), f32 (the IEEE bit pattern as a u32),
//   string = u16 n + n bytes, no terminator (a null text is n = 0).
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class BufferStream
{
public:
   // Longest text a string field carries.
   static constexpr U32 MaxStringLength = 0xFFFF;
   static constexpr U32 ReservedSize = 1024;

   BufferStream() { mBytes.reserve(ReservedSize); }
   ~BufferStream();
   BufferStream(const BufferStream&) = delete;
   BufferStream& operator=(const BufferStream&) = delete;

   void writeU8(U8 value) { mBytes.push_back(value); }
   void writeBool(bool value) { writeU8(value ? 1 : 0); }
   void writeU16(U16 value);
   void writeU32(U32 value);
   void writeF32(F32 value);
   // A null text is written as the empty string. A text longer than
   // MaxStringLength throws ProtocolException: a string field cannot hold it.
   void writeString(const char* text);
   void writeString(const std::string& text);
   // Appends all bytes of other, with no length in front.
   void writeBuffer(const BufferStream& other);
   void writeBytes(const void* bytes, U32 count);

   U32 size() const { return U32(mBytes.size()); }
   const U8* data() const { return mBytes.data(); }
   const std::vector<U8>& bytes() const { return mBytes; }
   void clear() { mBytes.clear(); }

private:
   std::vector<U8> mBytes;
};
} // namespace Thaumarchs::GameServer

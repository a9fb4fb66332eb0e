// ChatReader: reads the fields of received chat frames from the bytes the
// connection has gathered so far.
//
// A chat frame carries no length: only its type's layout says where it ends.
// The reader therefore decodes straight from the receive buffer, and a field
// that reaches past the bytes gathered throws FrameIncomplete: not an error,
// the frame is decoded again from its start once more bytes arrived. Limits
// keep a hostile peer from making the client wait or allocate without bound:
// a frame that needs more than MaxFrameBytes, a list whose count could not
// fit such a frame and a login challenge above MaxChallengeBytes are
// protocol errors (GameServer::ProtocolException).
//
// Encodings, all integers big-endian (network order):
//   u8, u16, u32
//   string = u16 n, then n bytes, no terminator (n = 0: the empty text);
//            the text read ends at its first zero byte
//   block  = u32 n, then n bytes
//   count  = u32 read as signed: 0 or the top bit set means no entries
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::Chat
{
// Thrown when a frame needs more bytes than have arrived.
struct FrameIncomplete
{
};

class ChatReader
{
public:
   // Largest frame the client accepts, header included.
   static constexpr U32 MaxFrameBytes = 4u << 20;
   // Largest login challenge the client accepts.
   static constexpr U32 MaxChallengeBytes = 1024;

   // Reads from the count bytes at bytes; the reader borrows them.
   ChatReader(const U8* bytes, size_t count) : mBytes(bytes), mCount(count) {}

   U8 readU8();
   U16 readU16();
   U32 readU32();
   std::string readString();
   // A block of at most maxBytes bytes.
   std::vector<U8> readBlock(U32 maxBytes);
   // A list count; minEntryBytes is the least an entry takes on the wire.
   U32 readCount(U32 minEntryBytes);

   // Bytes of the frame decoded so far.
   size_t getPosition() const { return mPosition; }

private:
   // Makes sure count more bytes are there.
   void need(U64 count) const;
   void readBytes(void* out, U32 count);

   const U8* mBytes;
   size_t mCount;
   size_t mPosition = 0;
};
} // namespace Thaumarchs::Chat

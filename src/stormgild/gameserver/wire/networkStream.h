// NetworkStream: reads the fields of a message from the game-server socket
// and gathers the fields of an outgoing one until flush.
//
// Outside a frame every read goes to the socket (readFully). Inside a frame
// (readFrameBody) the whole body is in memory and every read must fit in the
// bytes left: a field, a counted list or a blob that reaches past the end of
// the body throws ProtocolException, so a message can never read into the
// next frame. Reads of a wrong-sized field are never guessed at.
//
// blob layout:
//   u32 magic 0xF14E5EED | u32 length | u8 flag (1 = zlib stream)
//   length 0: nothing more, no data, whatever the flag says
//   flag 1:   u32 uncompressed size, then length bytes of zlib data
//   else:     length raw bytes
#pragma once

#include "core/color.h"
#include "stormgild/gameserver/wire/bufferStream.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class Socket;

// A blob's data, owned; size bytes followed by one zero byte, or null with
// size 0.
struct Blob
{
   std::unique_ptr<U8[]> data;
   U32 size = 0;
};

class NetworkStream
{
public:
   static constexpr U32 BlobMagic = 0xF14E5EED;
   // Largest blob, stored or inflated, that a reader accepts: a size beyond it
   // is a protocol error, never an allocation.
   static constexpr U32 MaxBlobSize = 16u << 20;
   // The most a deflate stream grows by (zlib's limit is about 1032:1): an
   // inflated size announced beyond that is a lie and is refused before
   // anything is allocated.
   static constexpr U32 MaxInflateRatio = 1032;

   // The stream never deletes its socket. A null socket throws "Invalid socket".
   explicit NetworkStream(Socket* socket);

   // Reads the length bytes of a frame's body; later reads come from them.
   void readFrameBody(U32 length);
   // Bytes of the current body not read yet (0 outside a frame).
   U32 getFrameRemaining() const { return U32(mBody.size() - mBodyPos); }

   U8 readU8();
   // True only for the byte 1.
   bool readBool();
   U16 readU16();
   U32 readU32();
   S32 readS32() { return S32(readU32()); }
   F32 readF32();
   // A string field as a new zero-terminated text; null for the empty string.
   std::unique_ptr<char[]> readText();
   // A string field; the text ends at its first zero byte, if any.
   std::string readString();
   // A colour field (red, green, blue) with alpha 255, built as
   // Colour(red, green, blue, alpha).
   template <typename Colour>
   Colour readColor()
   {
      U8 rgb[3];
      readBytes(rgb, 3);
      return Colour(rgb[0], rgb[1], rgb[2], U8(255));
   }
   // A colour field as fractions, each byte x 1/255 (0.003921569), alpha 1.
   ColorF readColorF();
   // A blob field. A wrong magic logs "MAGIC NUMBER: %d" and throws
   // "Magic number is incorrect!"; zlib data that does not inflate gives an
   // empty blob (not an error); a size beyond MaxBlobSize, or compressed data
   // that does not inflate to exactly the announced size, throws
   // ProtocolException.
   Blob readBlob();
   // The u32 count of a list whose items take at least minItemBytes each;
   // inside a frame a count the body cannot hold throws ProtocolException.
   U32 readCount(U32 minItemBytes);
   // The same for an i32 count where 0 or less means no items, and for a u16
   // and a u8 taken as signed.
   U32 readSignedCount(U32 minItemBytes);
   U32 readSignedShortCount(U32 minItemBytes);
   U32 readSignedByteCount(U32 minItemBytes);
   void readBytes(void* buffer, U32 count);

   void writeU8(U8 value) { mPending.writeU8(value); }
   void writeBool(bool value) { mPending.writeBool(value); }
   void writeU16(U16 value) { mPending.writeU16(value); }
   void writeU32(U32 value) { mPending.writeU32(value); }
   void writeString(const char* text) { mPending.writeString(text); }
   void writeBuffer(const BufferStream& buffer) { mPending.writeBuffer(buffer); }
   // Hands everything written to the socket in one writeFully call.
   void flush();

private:
   bool inFrame() const { return mFramed; }
   void checkCount(U64 items, U32 minItemBytes);
   U32 checkSignedCount(S32 count, U32 minItemBytes);
   void checkBlobLength(U32 length);
   Blob readStoredBlob(U32 length);
   Blob readCompressedBlob(U32 length);

   Socket* mSocket;
   BufferStream mPending;
   bool mFramed = false;
   std::vector<U8> mBody;
   size_t mBodyPos = 0;
};

// Reads count records of T, each made fresh, held by a shared pointer and
// read by its unpack, and hands each to keep (which may drop it).
template <class T, class Keep>
void readRecords(NetworkStream& stream, U32 count, Keep keep)
{
   for (U32 i = 0; i < count; ++i)
   {
      auto record = std::make_shared<T>();
      record->unpack(stream);
      keep(record);
   }
}
} // namespace Thaumarchs::GameServer

/*
 * Decodes big-endian wire values from one of two sources: a message body that readFrameBody has
 * buffered whole, or the socket itself when no frame is open. The typed readers build on
 * readBytes, which picks the source, so they work the same in both cases. Inside a frame a read
 * past the end throws ProtocolException instead of running on into the next message, and list
 * counts and blob lengths are checked before memory is set aside for them. Output goes the other
 * way: it gathers in mPending until flush writes it.
 */
#include "stormgild/gameserver/networkStream.h"

#include "console/console.h"
#include "stormgild/gameserver/socket.h"
#include "stormgild/utility/exception.h"

#include <zlib.h>

#include <cstring>

namespace Thaumarchs::GameServer
{
NetworkStream::NetworkStream(Socket* socket) : mSocket(socket)
{
   if (!mSocket)
      throw SocketException("Invalid socket");
}

void NetworkStream::readFrameBody(U32 length)
{
   mBody.assign(length, 0);
   mBodyPos = 0;
   // Cleared until the body has arrived, so a readFully that throws does not leave a half-filled
   // buffer marked as a frame.
   mFramed = false;
   if (length > 0)
      mSocket->readFully(mBody.data(), S32(length));
   mFramed = true;
}

void NetworkStream::readBytes(void* buffer, U32 count)
{
   if (count == 0)
      return;
   if (!inFrame())
   {
      mSocket->readFully(buffer, S32(count));
      return;
   }
   // Checked before the copy, so a failed read leaves mBodyPos where it was.
   if (count > getFrameRemaining())
      throw ProtocolException("Message body too short: " + std::to_string(count) +
                              " bytes wanted, " + std::to_string(getFrameRemaining()) +
                              " left");
   std::memcpy(buffer, mBody.data() + mBodyPos, count);
   mBodyPos += count;
}

U8 NetworkStream::readU8()
{
   U8 value;
   readBytes(&value, 1);
   return value;
}

bool NetworkStream::readBool()
{
   // Only 1 is true; 2 or 255 reads as false.
   return readU8() == 1;
}

U16 NetworkStream::readU16()
{
   U8 b[2];
   readBytes(b, 2);
   return U16((b[0] << 8) | b[1]);
}

U32 NetworkStream::readU32()
{
   U8 b[4];
   readBytes(b, 4);
   // Each byte is widened before its shift: a U8 would promote to a signed int, and 0x80 shifted
   // by 24 would reach the sign bit.
   return (U32(b[0]) << 24) | (U32(b[1]) << 16) | (U32(b[2]) << 8) | U32(b[3]);
}

F32 NetworkStream::readF32()
{
   U32 bits = readU32();
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

std::unique_ptr<char[]> NetworkStream::readText()
{
   U16 length = readU16();
   if (length == 0)
      return nullptr;
   // make_unique zeroes the array, so the extra byte terminates the text.
   auto text = std::make_unique<char[]>(size_t(length) + 1);
   readBytes(text.get(), length);
   return text;
}

std::string NetworkStream::readString()
{
   std::unique_ptr<char[]> text = readText();
   // The copy ends at the first zero byte, though the stream has moved past the full announced
   // length.
   return text ? std::string(text.get()) : std::string();
}

U32 NetworkStream::readCount(U32 minItemBytes)
{
   U32 count = readU32();
   checkCount(count, minItemBytes);
   return count;
}

U32 NetworkStream::readSignedCount(U32 minItemBytes)
{
   return checkSignedCount(readS32(), minItemBytes);
}

U32 NetworkStream::readSignedShortCount(U32 minItemBytes)
{
   // The S16 cast comes before the widening, so 0xFFFF becomes -1 and counts as no items, not as
   // 65535.
   return checkSignedCount(S16(readU16()), minItemBytes);
}

U32 NetworkStream::readSignedByteCount(U32 minItemBytes)
{
   return checkSignedCount(S8(readU8()), minItemBytes);
}

U32 NetworkStream::checkSignedCount(S32 count, U32 minItemBytes)
{
   if (count <= 0)
      return 0;
   checkCount(U32(count), minItemBytes);
   return U32(count);
}

void NetworkStream::checkCount(U64 items, U32 minItemBytes)
{
   // The U64 product cannot wrap: 0x40000000 items of 4 bytes would come to 0 in 32 bits and pass.
   // Outside a frame there is no known end to check against.
   if (inFrame() && items * minItemBytes > getFrameRemaining())
      throw ProtocolException("A list of " + std::to_string(items) +
                              " items does not fit in the message body");
}

// --- blobs ---------------------------------------------------------------------

Blob NetworkStream::readBlob()
{
   U32 magic = readU32();
   if (magic != BlobMagic)
   {
      Con::errorf("MAGIC NUMBER: %d", S32(magic));
      throw ProtocolException("Magic number is incorrect!");
   }
   U32 length = readU32();
   // Read before the length test, so an empty blob still consumes its whole nine-byte header.
   U8 flag = readU8();
   if (length == 0)
      return Blob();
   if (length > MaxBlobSize)
      throw ProtocolException("Blob too large: " + std::to_string(length) + " bytes");
   return flag == 1 ? readCompressedBlob(length) : readStoredBlob(length);
}

void NetworkStream::checkBlobLength(U32 length)
{
   if (inFrame() && length > getFrameRemaining())
      throw ProtocolException("A blob of " + std::to_string(length) +
                              " bytes does not fit in the message body");
}

Blob NetworkStream::readStoredBlob(U32 length)
{
   checkBlobLength(length);
   Blob blob;
   blob.data = std::make_unique<U8[]>(U64(length) + 1);
   readBytes(blob.data.get(), length);
   blob.size = length;
   return blob;
}

// Inflates in one call into a buffer of the announced size; what does not
// inflate (a bad stream, a missing dictionary) leaves an empty blob.
Blob NetworkStream::readCompressedBlob(U32 length)
{
   U32 fullSize = readU32();
   if (fullSize > MaxBlobSize)
      throw ProtocolException("Blob too large: " + std::to_string(fullSize) + " bytes");
   // The length covers the packed bytes alone, not the full size just read.
   checkBlobLength(length);
   std::vector<U8> packed(length);
   readBytes(packed.data(), length);

   Blob blob;
   blob.data = std::make_unique<U8[]>(U64(fullSize) + 1);
   z_stream zs{};
   if (inflateInit(&zs) != Z_OK)
      return Blob();
   zs.next_in = packed.data();
   zs.avail_in = length;
   zs.next_out = blob.data.get();
   zs.avail_out = fullSize;
   int result = inflate(&zs, Z_NO_FLUSH);
   blob.size = U32(zs.total_out);
   inflateEnd(&zs);
   // Any other result keeps the bytes inflated so far, so blob.size can be below the announced
   // size.
   if (result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_DATA_ERROR ||
       result == Z_STREAM_ERROR || blob.size == 0)
      return Blob();
   return blob;
}

void NetworkStream::flush()
{
   if (mPending.size() == 0)
      return;
   mSocket->writeFully(mPending.data(), S32(mPending.size()));
   mPending.clear();
}
} // namespace Thaumarchs::GameServer

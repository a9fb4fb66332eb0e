/*
 * Decodes big-endian fields, counted lists and blobs, and sends gathered output. Every field
 * reader ends in readBytes, which takes bytes from the socket until readFrameBody has loaded a
 * body, and from that body afterwards. Inside a frame, counts and blob lengths are compared with
 * the bytes left before anything is sized by them. Written fields collect in a buffer that reaches
 * the socket only through flush. Nothing here locks, so a stream belongs to one thread at a time.
 */
#include "stormgild/gameserver/wire/networkStream.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/socket.h"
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
   mFramed = false;
   if (length > 0)
      mSocket->readFully(mBody.data(), S32(length));
   // Set only once the whole body has arrived, so a failed read leaves the stream outside a frame.
   // An empty body counts as a frame too: reading even one byte from it throws instead of going on
   // to the socket.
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
   // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
   // fit a signed int.
   return (U32(b[0]) << 24) | (U32(b[1]) << 16) | (U32(b[2]) << 8) | U32(b[3]);
}

F32 NetworkStream::readF32()
{
   U32 bits = readU32();
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

ColorF NetworkStream::readColorF()
{
   constexpr F32 perByte = 0.003921569f;
   U8 rgb[3];
   readBytes(rgb, 3);
   return ColorF(rgb[0] * perByte, rgb[1] * perByte, rgb[2] * perByte, 1.0f);
}

std::unique_ptr<char[]> NetworkStream::readText()
{
   U16 length = readU16();
   if (length == 0)
      return nullptr;
   // make_unique zeroes the array, so the extra byte is already the terminator.
   auto text = std::make_unique<char[]>(size_t(length) + 1);
   readBytes(text.get(), length);
   return text;
}

std::string NetworkStream::readString()
{
   std::unique_ptr<char[]> text = readText();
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
   // The cast gives the sign: 0xFFFF becomes -1 and so no items, while 0x7FFF is the largest
   // count.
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
   // The product is taken in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
   // pass. Outside a frame there is no length to compare with, so any count passes.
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
   U8 flag = readU8();
   // Tested after the flag is read, so that an empty blob still leaves the stream at the next
   // field.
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
   // Checked before the allocation; readBytes would catch the overrun only after it.
   checkBlobLength(length);
   Blob blob;
   blob.data = std::make_unique<U8[]>(U64(length) + 1);
   readBytes(blob.data.get(), length);
   blob.size = length;
   return blob;
}

// Inflates in one call into a buffer of the announced size. The announced
// size is checked twice: before allocating, against the most that zlib can
// make of the stored bytes, and after inflating, against what came out (the
// stream must end exactly there). The stored bytes are read first, so that a
// refused blob leaves the stream at the next field. Data zlib refuses (a bad
// stream, a missing dictionary) leaves an empty blob, not an error.
Blob NetworkStream::readCompressedBlob(U32 length)
{
   U32 fullSize = readU32();
   if (fullSize > MaxBlobSize)
      throw ProtocolException("Blob too large: " + std::to_string(fullSize) + " bytes");
   checkBlobLength(length);
   std::vector<U8> packed(length);
   readBytes(packed.data(), length);
   // With 10 stored bytes, for example, at most 10320 may be announced.
   if (fullSize > U64(length) * MaxInflateRatio)
      throw ProtocolException("Blob announces " + std::to_string(fullSize) + " bytes from " +
                              std::to_string(length) + " compressed bytes");

   Blob blob;
   blob.data = std::make_unique<U8[]>(U64(fullSize) + 1);
   z_stream zs{};
   if (inflateInit(&zs) != Z_OK)
      return Blob();
   zs.next_in = packed.data();
   zs.avail_in = length;
   zs.next_out = blob.data.get();
   // The spare last byte is kept from zlib, so it stays zero as the terminator. A stream with more
   // to give than announced runs out of room and does not reach Z_STREAM_END, which throws below.
   zs.avail_out = fullSize;
   int result = inflate(&zs, Z_NO_FLUSH);
   blob.size = U32(zs.total_out);
   // Released before the results are judged, so that neither the return nor the throw below leaks
   // zlib's state.
   inflateEnd(&zs);
   if (result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_DATA_ERROR ||
       result == Z_STREAM_ERROR)
      return Blob();
   if (result != Z_STREAM_END || blob.size != fullSize)
      throw ProtocolException("Blob inflates to other than the announced " +
                              std::to_string(fullSize) + " bytes");
   // A stream that inflates to nothing gives null data, like a blob of length 0, not a pointer to
   // the lone zero byte.
   return blob.size ? std::move(blob) : Blob();
}

void NetworkStream::flush()
{
   if (mPending.size() == 0)
      return;
   mSocket->writeFully(mPending.data(), S32(mPending.size()));
   // Reached only when the write succeeded; if it throws, the gathered bytes stay in the buffer.
   mPending.clear();
}
} // namespace Thaumarchs::GameServer

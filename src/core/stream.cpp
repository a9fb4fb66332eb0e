/*
 * Turns typed values into a fixed byte format on top of a stream's raw readBytes and writeBytes.
 * Numbers go through the little-endian helpers, and points, matrices, rectangles and colours are
 * arrays of such numbers passed to readAll or writeAll. Strings carry a length prefix, whereas
 * text lines end at a newline. Each reader must mirror its writer in field order and width, since
 * the data holds no type tags. Most failures come back as false, but readString, writeString and
 * readLine return nothing.
 */
#include "core/stream.h"

#include "core/color.h"
#include "core/stringTable.h"
#include "math/mMatrix.h"
#include "math/mRect.h"

#include <bit>
#include <cstring>

namespace
{
// Writes the low sizeof(T) bytes of bits, least significant first.
template <typename T>
bool writeLittleEndian(Stream& stream, T bits)
{
   U8 bytes[sizeof(T)];
   // Shifting instead of copying memory makes the layout independent of the host's byte order: the
   // U16 0x1234 is written as 34 12.
   for (U32 i = 0; i < sizeof(T); ++i)
      bytes[i] = U8(bits >> (8 * i));
   return stream.writeBytes(sizeof(T), bytes);
}

template <typename T>
bool readLittleEndian(Stream& stream, T* bits)
{
   U8 bytes[sizeof(T)];
   if (!stream.readBytes(sizeof(T), bytes))
      return false;
   // Assembled in a local, so a failed read leaves the caller's value untouched.
   T value = 0;
   for (U32 i = 0; i < sizeof(T); ++i)
      value |= T(bytes[i]) << (8 * i);
   *bits = value;
   return true;
}

// Reads the unsigned bit pattern U and stores it as the value type T.
template <typename U, typename T>
bool readAs(Stream& stream, T* value)
{
   // bit_cast compiles only when U and T have the same size; it keeps the exact bits, so floats
   // survive unrounded.
   U bits;
   if (!readLittleEndian(stream, &bits))
      return false;
   *value = std::bit_cast<T>(bits);
   return true;
}
} // namespace

// --- typed values --------------------------------------------------------------

bool Stream::read(bool* value)
{
   // Any non-zero byte counts as true, although write stores only 0 or 1.
   U8 byte;
   if (!readBytes(1, &byte))
      return false;
   *value = byte != 0;
   return true;
}

bool Stream::read(U16* value) { return readLittleEndian(*this, value); }
bool Stream::read(S16* value) { return readAs<U16>(*this, value); }
bool Stream::read(U32* value) { return readLittleEndian(*this, value); }
bool Stream::read(S32* value) { return readAs<U32>(*this, value); }
bool Stream::read(U64* value) { return readLittleEndian(*this, value); }
bool Stream::read(S64* value) { return readAs<U64>(*this, value); }
bool Stream::read(F32* value) { return readAs<U32>(*this, value); }
bool Stream::read(F64* value) { return readAs<U64>(*this, value); }

bool Stream::write(bool value) { return write(U8(value ? 1 : 0)); }
bool Stream::write(U16 value) { return writeLittleEndian(*this, value); }
// The cast to unsigned keeps the bit pattern: -2 goes out as FE FF and readAs restores it.
bool Stream::write(S16 value) { return writeLittleEndian(*this, U16(value)); }
bool Stream::write(U32 value) { return writeLittleEndian(*this, value); }
bool Stream::write(S32 value) { return writeLittleEndian(*this, U32(value)); }
bool Stream::write(U64 value) { return writeLittleEndian(*this, value); }
bool Stream::write(S64 value) { return writeLittleEndian(*this, U64(value)); }
bool Stream::write(F32 value) { return writeLittleEndian(*this, std::bit_cast<U32>(value)); }
bool Stream::write(F64 value) { return writeLittleEndian(*this, std::bit_cast<U64>(value)); }

// --- math values and colours --------------------------------------------------

namespace
{
// Reads N values into a copy and stores them only when all were read.
template <typename T, size_t N>
bool readAll(Stream& stream, T (&values)[N])
{
   T read[N];
   for (T& value : read)
      if (!stream.read(&value))
         return false;
   std::memcpy(values, read, sizeof(read));
   return true;
}

// Stops at the first failure; values already written stay in the stream.
template <typename T, size_t N>
bool writeAll(Stream& stream, const T (&values)[N])
{
   for (const T& value : values)
      if (!stream.write(value))
         return false;
   return true;
}
} // namespace

bool Stream::readPoint3F(Point3F* point)
{
   F32 v[3];
   if (!readAll(*this, v))
      return false;
   point->set(v[0], v[1], v[2]);
   return true;
}

bool Stream::writePoint3F(const Point3F& point)
{
   const F32 v[3] = {point.x, point.y, point.z};
   return writeAll(*this, v);
}

// The array size of m fixes the count, and a short read leaves the matrix unchanged.
bool Stream::readMatrixF(MatrixF* matrix) { return readAll(*this, matrix->m); }
bool Stream::writeMatrixF(const MatrixF& matrix) { return writeAll(*this, matrix.m); }

bool Stream::readRectI(RectI* rect)
{
   S32 v[4];
   if (!readAll(*this, v))
      return false;
   rect->set(v[0], v[1], v[2], v[3]);
   return true;
}

bool Stream::writeRectI(const RectI& rect)
{
   const S32 v[4] = {rect.point.x, rect.point.y, rect.extent.x, rect.extent.y};
   return writeAll(*this, v);
}

bool Stream::readColorI(ColorI* color)
{
   U8 v[4];
   if (!readAll(*this, v))
      return false;
   color->set(v[0], v[1], v[2], v[3]);
   return true;
}

bool Stream::writeColorI(const ColorI& color)
{
   const U8 v[4] = {color.red, color.green, color.blue, color.alpha};
   return writeAll(*this, v);
}

bool Stream::readColorF(ColorF* color)
{
   ColorI bytes;
   if (!readColorI(&bytes))
      return false;
   *color = bytes.toColorF();
   return true;
}

// Stored as four bytes, so each channel keeps only 8 bits of precision.
bool Stream::writeColorF(const ColorF& color) { return writeColorI(ColorI(color)); }

// --- strings and text ------------------------------------------------------------

const char* Stream::getStatusString(Status status)
{
   static const char* const kNames[] = {"Ok",     "IOError", "EndOfStream", "IllegalCall",
                                        "Closed", "UnknownError"};
   // The unsigned cast turns a negative status into a large number, so one comparison rejects both
   // ends. The names are indexed by status value and must keep that order.
   return U32(status) < arrayCount(kNames) ? kNames[status] : "InvalidStatus";
}

// Format: | length L (U8) | L bytes |
void Stream::readString(char buffer[256])
{
   U8 length = 0;
   if (!read(&length) || !readBytes(length, buffer))
      length = 0;
   // The length is at most 255, so the terminator fits in 256 bytes; after a failure it makes the
   // string empty.
   buffer[length] = 0;
}

void Stream::writeString(const char* text, S32 maxLen)
{
   // Clamped to what the length byte can hold: 300 becomes 255 and -1 becomes 0. Longer text is
   // cut.
   U32 limit = maxLen < 0 ? 0 : (maxLen > 255 ? 255 : U32(maxLen));
   U32 length = text ? U32(strnlen(text, limit)) : 0;
   write(U8(length));
   writeBytes(length, text);
}

StringTableEntry Stream::readInternedString(bool caseSensitive)
{
   char buffer[256];
   readString(buffer);
   return StringTable::insert(buffer, caseSensitive);
}

// Format: | length L (U32) | L bytes |
bool Stream::readLongString(U32 maxLen, char* buffer)
{
   // The buffer needs maxLen + 1 bytes, because a string of exactly maxLen is accepted and then
   // terminated.
   buffer[0] = 0;
   U32 length;
   if (!read(&length))
      return false;
   if (length > maxLen)
   {
      // The string's bytes remain unread here, so the stream is not at the next value.
      setStatus(IOError);
      return false;
   }
   if (!readBytes(length, buffer))
      return false;
   buffer[length] = 0;
   return true;
}

bool Stream::writeLongString(U32 maxLen, const char* text)
{
   U32 length = text ? U32(strnlen(text, maxLen)) : 0;
   return write(length) && writeBytes(length, text);
}

void Stream::readLine(U8* buffer, U32 bufferSize)
{
   if (bufferSize <= 1)
   {
      if (bufferSize == 1)
         buffer[0] = 0;
      return;
   }
   // Every CR is dropped, so the leading ones are skipped too.
   U32 count = 0;
   U8 c;
   bool more = read(&c);
   while (more && c != '\n')
   {
      if (c != '\r')
         buffer[count++] = c;
      // Leaves room for the terminator and stops before reading further: with a size of 4,
      // "abcdef" yields "abc" and the next call continues at "d".
      if (count == bufferSize - 1)
         break;
      more = read(&c);
   }
   buffer[count] = 0;
}

bool Stream::writeLine(const U8* text)
{
   U32 length = text ? U32(std::strlen(reinterpret_cast<const char*>(text))) : 0;
   // The CR written here is dropped again by readLine.
   return writeBytes(length, text) && writeBytes(2, "\r\n");
}

/*
 * Moves values of any bit width between variables and a byte buffer, with one position shared by
 * reading and writing. Integers, floats and byte runs all pass through writeBits and readBits,
 * which test the limit before touching memory. The stream records no widths or types, so a reader
 * must repeat the writer's calls in the same order with the same widths and ranges. The growing
 * streams replace the buffer before a write and the position carries on.
 */
#include "core/bitStream.h"

#include "math/mMathFn.h"
#include "platform/platformNet.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
F32 clampF(F32 value, F32 low, F32 high)
{
   // A comparison with NaN is false, so the negated test turns NaN into low before the float
   // writers convert to an integer, which would be undefined.
   if (!(value > low)) // NaN included
      return low;
   return value > high ? high : value;
}

// 2^bitCount - 1 as a float; the scale of the quantised floats.
F32 floatScale(S32 bitCount)
{
   return F32((U64(1) << std::clamp(bitCount, 0, 32)) - 1);
}
} // namespace

// --- buffers, position and limits ------------------------------------------------------

BitStream::BitStream(void* buffer, S32 byteSize, S32 maxWriteSize)
{
   setBuffer(buffer, byteSize, maxWriteSize);
   setStatus(Ok);
}

void BitStream::setBuffer(void* buffer, S32 byteSize, S32 maxWriteSize)
{
   byteSize = std::max(byteSize, 0);
   mData = static_cast<U8*>(buffer);
   mBitNum = 0;
   mBufSize = U32(byteSize);
   mMaxReadBitNum = byteSize << 3;
   mMaxWriteBitNum = (maxWriteSize < 0 ? byteSize : maxWriteSize) << 3;
   mError = false;
   clearPackOrigin();
}

void BitStream::resizeBuffer(U8* buffer, U32 byteSize)
{
   mData = buffer;
   mBufSize = byteSize;
   mMaxReadBitNum = mMaxWriteBitNum = S32(byteSize << 3);
}

bool BitStream::setCurPos(U32 bitPosition)
{
   // The write limit can exceed the buffer size, as in the packet stream, so the larger one bounds
   // the position. The end itself is a legal position.
   U32 end = std::max(mBufSize, U32(mMaxWriteBitNum) >> 3) << 3;
   if (bitPosition > end)
      return false;
   mBitNum = S32(bitPosition);
   return true;
}

bool BitStream::setPosition(U32 bytePosition)
{
   // Without the bound, byte position 0x20000000 would wrap to bit 0 in the shift and be accepted.
   return bytePosition <= (U32_MAX >> 3) && setCurPos(bytePosition << 3);
}

bool BitStream::fits(S32 bitCount, S32 limit)
{
   // Comparing with the remaining bits avoids overflowing mBitNum + bitCount. Past the limit the
   // remainder is negative and even one bit is refused.
   if (bitCount < 0 || bitCount > limit - mBitNum)
   {
      mError = true;
      return false;
   }
   return true;
}

// --- bits ------------------------------------------------------------------------------------

// Each source byte lands at the bit position: the bits below the position in
// the first touched byte stay, everything above the written bits in the last
// touched byte is cleared (a byte is only ever touched from its low end up).
void BitStream::writeBits(S32 bitCount, const void* data)
{
   if (bitCount == 0 || !fits(bitCount, mMaxWriteBitNum))
      return;
   const U8* source = static_cast<const U8*>(data);
   for (S32 left = bitCount; left > 0; left -= 8)
   {
      U32 bits = left >= 8 ? 8 : U32(left);
      U32 value = *source++ & ((1u << bits) - 1);
      U8* dest = mData + (mBitNum >> 3);
      U32 shift = U32(mBitNum) & 7;
      // Five bits at position 6: shift is 6, so the low 2 bits fill the top of dest[0] and the
      // other 3 go to dest[1] as value >> 2.
      dest[0] = U8((dest[0] & ((1u << shift) - 1)) | (value << shift));
      if (shift + bits > 8)
         dest[1] = U8(value >> (8 - shift));
      mBitNum += S32(bits);
   }
}

// Every destination byte takes the 8 stream bits from its start; bits past
// the buffer's end read as 0.
void BitStream::readBits(S32 bitCount, void* data)
{
   if (bitCount == 0 || !fits(bitCount, mMaxReadBitNum))
      return;
   U8* dest = static_cast<U8*>(data);
   for (S32 left = bitCount; left > 0; left -= 8)
   {
      U32 byte = U32(mBitNum) >> 3;
      U32 shift = U32(mBitNum) & 7;
      U32 value = mData[byte] >> shift;
      // The next byte is fetched even when the wanted bits end in this one, hence the size test.
      // Surplus bits in the last destination byte are whatever follows in the stream; readInt
      // masks them off.
      if (shift != 0 && byte + 1 < mBufSize)
         value |= U32(mData[byte + 1]) << (8 - shift);
      *dest++ = U8(value);
      mBitNum += left >= 8 ? 8 : left;
   }
}

// Returns the flag so that a caller can write it and branch on it at once, as writeString does; a
// failed write returns false. Unlike writeBits it leaves the byte's higher bits alone.
bool BitStream::writeFlag(bool value)
{
   if (!fits(1, mMaxWriteBitNum))
      return false;
   U8 mask = U8(1u << (mBitNum & 7));
   if (value)
      mData[mBitNum >> 3] |= mask;
   else
      mData[mBitNum >> 3] &= U8(~mask);
   ++mBitNum;
   return value;
}

bool BitStream::readFlag()
{
   if (!fits(1, mMaxReadBitNum))
      return false;
   bool value = (mData[mBitNum >> 3] >> (mBitNum & 7)) & 1;
   ++mBitNum;
   return value;
}

// Byte runs go through the (possibly growing) bit writers; the result says
// whether the whole run moved. A count too large for a bit position is refused.
bool BitStream::readBytes(U32 size, void* buffer)
{
   if (size > U32(S32_MAX) >> 3)
      return setError(), false;
   S32 start = mBitNum;
   readBits(S32(size << 3), buffer);
   return mBitNum - start == S32(size << 3);
}

bool BitStream::writeBytes(U32 size, const void* buffer)
{
   if (size > U32(S32_MAX) >> 3)
      return setError(), false;
   S32 start = mBitNum;
   writeBits(S32(size << 3), buffer);
   return mBitNum - start == S32(size << 3);
}

// --- integers and floats ---------------------------------------------------------------

void BitStream::writeInt(S32 value, S32 bitCount)
{
   if (bitCount < 1 || bitCount > 32)
      return setError();
   U8 bytes[4];
   for (U32 i = 0; i < 4; ++i)
      bytes[i] = U8(U32(value) >> (8 * i));
   writeBits(bitCount, bytes);
}

S32 BitStream::readInt(S32 bitCount)
{
   if (bitCount < 1 || bitCount > 32)
      return setError(), 0;
   U8 bytes[4] = {0, 0, 0, 0};
   readBits(bitCount, bytes);
   U32 value = U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
   if (bitCount < 32)
      value &= (1u << bitCount) - 1;
   return S32(value);
}

void BitStream::writeSignedInt(S32 value, S32 bitCount)
{
   // Negating as unsigned keeps the lowest S32 defined. -5 in 8 bits goes out as flag 1, then 5 in
   // 7 bits; bitCount must be at least 2, since writeInt refuses a width of 0.
   U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
   writeFlag(value < 0);
   writeInt(S32(magnitude), bitCount - 1);
}

S32 BitStream::readSignedInt(S32 bitCount)
{
   bool negative = readFlag();
   U32 magnitude = U32(readInt(bitCount - 1));
   return S32(negative ? 0u - magnitude : magnitude);
}

namespace
{
// The width of a range: floorLog2(nextPowerOfTwo(end - start + 1)) in 32-bit
// arithmetic, so a full range (size 0) takes 31 bits.
S32 rangeBits(U32 rangeStart, U32 rangeEnd)
{
   // For 0..9 the size is 10, the next power of two 16 and the width 4 bits.
   return floorLog2(nextPowerOfTwo(rangeEnd - rangeStart + 1));
}
} // namespace

void BitStream::writeRangedU32(U32 value, U32 rangeStart, U32 rangeEnd)
{
   S32 bits = rangeBits(rangeStart, rangeEnd);
   if (bits > 0)
      writeInt(S32(value - rangeStart), bits);
}

U32 BitStream::readRangedU32(U32 rangeStart, U32 rangeEnd)
{
   S32 bits = rangeBits(rangeStart, rangeEnd);
   U32 value = bits > 0 ? U32(readInt(bits)) + rangeStart : rangeStart;
   // The 4 bits of a range 0..9 can also carry 10 to 15, which are rejected here. The first test
   // catches a sum that wrapped past the top of U32.
   if (value < rangeStart || value > rangeEnd)
   {
      setError();
      return rangeStart;
   }
   return value;
}

void BitStream::writeFloat(F32 value, S32 bitCount)
{
   // The conversion truncates: 0.5 in 8 bits is 127.5, sent as 127 and read back as about 0.498,
   // while 0 and 1 come back exact.
   writeInt(S32(U32(clampF(value, 0.0f, 1.0f) * floatScale(bitCount))), bitCount);
}

F32 BitStream::readFloat(S32 bitCount)
{
   return F32(U32(readInt(bitCount))) / floatScale(bitCount);
}

void BitStream::writeSignedFloat(F32 value, S32 bitCount)
{
   F32 unit = (clampF(value, -1.0f, 1.0f) + 1.0f) * 0.5f;
   writeInt(S32(U32(unit * floatScale(bitCount))), bitCount);
}

F32 BitStream::readSignedFloat(S32 bitCount)
{
   return F32(U32(readInt(bitCount))) * 2.0f / floatScale(bitCount) - 1.0f;
}

void BitStream::writeClassIndex(U32 classId, S32 bitCount)
{
   writeInt(S32(classId), bitCount);
}

S32 BitStream::readClassIndex(S32 bitCount, U32 classCount)
{
   U32 id = U32(readInt(bitCount));
   return id < classCount ? S32(id) : -1;
}

void BitStream::writeRawF32(F32 value)
{
   writeInt(std::bit_cast<S32>(value), 32);
}

F32 BitStream::readRawF32()
{
   return std::bit_cast<F32>(readInt(32));
}

// --- the shared packet stream ---------------------------------------------------------

namespace
{
U8 gPacketBuffer[MaxPacketDataSize];
BitStream gPacketStream(gPacketBuffer, MaxPacketDataSize);
} // namespace

// Each call rewinds the one shared stream, so a packet must be sent before the next one is
// prepared.
BitStream* BitStream::preparePacketStream(U32 writeSize)
{
   U32 size = writeSize == 0 || writeSize > MaxPacketDataSize ? MaxPacketDataSize : writeSize;
   gPacketStream.setBuffer(gPacketBuffer, S32(size), S32(MaxPacketDataSize));
   // setBuffer leaves the string buffer in place, so a previous user's prefix scheme has to be
   // turned off here.
   gPacketStream.setStringBuffer(nullptr);
   return &gPacketStream;
}

void BitStream::sendPacketStream(const NetAddress& address)
{
   Net::sendto(address, gPacketBuffer, gPacketStream.getPosition());
}

// --- resizable streams ------------------------------------------------------------------

ResizeBitStream::ResizeBitStream(U32 minFreeBytes, U32 initialSize)
   : BitStream(nullptr, 0), mMinFreeBytes(minFreeBytes)
{
   reallocate(initialSize ? initialSize : 2 * minFreeBytes);
}

void ResizeBitStream::reallocate(U32 byteSize)
{
   std::unique_ptr<U8[]> buffer(new U8[byteSize]());
   if (mOwned)
      std::memcpy(buffer.get(), mOwned.get(), std::min(byteSize, getStreamSize()));
   // The old buffer is freed here, so mData dangles until resizeBuffer runs, and pointers taken
   // earlier from getBuffer become invalid.
   mOwned = std::move(buffer);
   resizeBuffer(mOwned.get(), byteSize);
}

void ResizeBitStream::ensureSpace()
{
   if (getPosition() + mMinFreeBytes > getStreamSize())
      reallocate(getPosition() + 2 * mMinFreeBytes);
}

InfiniteBitStream::InfiniteBitStream() : ResizeBitStream(MaxPacketDataSize) {}

void InfiniteBitStream::ensureSpace(U32 upcomingBytes)
{
   U32 wanted = getPosition() + getMinFreeBytes() + upcomingBytes;
   if (getStreamSize() < wanted)
      reallocate(wanted);
}

void InfiniteBitStream::compact()
{
   reallocate(getPosition() + 2 * getMinFreeBytes());
}

bool InfiniteBitStream::writeToStream(Stream& stream)
{
   return stream.writeBytes(getPosition(), getBuffer());
}

// Integers, floats and byte runs reach this override through the virtual call, so they grow the
// buffer too. The extra byte covers a count that is not a multiple of 8.
void InfiniteBitStream::writeBits(S32 bitCount, const void* data)
{
   if (bitCount > 0)
      ensureSpace(U32(bitCount) / 8 + 1);
   BitStream::writeBits(bitCount, data);
}

// The base writeFlag does not go through writeBits, so flags need their own growth step.
bool InfiniteBitStream::writeFlag(bool value)
{
   ensureSpace(1);
   return BitStream::writeFlag(value);
}

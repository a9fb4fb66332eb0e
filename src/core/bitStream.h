// BitStream: a Stream that reads and writes single bits. Packets, object
// packing, ghost updates and chunk headers go through it: flags take one bit,
// integers as many bits as their range needs, floats are quantised, points
// are packed relative to an origin, normals and transforms are compressed and
// strings are Huffman-coded with an optional shared prefix.
//
// Bit order: bit position p is bit (p mod 8) of byte p / 8, counted from the
// least significant bit; values are written least significant bit first.
//
//   byte 0: | b7 b6 b5 b4 b3 b2 b1 b0 |  byte 1: | b15 ... b8 |
//   writeFlag(1), writeFlag(0), writeFlag(1)  ->  byte 0 = 0b101 = 5
//
// Limits: reads stop at the read limit, writes at the write limit. An
// operation that would cross one does nothing and sets the error flag, which
// stays set until the buffer is set again; a reader of outside data tests
// `hasError` after a block and drops the block when it is set. No operation
// touches a byte outside the buffer.
//
// A plain BitStream borrows its buffer; ResizeBitStream and InfiniteBitStream
// own theirs.
//
// Main thread only: the shared packet stream and the Huffman tables are
// process-wide and not locked.
#pragma once

#include "core/stream.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "platform/event.h"

#include <memory>

class BitStream : public Stream
{
public:
   // The bit stream's strings hold at most this many bytes (plus the 0).
   static constexpr S32 MaxStringLength = 255;

   // maxWriteSize < 0 means byteSize. The buffer must hold
   // max(byteSize, maxWriteSize) bytes and outlive the stream.
   BitStream(void* buffer, S32 byteSize, S32 maxWriteSize = -1);

   // Resets position, limits, error flag and pack origin over a new buffer.
   void setBuffer(void* buffer, S32 byteSize, S32 maxWriteSize = -1);
   // The buffer of the shared-prefix string scheme (at least 256 bytes, not
   // owned), or null to turn the scheme off.
   void setStringBuffer(char buffer[256]) { mStringBuffer = buffer; }
   U8* getBuffer() const { return mData; }

   // --- position and limits -------------------------------------------------
   S32 getCurPos() const { return mBitNum; }
   // Moves to a bit position; false (and no move) beyond the buffer.
   bool setCurPos(U32 bitPosition);
   S32 getReadLimitBits() const { return mMaxReadBitNum; }
   // Whole bytes left before the read limit (negative past it).
   S32 remainingReadBytes() const { return mMaxReadBitNum / 8 - S32(getPosition()); }
   bool hasError() const { return mError; }
   void setError() { mError = true; }

   // --- Stream ------------------------------------------------------------------
   // Bytes move as whole runs of 8 bits; false (and the error flag) when the
   // run would cross the limit.
   bool readBytes(U32 size, void* buffer) override;
   bool writeBytes(U32 size, const void* buffer) override;
   bool hasCapability(U32) const override { return true; }
   // The bytes touched: (bit position + 7) / 8.
   U32 getPosition() const override { return U32(mBitNum + 7) >> 3; }
   bool setPosition(U32 bytePosition) override;
   U32 getStreamSize() override { return mBufSize; }
   // A Huffman-coded text of at most 255 bytes, with the shared prefix when
   // a string buffer is set. A text that would not fit the 256-byte buffer
   // sets the error flag and reads as the empty text.
   void readString(char buffer[256]) override;
   void writeString(const char* text, S32 maxLen = MaxStringLength) override;

   // --- bits ----------------------------------------------------------------------
   // bitCount bits from/to data (byte 0 first, each from its lowest bit).
   // Reading fills (bitCount + 7) / 8 bytes.
   virtual void writeBits(S32 bitCount, const void* data);
   virtual void readBits(S32 bitCount, void* data);
   virtual bool writeFlag(bool value);
   virtual bool readFlag();

   // --- integers and floats ------------------------------------------------------
   // The low bitCount (1..32) bits of value.
   void writeInt(S32 value, S32 bitCount);
   // bitCount bits into a zeroed value, masked (32 bits are not); 0 on failure.
   S32 readInt(S32 bitCount);
   // A sign flag, then the magnitude in bitCount - 1 bits.
   void writeSignedInt(S32 value, S32 bitCount);
   S32 readSignedInt(S32 bitCount);
   // value - rangeStart in floorLog2(nextPowerOfTwo(size)) bits; a full 32-bit
   // range has size 0 and takes 31 bits.
   void writeRangedU32(U32 value, U32 rangeStart, U32 rangeEnd);
   // A value read above rangeEnd sets the error flag and gives rangeStart.
   U32 readRangedU32(U32 rangeStart, U32 rangeEnd);
   // value in 0..1 (clamped) as the integer part of value * (2^bitCount - 1).
   void writeFloat(F32 value, S32 bitCount);
   F32 readFloat(S32 bitCount);
   // value in -1..1 (clamped) mapped to 0..1 and written as writeFloat does.
   void writeSignedFloat(F32 value, S32 bitCount);
   F32 readSignedFloat(S32 bitCount);
   // A class id in the bit width that the class registration keeps for its
   // group and type; the caller passes that width. Reading gives -1 for an id
   // not below classCount (the group and type's number of classes).
   void writeClassIndex(U32 classId, S32 bitCount);
   S32 readClassIndex(S32 bitCount, U32 classCount);

   // --- geometry -------------------------------------------------------------------
   void setPackOrigin(const Point3F& origin) { mPackOrigin = origin; }
   void clearPackOrigin() { mPackOrigin.set(0.0f, 0.0f, 0.0f); }
   // A 2-bit size class of |p - origin| / scale (below 32768, 131072, 524288,
   // or beyond), then the offset / scale in 16, 18 or 20-bit signed integers,
   // or for the last class the absolute point as three raw floats.
   void writePackedPoint(const Point3F& point, F32 scale);
   void readPackedPoint(Point3F* point, F32 scale);
   // A unit vector as two angles: phi in bitCount + 1 bits, theta in bitCount.
   void writeNormalVector(const Point3F& vector, S32 bitCount);
   void readNormalVector(Point3F* vector, S32 bitCount);
   // A unit vector as z in zBitCount bits and the angle around z in angleBitCount.
   void writeNormalVector(const Point3F& vector, S32 angleBitCount, S32 zBitCount);
   void readNormalVector(Point3F* vector, S32 angleBitCount, S32 zBitCount);
   // The translation (3 raw floats), the rotation as the quaternion's x, y, z
   // (raw floats) and a flag for w < 0. The matrix must be a rigid transform.
   void writeTransform(const MatrixF& matrix);
   void readTransform(MatrixF* matrix);

   // --- the shared packet stream ------------------------------------------------------
   // The process's scratch stream over a 1500-byte buffer: readable to
   // writeSize (1500 for 0), writable to 1500, at position 0.
   static BitStream* preparePacketStream(U32 writeSize = 0);
   // Sends the bytes written to the packet stream as one datagram.
   static void sendPacketStream(const NetAddress& address);

protected:
   // Replaces the buffer keeping position and flags; both limits cover it.
   void resizeBuffer(U8* buffer, U32 byteSize);

private:
   // True when bitCount more bits fit before limit; sets the error flag if not.
   bool fits(S32 bitCount, S32 limit);
   void writeHuffBuffer(const char* text, S32 maxLen);
   // Reads a coded text into buffer, which holds capacity bytes; a text
   // that does not fit sets the error flag and leaves the empty text.
   void readHuffBuffer(char* buffer, U32 capacity);
   void writeRawF32(F32 value);
   F32 readRawF32();

   U8* mData = nullptr;
   S32 mBitNum = 0;
   U32 mBufSize = 0;
   bool mError = false;
   S32 mMaxReadBitNum = 0;
   S32 mMaxWriteBitNum = 0;
   char* mStringBuffer = nullptr;
   Point3F mPackOrigin;
};

// A bit stream over a heap buffer that grows on request: `ensureSpace`, called
// before writing a unit of data, keeps at least minFreeBytes free.
class ResizeBitStream : public BitStream
{
public:
   // The buffer starts with initialSize bytes, or 2 x minFreeBytes for 0.
   explicit ResizeBitStream(U32 minFreeBytes, U32 initialSize = 0);
   ResizeBitStream(const ResizeBitStream&) = delete;
   ResizeBitStream& operator=(const ResizeBitStream&) = delete;

   // Grows to byte position + 2 x minFreeBytes when fewer than minFreeBytes
   // remain after the byte position.
   void ensureSpace();

protected:
   // Reallocates to byteSize bytes, keeping the bytes that fit.
   void reallocate(U32 byteSize);
   U32 getMinFreeBytes() const { return mMinFreeBytes; }

private:
   std::unique_ptr<U8[]> mOwned;
   U32 mMinFreeBytes;
};

// A resizable bit stream that grows by itself before every write, keeping
// 1500 bytes free beyond the write.
class InfiniteBitStream : public ResizeBitStream
{
public:
   InfiniteBitStream();

   // Grows to byte position + 1500 + upcomingBytes when smaller than that.
   void ensureSpace(U32 upcomingBytes);
   void reset() { setCurPos(0); }
   // Reallocates to byte position + 3000 bytes, keeping the bytes that fit.
   void compact();
   // Writes the bytes touched so far to another stream.
   bool writeToStream(Stream& stream);

   void writeBits(S32 bitCount, const void* data) override;
   bool writeFlag(bool value) override;
};

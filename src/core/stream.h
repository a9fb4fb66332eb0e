// Stream: the engine's byte stream. Every file, memory block, zip member and
// journal is read and written through it. Typed values move in little-endian
// byte order (floats as their IEEE bit patterns), whatever the host order.
//
// Failures never throw: each operation answers a bool and leaves a status.
// Streams are not locked; one thread uses a stream at a time.
#pragma once

#include "platform/types.h"

class Point3F;
class MatrixF;
class RectI;
class ColorI;
class ColorF;

class Stream
{
public:
   enum Status : U32
   {
      Ok = 0,           // the last operation succeeded
      IOError = 1,      // the system failed a read or write, or a length exceeded its limit
      EndOfStream = 2,  // the position reached the end of the data
      IllegalCall = 3,  // not allowed by the stream's capabilities
      Closed = 4,       // not open (the state of a new stream)
      UnknownError = 5, // any other failure, an out-of-range position included
   };

   enum Capability : U32
   {
      CanWrite = 1,
      CanRead = 2,
      CanPosition = 4,
   };

   // Access modes of file streams; the codes of the platform File.
   enum AccessMode : U32
   {
      Read = 0,
      Write = 1,
      ReadWrite = 2,
      WriteAppend = 3,
   };

   virtual ~Stream() = default;

   virtual bool readBytes(U32 size, void* buffer) = 0;
   virtual bool writeBytes(U32 size, const void* buffer) = 0;
   virtual bool hasCapability(U32 capability) const = 0;
   virtual U32 getPosition() const = 0;
   virtual bool setPosition(U32 position) = 0;
   virtual U32 getStreamSize() = 0;

   // A length byte L and L bytes, stored 0-terminated; the buffer holds 256
   // bytes. A failed read leaves the empty text.
   virtual void readString(char buffer[256]);
   // Writes the text's length (0 for null) cut to maxLen as one byte, then
   // the bytes. The length byte caps maxLen at 255.
   virtual void writeString(const char* text, S32 maxLen = 255);

   Status getStatus() const { return mStatus; }
   // The status's name ("Ok", "IOError", ...).
   static const char* getStatusString(Status status);

   // --- typed values, little-endian -----------------------------------------
   // Each moves exactly the value's size through readBytes / writeBytes and
   // answers that call's result; a failed read leaves the value unchanged.
   // bool is one byte (0 or 1; any non-zero byte reads as true).
   bool read(U8* value) { return readBytes(1, value); }
   bool read(S8* value) { return readBytes(1, value); }
   bool read(bool* value);
   bool read(U16* value);
   bool read(S16* value);
   bool read(U32* value);
   bool read(S32* value);
   bool read(U64* value);
   bool read(S64* value);
   bool read(F32* value);
   bool read(F64* value);

   bool write(U8 value) { return writeBytes(1, &value); }
   bool write(S8 value) { return writeBytes(1, &value); }
   bool write(bool value);
   bool write(U16 value);
   bool write(S16 value);
   bool write(U32 value);
   bool write(S32 value);
   bool write(U64 value);
   bool write(S64 value);
   bool write(F32 value);
   bool write(F64 value);

   bool readU32(U32* value) { return read(value); }

   // --- math values and colours -------------------------------------------
   // Built from the typed values above. A read answers true only when every
   // part succeeded and otherwise leaves the value unchanged; a write answers
   // true only when every part was written.
   // Point3F: | x F32 | y F32 | z F32 |
   bool readPoint3F(Point3F* point);
   bool writePoint3F(const Point3F& point);
   // MatrixF: its 16 F32 in element order (row by row).
   bool readMatrixF(MatrixF* matrix);
   bool writeMatrixF(const MatrixF& matrix);
   // RectI: | point x S32 | point y S32 | extent x S32 | extent y S32 |
   bool readRectI(RectI* rect);
   bool writeRectI(const RectI& rect);
   // ColorI: | red U8 | green U8 | blue U8 | alpha U8 |, one byte operation each.
   bool readColorI(ColorI* color);
   bool writeColorI(const ColorI& color);
   // ColorF travels as a ColorI: each channel the integer part of
   // channel x 255 + 0.5, low 8 bits, no clamping; read back times 1/255.
   bool readColorF(ColorF* color);
   bool writeColorF(const ColorF& color);

   // --- strings and text ---------------------------------------------------
   // readString, interned in the string table.
   StringTableEntry readInternedString(bool caseSensitive = false);
   // A U32 length L then L bytes into buffer (which holds maxLen + 1), stored
   // 0-terminated. L above maxLen sets IOError and reads nothing more; any
   // failure leaves the empty text and answers false.
   bool readLongString(U32 maxLen, char* buffer);
   // The text's length cut to maxLen as U32, then the bytes.
   bool writeLongString(U32 maxLen, const char* text);
   // One text line: leading CRs skipped, CRs inside dropped, ends at an LF
   // (not stored) or where reading fails. At most bufferSize - 1 bytes are
   // stored, 0-terminated; the rest of a longer line stays for the next call.
   void readLine(U8* buffer, U32 bufferSize);
   // The text followed by CR LF.
   bool writeLine(const U8* text);

protected:
   void setStatus(Status status) { mStatus = status; }

private:
   Status mStatus = Closed;
};

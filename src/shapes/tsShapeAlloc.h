// TSShapeAlloc: walks the three word streams of a shape file and builds the
// shape's single memory block from them, in two passes over the same code:
// the measuring pass (no destination) only counts the block's size, the
// filling pass copies into the block.
//
//   32-bit stream  S32/U32/F32 values: counts, records, vertices, floats
//   16-bit stream  S16 values: quaternions, primitive ranges, indices
//    8-bit stream  bytes: names, encoded normals
//
// Every read is bounded by its stream: a read past the end, or a negative
// or oversized count, marks the allocator failed, answers 0 (or null) and
// writes nothing; the shape's assembly checks failed() and refuses the
// file. The data handed out by the getPointer operations lives in the
// caller's stream area and is valid only during assembly.
//
// Guard points: the writer stores a running counter per stream; the reader
// compares its own counters and goes on whatever it finds.
//
// Writing mode (setWrite) fills three growable streams instead, in the same
// layout, for records that write themselves back (meshes); a writer's
// guard stores the running counters.
//
// One process-wide allocator serves the shape being read (main thread).
#pragma once

#include "core/vector.h"
#include "math/mPoint.h"
#include "platform/types.h"

#include <cstring>
#include <new>

class TSShapeAlloc
{
public:
   static TSShapeAlloc& get();

   // Sets the three streams (counts are in values of each width), zeroes the
   // guard counters and the failure, sets the multiplier to 1; with clear,
   // also forgets the destination and zeroes the size (the measuring pass).
   void setRead(S32* memory32, S32 count32, S16* memory16, S32 count16, S8* memory8, S32 count8,
                bool clear);

   S32 get32();
   S16 get16();
   S8 get8();
   F32 getFloat();
   // Three floats in the stream's order: x, then y, then z.
   Point3F getPoint3F();

   // The current read position, then advances by count; null when the
   // stream does not hold count more values.
   S32* getPointer32(S32 count);
   S16* getPointer16(S32 count);
   S8* getPointer8(S32 count);

   // Copies count values to the destination (count x multiplier values take
   // room) and answers where they went (null while measuring); while
   // measuring with keepFilePointer, answers the read position instead.
   S32* copyToShape32(S32 count, bool keepFilePointer = false);
   S16* copyToShape16(S32 count, bool keepFilePointer = false);
   S8* copyToShape8(S32 count, bool keepFilePointer = false);

   // Reserves count x multiplier values at the destination without reading.
   S32* allocShape32(S32 count);
   S16* allocShape16(S32 count);
   S8* allocShape8(S32 count);
   // Reserves room for count objects of T aligned for T (null while
   // measuring or when the multiplier is 0). The caller constructs them.
   template <class T> T* allocObjects(S32 count)
   {
      return static_cast<T*>(reserve(count, sizeof(T), alignof(T)));
   }

   // Copies count stream values into a separate array of the caller's.
   bool copyToBuffer32(S32* target, S32 count);
   bool copyToBuffer16(S16* target, S32 count);

   // Reserves 0 to 3 bytes so that the size is a multiple of 4.
   void align32();
   // Reads one guard of each stream; a mismatch is neither reported nor fatal.
   void checkGuard();
   // Allocates a block of the counted size as the destination; the caller
   // owns it (delete[]).
   U8* doAlloc();

   // 1; 0 while a skipped mesh is assembled.
   void setMultiplier(S32 multiplier) { mMultiplier = multiplier; }
   S32 getMultiplier() const { return mMultiplier; }
   bool isMeasuring() const { return mDest == nullptr; }
   U32 getSize() const { return mSize; }
   // Values left in each stream.
   S32 remaining32() const { return mCount32 - mPos32; }
   S32 remaining16() const { return mCount16 - mPos16; }
   S32 remaining8() const { return mCount8 - mPos8; }

   // --- writing mode ----------------------------------------------------------------------
   // Empties the three write streams and zeroes the guard counters.
   void setWrite();
   void set32(S32 value) { mWrite32.push_back(value); }
   void set16(S16 value) { mWrite16.push_back(value); }
   void set8(S8 value) { mWrite8.push_back(value); }
   void setFloat(F32 value)
   {
      S32 bits;
      std::memcpy(&bits, &value, sizeof(bits));
      set32(bits);
   }
   // Appends count values (of 4, 2 and 1 bytes) from data.
   void copyToStream32(const void* data, S32 count);
   void copyToStream16(const void* data, S32 count);
   void copyToStream8(const void* data, S32 count);
   // Appends the three running counters and advances them.
   void setGuard();
   const Vector<S32>& getWritten32() const { return mWrite32; }
   const Vector<S16>& getWritten16() const { return mWrite16; }
   const Vector<S8>& getWritten8() const { return mWrite8; }

   bool failed() const { return mFailed; }
   void fail() { mFailed = true; }
   // Marks the allocator failed unless ok; answers ok.
   bool check(bool ok)
   {
      if (!ok)
         mFailed = true;
      return ok;
   }

private:
   template <class T> T* take(T* memory, S32 count, S32& position, S32 total);
   template <class T> T* copy(T* source, S32 count, bool keepFilePointer);
   void* reserve(S32 count, U32 size, U32 align);

   S32* mMemory32 = nullptr;
   S16* mMemory16 = nullptr;
   S8* mMemory8 = nullptr;
   S32 mCount32 = 0, mCount16 = 0, mCount8 = 0;
   S32 mPos32 = 0, mPos16 = 0, mPos8 = 0;
   S32 mGuard32 = 0, mGuard16 = 0, mGuard8 = 0;
   U8* mDest = nullptr;
   U32 mSize = 0;
   U32 mCapacity = 0; // of the destination block
   S32 mMultiplier = 1;
   bool mFailed = false;
   Vector<S32> mWrite32;
   Vector<S16> mWrite16;
   Vector<S8> mWrite8;
};

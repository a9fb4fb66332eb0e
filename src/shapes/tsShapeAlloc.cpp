/*
 * Hands out values from three typed streams and packs copies of them into one block of memory.
 * Stream reads go through take, which checks bounds and moves the position; room in the block goes
 * through reserve, which aligns and counts it. A caller runs its assembly code once after setRead
 * with clear, calls doAlloc, rewinds with setRead without clear, then runs the same code again to
 * fill the block. Both passes must ask for the same sizes in the same order. Writing appends to
 * three separate vectors and shares the guard counters with reading.
 */
#include "shapes/tsShapeAlloc.h"

namespace
{
// A block larger than this is refused: no shape file comes near it, and the
// sizes below stay far from overflowing 32 bits.
constexpr U64 kMaxBlockSize = U64(1) << 30;
} // namespace

TSShapeAlloc& TSShapeAlloc::get()
{
   static TSShapeAlloc alloc;
   return alloc;
}

void TSShapeAlloc::setRead(S32* memory32, S32 count32, S16* memory16, S32 count16, S8* memory8,
                           S32 count8, bool clear)
{
   mMemory32 = memory32;
   mMemory16 = memory16;
   mMemory8 = memory8;
   mCount32 = count32;
   mCount16 = count16;
   mCount8 = count8;
   mPos32 = mPos16 = mPos8 = 0;
   mGuard32 = mGuard16 = mGuard8 = 0;
   mMultiplier = 1;
   mFailed = false;
   // Without clear the block and its capacity survive, so the streams can be rewound between
   // doAlloc and the filling pass.
   if (clear)
   {
      mDest = nullptr;
      mSize = 0;
      mCapacity = 0;
   }
}

template <class T> T* TSShapeAlloc::take(T* memory, S32 count, S32& position, S32 total)
{
   // Comparing with what is left avoids a sum that could overflow: with total 10 and position 8, a
   // count of 3 exceeds 2 and fails, and the position stays at 8. A failure sticks until the next
   // setRead.
   if (mFailed || count < 0 || count > total - position)
   {
      mFailed = true;
      return nullptr;
   }
   T* at = memory + position;
   position += count;
   return at;
}

S32 TSShapeAlloc::get32()
{
   const S32* at = take(mMemory32, 1, mPos32, mCount32);
   // A stored 0 looks the same as a failed read; failed() tells them apart.
   return at ? *at : 0;
}

S16 TSShapeAlloc::get16()
{
   const S16* at = take(mMemory16, 1, mPos16, mCount16);
   return at ? *at : 0;
}

S8 TSShapeAlloc::get8()
{
   const S8* at = take(mMemory8, 1, mPos8, mCount8);
   return at ? *at : 0;
}

F32 TSShapeAlloc::getFloat()
{
   const S32 bits = get32();
   F32 value;
   // Takes the bit pattern over unchanged; assigning the integer would convert its numeric value
   // instead.
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

Point3F TSShapeAlloc::getPoint3F()
{
   // Each read in a statement of its own: the order in which a call's
   // arguments are evaluated is left open.
   const F32 x = getFloat();
   const F32 y = getFloat();
   const F32 z = getFloat();
   return Point3F(x, y, z);
}

S32* TSShapeAlloc::getPointer32(S32 count)
{
   return take(mMemory32, count, mPos32, mCount32);
}

S16* TSShapeAlloc::getPointer16(S32 count)
{
   return take(mMemory16, count, mPos16, mCount16);
}

S8* TSShapeAlloc::getPointer8(S32 count)
{
   return take(mMemory8, count, mPos8, mCount8);
}

void* TSShapeAlloc::reserve(S32 count, U32 size, U32 align)
{
   if (mFailed || count < 0)
   {
      mFailed = true;
      return nullptr;
   }
   // Rounds the size up to the alignment: size 5 with align 4 starts at 8, and three 4-byte values
   // then bring mSize to 20.
   const U64 start = (U64(mSize) + align - 1) / align * align;
   const U64 bytes = U64(count) * U64(mMultiplier) * size;
   // The filling pass must never outgrow what the measuring pass counted.
   if (start + bytes > (mDest ? U64(mCapacity) : kMaxBlockSize))
   {
      mFailed = true;
      return nullptr;
   }
   mSize = U32(start + bytes);
   // With multiplier 0 no bytes are added beyond the alignment padding, and the null tells copy to
   // write nothing.
   if (!mDest || mMultiplier == 0)
      return nullptr;
   return mDest + start;
}

template <class T> T* TSShapeAlloc::copy(T* source, S32 count, bool keepFilePointer)
{
   if (!source)
      return nullptr;
   // The room is still counted here, while the caller gets readable stream data because no block
   // exists yet.
   if (!mDest && keepFilePointer)
   {
      reserve(count, sizeof(T), alignof(T));
      return source;
   }
   T* to = static_cast<T*>(reserve(count, sizeof(T), alignof(T)));
   // Copies count values whatever the multiplier; room reserved beyond them keeps its zeros from
   // doAlloc.
   if (to && count)
      std::memcpy(to, source, sizeof(T) * size_t(count));
   return to;
}

S32* TSShapeAlloc::copyToShape32(S32 count, bool keepFilePointer)
{
   return copy(getPointer32(count), count, keepFilePointer);
}

S16* TSShapeAlloc::copyToShape16(S32 count, bool keepFilePointer)
{
   return copy(getPointer16(count), count, keepFilePointer);
}

S8* TSShapeAlloc::copyToShape8(S32 count, bool keepFilePointer)
{
   return copy(getPointer8(count), count, keepFilePointer);
}

S32* TSShapeAlloc::allocShape32(S32 count)
{
   return allocObjects<S32>(count);
}

S16* TSShapeAlloc::allocShape16(S32 count)
{
   return allocObjects<S16>(count);
}

S8* TSShapeAlloc::allocShape8(S32 count)
{
   return allocObjects<S8>(count);
}

bool TSShapeAlloc::copyToBuffer32(S32* target, S32 count)
{
   // Does not touch the block's size, so it behaves the same in both passes; on failure the target
   // is left as it was.
   const S32* from = getPointer32(count);
   if (from && count)
      std::memcpy(target, from, sizeof(S32) * size_t(count));
   return from != nullptr;
}

bool TSShapeAlloc::copyToBuffer16(S16* target, S32 count)
{
   const S16* from = getPointer16(count);
   if (from && count)
      std::memcpy(target, from, sizeof(S16) * size_t(count));
   return from != nullptr;
}

void TSShapeAlloc::align32()
{
   // A request for no bytes still moves the size to the boundary: 5 becomes 8, and 8 stays 8.
   reserve(0, 1, 4);
}

void TSShapeAlloc::checkGuard()
{
   // The values are consumed; what they hold does not matter.
   get32();
   get16();
   get8();
   ++mGuard32;
   ++mGuard16;
   ++mGuard8;
}

U8* TSShapeAlloc::doAlloc()
{
   // The trailing parentheses zero the block, so padding and unwritten room read as 0.
   mDest = new U8[mSize ? mSize : 1]();
   mCapacity = mSize;
   // The filling pass counts again from 0, now against mCapacity. The stream positions are not
   // rewound here.
   mSize = 0;
   return mDest;
}

// --- writing mode ------------------------------------------------------------------------------

void TSShapeAlloc::setWrite()
{
   mWrite32.clear();
   mWrite16.clear();
   mWrite8.clear();
   mGuard32 = mGuard16 = mGuard8 = 0;
}

namespace
{
template <class T> void appendValues(Vector<T>& to, const void* data, S32 count)
{
   if (count <= 0)
      return;
   // The old size is where the new values go; the address is taken after setSize because growing
   // may move the storage.
   const U32 at = to.size();
   to.setSize(at + U32(count));
   std::memcpy(to.address() + at, data, sizeof(T) * size_t(count));
}
} // namespace

void TSShapeAlloc::copyToStream32(const void* data, S32 count)
{
   appendValues(mWrite32, data, count);
}

void TSShapeAlloc::copyToStream16(const void* data, S32 count)
{
   appendValues(mWrite16, data, count);
}

void TSShapeAlloc::copyToStream8(const void* data, S32 count)
{
   appendValues(mWrite8, data, count);
}

void TSShapeAlloc::setGuard()
{
   set32(mGuard32);
   set16(S16(mGuard16));
   set8(S8(mGuard8));
   // The masks wrap each counter to 0 before it turns negative in its width; the 8-bit one goes
   // from 127 back to 0.
   mGuard32 = (mGuard32 + 1) & 0x7FFFFFFF;
   mGuard16 = (mGuard16 + 1) & 0x7FFF;
   mGuard8 = (mGuard8 + 1) & 0x7F;
}

// The buffer objects behind vertex and primitive buffers.
//
// GFXGLBufferObject: the one buffer of a static or dynamic vertex or
// primitive buffer. Static locks keep the rest of the contents; dynamic locks
// discard the whole buffer first (the draws already issued keep theirs).
//
// GFXGLRingBuffer: the device's shared ring behind volatile buffers, one per
// vertex format and one for indices. A lock of (start, end) is appended after
// the ring's fill while end + fill fits the capacity (no-overwrite: the
// draws before it keep their data) and otherwise starts again at 0 in a
// discarded buffer; either way the fill becomes the lock's end + 1, so
// consecutive locks are one element apart.
#pragma once

#include "platform/types.h"

#include <climits>

#include <epoxy/gl.h>

class GFXGLBufferObject
{
public:
   GFXGLBufferObject() = default;
   GFXGLBufferObject(const GFXGLBufferObject&) = delete;
   GFXGLBufferObject& operator=(const GFXGLBufferObject&) = delete;
   ~GFXGLBufferObject() { release(); }

   void create(U32 bytes, bool dynamic);
   void release();
   // Forgets the buffer without OpenGL (its context is gone with it).
   void abandon() { mName = 0; }
   // Bytes offset..offset + bytes for writing; null when there is no buffer
   // or the range is outside it.
   void* map(U32 offset, U32 bytes);
   void unmap();

   GLuint getName() const { return mName; }
   U32 getSize() const { return mSize; }

private:
   GLuint mName = 0;
   U32 mSize = 0;
   bool mDynamic = false;
   bool mMapped = false;
};

class GFXGLRingBuffer
{
public:
   // Buffers a discard cycles through; each is used again only once the
   // drawing that read it has finished (a fence).
   static constexpr U32 Generations = 4;

   GFXGLRingBuffer(U32 capacity, U32 elementSize);
   GFXGLRingBuffer(const GFXGLRingBuffer&) = delete;
   GFXGLRingBuffer& operator=(const GFXGLRingBuffer&) = delete;
   ~GFXGLRingBuffer();

   // Room for end - start elements; lockStart receives the first element's
   // place in the ring. Null (console error) when the count exceeds the
   // capacity or a lock is open.
   void* lock(U32 start, U32 end, U32& lockStart);
   void unlock();

   // The buffer object the last lock wrote to.
   GLuint getName() const { return mNames[mCurrent]; }
   U32 getCapacity() const { return mCapacity; }
   U32 getElementSize() const { return mElementSize; }
   // Elements used since the last discard, plus the gap after each lock.
   U32 getFill() const { return mFill; }
   // Whether the last lock started a discarded buffer.
   bool lastLockDiscarded() const { return mLastDiscarded; }
   // The next lock discards (after a device reset).
   void reset() { mFill = U32_MAX / 2; }

private:
   // Moves to the next buffer, waiting until the drawing from it is done.
   void discard();
   void makeStorage(U32 generation);

   // Persistently mapped buffers: locks hand out memory inside them, and a
   // no-overwrite lock needs no call to OpenGL at all.
   GLuint mNames[Generations] = {};
   U8* mMemory[Generations] = {};
   GLsync mFences[Generations] = {};
   bool mMade[Generations] = {};
   U32 mCurrent = 0;
   U32 mCapacity;
   U32 mElementSize;
   U32 mFill = 0;
   bool mLocked = false;
   bool mLastDiscarded = false;
};

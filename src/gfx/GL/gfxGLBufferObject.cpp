#include "gfx/GL/gfxGLBufferObject.h"

#include "console/console.h"

// --- static and dynamic buffers -------------------------------------------------------------

void GFXGLBufferObject::create(U32 bytes, bool dynamic)
{
   release();
   mSize = bytes;
   mDynamic = dynamic;
   if (!bytes)
      return;
   glCreateBuffers(1, &mName);
   glNamedBufferData(mName, GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

void GFXGLBufferObject::release()
{
   if (mName)
      glDeleteBuffers(1, &mName);
   mName = 0;
   mMapped = false;
}

void* GFXGLBufferObject::map(U32 offset, U32 bytes)
{
   if (!mName || mMapped || bytes == 0 || offset > mSize || bytes > mSize - offset)
      return nullptr;
   // A dynamic lock discards the whole buffer, as Direct3D's dynamic locks do.
   const GLbitfield access =
       GL_MAP_WRITE_BIT | (mDynamic ? GL_MAP_INVALIDATE_BUFFER_BIT : GLbitfield(0));
   void* memory = glMapNamedBufferRange(mName, GLintptr(offset), GLsizeiptr(bytes), access);
   mMapped = memory != nullptr;
   return memory;
}

void GFXGLBufferObject::unmap()
{
   if (mMapped)
      glUnmapNamedBuffer(mName);
   mMapped = false;
}

// --- the volatile ring -----------------------------------------------------------------------

GFXGLRingBuffer::GFXGLRingBuffer(U32 capacity, U32 elementSize)
    : mCapacity(capacity), mElementSize(elementSize)
{
   glCreateBuffers(1, &mName);
   glNamedBufferData(mName, GLsizeiptr(capacity) * elementSize, nullptr, GL_STREAM_DRAW);
}

GFXGLRingBuffer::~GFXGLRingBuffer()
{
   unlock();
   glDeleteBuffers(1, &mName);
}

void* GFXGLRingBuffer::lock(U32 start, U32 end, U32& lockStart)
{
   if (mLocked || start > end || end - start > mCapacity || end > mCapacity)
   {
      Con::errorf("GFXGLRingBuffer::lock - %u..%u does not fit a volatile buffer of %u.", start,
                  end, mCapacity);
      return nullptr;
   }
   const U32 count = end - start;
   mLastDiscarded = U64(end) + mFill > mCapacity;
   lockStart = mLastDiscarded ? 0 : mFill;
   mFill = lockStart + end + 1;
   if (count == 0)
      return nullptr;
   const GLbitfield access =
       GL_MAP_WRITE_BIT | (mLastDiscarded ? GL_MAP_INVALIDATE_BUFFER_BIT
                                          : GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
   void* memory = glMapNamedBufferRange(mName, GLintptr(lockStart) * mElementSize,
                                        GLsizeiptr(count) * mElementSize, access);
   mLocked = memory != nullptr;
   return memory;
}

void GFXGLRingBuffer::unlock()
{
   if (mLocked)
      glUnmapNamedBuffer(mName);
   mLocked = false;
}

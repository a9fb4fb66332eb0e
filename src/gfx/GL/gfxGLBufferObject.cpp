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
   glCreateBuffers(Generations, mNames);
   makeStorage(0);
}

// A generation's storage is made when the ring first reaches it: most rings
// (one per vertex format) never fill their first, and storage a software
// renderer must clear is start-up time.
void GFXGLRingBuffer::makeStorage(U32 generation)
{
   const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
   const GLsizeiptr bytes = GLsizeiptr(mCapacity) * mElementSize;
   glNamedBufferStorage(mNames[generation], bytes, nullptr, flags);
   mMemory[generation] =
       static_cast<U8*>(glMapNamedBufferRange(mNames[generation], 0, bytes, flags));
   mMade[generation] = true;
}

GFXGLRingBuffer::~GFXGLRingBuffer()
{
   for (U32 i = 0; i < Generations; ++i)
   {
      if (mFences[i])
         glDeleteSync(mFences[i]);
      if (mMemory[i])
         glUnmapNamedBuffer(mNames[i]);
   }
   glDeleteBuffers(Generations, mNames);
}

void GFXGLRingBuffer::discard()
{
   // The draws from this buffer are done once its fence is passed.
   mFences[mCurrent] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
   mCurrent = (mCurrent + 1) % Generations;
   if (GLsync fence = mFences[mCurrent])
   {
      glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(fence);
      mFences[mCurrent] = nullptr;
   }
   if (!mMade[mCurrent])
      makeStorage(mCurrent);
}

void* GFXGLRingBuffer::lock(U32 start, U32 end, U32& lockStart)
{
   if (mLocked || start > end || end > mCapacity)
   {
      Con::errorf("GFXGLRingBuffer::lock - %u..%u does not fit a volatile buffer of %u.", start,
                  end, mCapacity);
      return nullptr;
   }
   mLastDiscarded = U64(end) + mFill > mCapacity;
   if (mLastDiscarded)
      discard();
   lockStart = mLastDiscarded ? 0 : mFill;
   mFill = lockStart + end + 1;
   U8* memory = mMemory[mCurrent];
   if (end == start || !memory)
      return nullptr;
   mLocked = true;
   return memory + size_t(lockStart) * mElementSize;
}

void GFXGLRingBuffer::unlock()
{
   // Coherent memory: what was written is seen by the next draw.
   mLocked = false;
}

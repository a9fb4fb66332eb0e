/*
 * Gives callers memory to write vertices and indices into, and gives draws the name of the buffer
 * object holding them. Static and dynamic buffers map a range of their own object; volatile ones
 * take space from a ring at each lock and note that ring's buffer name for getGLName. A successful
 * lock sets mLocked, which refuses another lock until unlock or zombify clears it. The vertex and
 * primitive classes follow the same path and differ mainly in how they find their ring.
 */
#include "gfx/GL/gfxGLVertexBuffer.h"

#include "console/console.h"
#include "gfx/GL/gfxGLDevice.h"

namespace
{
bool checkRange(const char* function, U32 start, U32 end, U32 count)
{
   if (start < end && end <= count)
      return true;
   Con::errorf("%s - %u..%u is outside the buffer's %u.", function, start, end, count);
   return false;
}
} // namespace

// --- vertex buffers ------------------------------------------------------------------------

GFXGLVertexBuffer::GFXGLVertexBuffer(GFXGLDevice* device, U32 numVerts, U32 vertexFormat,
                                     U32 vertexSize, GFXBufferType bufferType)
    : GFXVertexBuffer(device, numVerts, vertexFormat, vertexSize, bufferType)
{
   registerResourceWithDevice(device);
   // A volatile buffer has no size to reserve here, as its space comes from a ring at lock time.
   if (bufferType != GFXBufferTypeVolatile)
      mBuffer.create(numVerts * vertexSize, bufferType == GFXBufferTypeDynamic);
}

GFXGLVertexBuffer::~GFXGLVertexBuffer()
{
   // Past the device's end the context is gone with everything in it.
   if (!getOwningDevice())
   {
      mBuffer.abandon();
      return;
   }
   // Ends a lock still open before the buffer object goes; without one it does nothing.
   unlock();
   mBuffer.release();
}

GFXGLDevice* GFXGLVertexBuffer::glDevice() const
{
   return static_cast<GFXGLDevice*>(getOwningDevice());
}

void* GFXGLVertexBuffer::lock(U32 start, U32 end)
{
   if (!glDevice() || mLocked)
      return nullptr;
   if (mBufferType != GFXBufferTypeVolatile)
   {
      if (!checkRange("GFXGLVertexBuffer::lock", start, end, mNumVerts))
         return nullptr;
      // Vertices become bytes: 10..14 of 32-byte vertices maps 128 bytes at offset 320.
      void* memory = mBuffer.map(start * mVertexSize, (end - start) * mVertexSize);
      mLocked = memory != nullptr;
      return memory;
   }
   // The ring depends on format and vertex size, and is kept so that unlock closes the same ring
   // this lock opened. The range goes to the ring without passing checkRange.
   mRing = glDevice()->getVolatileVertexRing(mVertexFormat, mVertexSize);
   void* memory = mRing ? mRing->lock(start, end, mVolatileStart) : nullptr;
   mVolatileName = mRing ? mRing->getName() : 0;
   mLocked = memory != nullptr;
   return memory;
}

void GFXGLVertexBuffer::unlock()
{
   if (!mLocked)
      return;
   mLocked = false;
   if (mBufferType == GFXBufferTypeVolatile)
      mRing->unlock();
   else
      mBuffer.unmap();
}

GLuint GFXGLVertexBuffer::getGLName() const
{
   // A volatile buffer that was never locked answers 0.
   return mBufferType == GFXBufferTypeVolatile ? mVolatileName : mBuffer.getName();
}

// The device reads the current buffers at each draw.
void GFXGLVertexBuffer::prepare() {}

void GFXGLVertexBuffer::zombify()
{
   if (mBufferType == GFXBufferTypeDynamic)
      mBuffer.release();
   mLocked = false;
}

void GFXGLVertexBuffer::resurrect()
{
   // The size is the constructor's, so ranges that were valid before the reset are valid again.
   if (mBufferType == GFXBufferTypeDynamic)
      mBuffer.create(mNumVerts * mVertexSize, true);
}

// --- primitive buffers ---------------------------------------------------------------------

GFXGLPrimitiveBuffer::GFXGLPrimitiveBuffer(GFXGLDevice* device, U32 indexCount,
                                           U32 primitiveCount, GFXBufferType bufferType)
    : GFXPrimitiveBuffer(device, indexCount, primitiveCount, bufferType)
{
   registerResourceWithDevice(device);
   if (bufferType != GFXBufferTypeVolatile)
      mBuffer.create(indexCount * sizeof(U16), bufferType == GFXBufferTypeDynamic);
}

GFXGLPrimitiveBuffer::~GFXGLPrimitiveBuffer()
{
   if (!getOwningDevice())
   {
      mBuffer.abandon();
      return;
   }
   unlock();
   mBuffer.release();
}

GFXGLDevice* GFXGLPrimitiveBuffer::glDevice() const
{
   return static_cast<GFXGLDevice*>(getOwningDevice());
}

U16* GFXGLPrimitiveBuffer::lock(U32 start, U32 end)
{
   if (!glDevice() || mLocked)
      return nullptr;
   void* memory = nullptr;
   if (mBufferType == GFXBufferTypeVolatile)
   {
      // All indices are U16, so one ring serves every volatile primitive buffer and unlock can ask
      // the device for it again instead of keeping a pointer.
      GFXGLRingBuffer& ring = glDevice()->getVolatileIndexRing();
      memory = ring.lock(start, end, mVolatileStart);
      mVolatileName = ring.getName();
   }
   else if (checkRange("GFXGLPrimitiveBuffer::lock", start, end, mIndexCount))
      memory = mBuffer.map(start * sizeof(U16), (end - start) * sizeof(U16));
   // A refused range leaves memory null, so the buffer stays unlocked and a following unlock does
   // nothing.
   mLocked = memory != nullptr;
   return static_cast<U16*>(memory);
}

void GFXGLPrimitiveBuffer::unlock()
{
   if (!mLocked)
      return;
   mLocked = false;
   if (mBufferType == GFXBufferTypeVolatile)
      glDevice()->getVolatileIndexRing().unlock();
   else
      mBuffer.unmap();
}

GLuint GFXGLPrimitiveBuffer::getGLName() const
{
   return mBufferType == GFXBufferTypeVolatile ? mVolatileName : mBuffer.getName();
}

void GFXGLPrimitiveBuffer::prepare() {}

void GFXGLPrimitiveBuffer::zombify()
{
   if (mBufferType == GFXBufferTypeDynamic)
      mBuffer.release();
   mLocked = false;
}

void GFXGLPrimitiveBuffer::resurrect()
{
   if (mBufferType == GFXBufferTypeDynamic)
      mBuffer.create(mIndexCount * sizeof(U16), true);
}

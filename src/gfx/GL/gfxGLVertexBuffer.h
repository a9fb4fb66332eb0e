// Vertex and primitive buffers of the OpenGL device. Static and dynamic
// buffers own a buffer object (a dynamic one is released by a device reset
// and made again, empty, after it); volatile ones are views into the device's
// rings (gfxGLBufferObject.h) and own nothing.
#pragma once

#include "gfx/GL/gfxGLBufferObject.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"

class GFXGLDevice;

class GFXGLVertexBuffer : public GFXVertexBuffer
{
public:
   GFXGLVertexBuffer(GFXGLDevice* device, U32 numVerts, U32 vertexFormat, U32 vertexSize,
                     GFXBufferType bufferType);
   ~GFXGLVertexBuffer() override;

   void* lock(U32 start, U32 end) override;
   void unlock() override;
   void prepare() override;
   void zombify() override;
   void resurrect() override;
   const char* describeSelf() const override { return "GL vertex buffer"; }

   // The buffer object the vertices are in (a volatile buffer's ring).
   GLuint getGLName() const;

private:
   GFXGLDevice* glDevice() const;

   GFXGLBufferObject mBuffer;
   GFXGLRingBuffer* mRing = nullptr; // volatile: the ring of its last lock (the device's)
   GLuint mVolatileName = 0;         // volatile: the ring's buffer its last lock wrote to
   bool mLocked = false;
};

class GFXGLPrimitiveBuffer : public GFXPrimitiveBuffer
{
public:
   GFXGLPrimitiveBuffer(GFXGLDevice* device, U32 indexCount, U32 primitiveCount,
                        GFXBufferType bufferType);
   ~GFXGLPrimitiveBuffer() override;

   U16* lock(U32 start, U32 end) override;
   void unlock() override;
   void prepare() override;
   void zombify() override;
   void resurrect() override;
   const char* describeSelf() const override { return "GL primitive buffer"; }

   GLuint getGLName() const;

private:
   GFXGLDevice* glDevice() const;

   GFXGLBufferObject mBuffer;
   GLuint mVolatileName = 0; // volatile: the ring's buffer its last lock wrote to
   bool mLocked = false;
};

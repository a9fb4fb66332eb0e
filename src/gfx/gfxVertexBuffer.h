// Vertex buffers and their counted handles. A buffer is static (lives as
// long as it is held), dynamic (rewritten often; remade by the back end after
// a reset) or volatile (a view into the device's shared ring of its vertex
// format, appended to within a frame; at most getMaxDynamicVerts vertices per
// lock). Back ends derive their buffers from GFXVertexBuffer.
#pragma once

#include "gfx/gfxResource.h"
#include "platform/refBase.h"

enum GFXBufferType : U32
{
   GFXBufferTypeStatic = 0,
   GFXBufferTypeDynamic = 1,
   GFXBufferTypeVolatile = 2,
};

class GFXVertexBuffer : public RefBase, public GFXResource
{
public:
   GFXVertexBuffer(GFXDevice* device, U32 numVerts, U32 vertexFormat, U32 vertexSize,
                   GFXBufferType bufferType)
       : mNumVerts(numVerts), mVertexFormat(vertexFormat), mVertexSize(vertexSize),
         mBufferType(bufferType), mDevice(device)
   {
   }

   // Memory for the vertices start..end (end - start of them); a volatile
   // buffer places them where its ring has room and records the place in
   // mVolatileStart. The pointer is valid until unlock.
   virtual void* lock(U32 start, U32 end) = 0;
   virtual void unlock() = 0;
   // Makes it the hardware's vertex stream (called by updateStates).
   virtual void prepare() = 0;

   U32 mNumVerts;
   U32 mVertexFormat; // the vertex format code (GFXVertexPC::FormatCode, ...)
   U32 mVertexSize;   // bytes
   GFXBufferType mBufferType;
   GFXDevice* mDevice;
   // Where a volatile buffer's vertices begin in its shared ring; draws add it.
   U32 mVolatileStart = 0;
};

// A counted reference to a vertex buffer.
class GFXVertexBufferHandle : public StrongRefPtr<GFXVertexBuffer>
{
public:
   // Hands the held object to the device's setters.
   operator GFXVertexBuffer*() const { return get(); }
   GFXVertexBufferHandle() = default;
   GFXVertexBufferHandle(GFXVertexBuffer* buffer) : StrongRefPtr<GFXVertexBuffer>(buffer) {}

   // A new buffer from the device in place of the held one.
   void set(GFXDevice* device, U32 numVerts, U32 vertexFormat, U32 vertexSize,
            GFXBufferType bufferType);
   // Locks vertices start..end; end 0 means all of them.
   void* lock(U32 start = 0, U32 end = 0);
   void unlock();
};

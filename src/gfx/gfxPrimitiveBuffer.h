// Primitive buffers: 16-bit indices and a table of draw records
// (GFXPrimitive) that drawBufferPrimitive replays. Kinds as for vertex
// buffers; a volatile one is a view into the device's shared index ring (at
// most getMaxDynamicIndices indices per lock).
#pragma once

#include "gfx/gfxStructs.h"
#include "gfx/gfxVertexBuffer.h"

#include <memory>

class GFXPrimitiveBuffer : public RefBase, public GFXResource
{
public:
   GFXPrimitiveBuffer(GFXDevice* device, U32 indexCount, U32 primitiveCount,
                      GFXBufferType bufferType)
       : mIndexCount(indexCount), mPrimitiveCount(primitiveCount), mBufferType(bufferType),
         mDevice(device)
   {
      if (primitiveCount)
         mPrimitiveArray.reset(new GFXPrimitive[primitiveCount]);
   }

   // Memory for the indices start..end; valid until unlock.
   virtual U16* lock(U32 start, U32 end) = 0;
   virtual void unlock() = 0;
   // Makes it the hardware's index source (called by updateStates).
   virtual void prepare() = 0;

   U32 mIndexCount;
   U32 mPrimitiveCount;
   GFXBufferType mBufferType;
   std::unique_ptr<GFXPrimitive[]> mPrimitiveArray; // mPrimitiveCount records, zeroed
   GFXDevice* mDevice;
   // Where a volatile buffer's indices begin in the shared ring; draws add it.
   U32 mVolatileStart = 0;
};

class GFXPrimitiveBufferHandle : public StrongRefPtr<GFXPrimitiveBuffer>
{
public:
   // Hands the held object to the device's setters.
   operator GFXPrimitiveBuffer*() const { return get(); }
   GFXPrimitiveBufferHandle() = default;
   GFXPrimitiveBufferHandle(GFXPrimitiveBuffer* buffer) : StrongRefPtr<GFXPrimitiveBuffer>(buffer)
   {
   }

   void set(GFXDevice* device, U32 indexCount, U32 primitiveCount, GFXBufferType bufferType);
   // Locks indices start..end; end 0 means all of them.
   U16* lock(U32 start = 0, U32 end = 0);
   void unlock();
};

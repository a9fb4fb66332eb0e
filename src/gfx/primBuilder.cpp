/*
 * Draws small batches of vertices given one call at a time. primBegin locks a volatile vertex
 * buffer, each vertex call writes the current colour and texture coordinate into it, and primEnd
 * unlocks and draws it. All calls share one state, so batches cannot be nested.
 */
#include "gfx/primBuilder.h"

#include "core/color.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexTypes.h"

namespace
{
struct ImmediateState
{
   U8 color[4] = {255, 255, 255, 255};
   F32 u = 0.0f, v = 0.0f;
   GFXPrimitiveType type = GFXPointList;
   U32 count = 0;
   U32 maxVertices = 0;
   GFXVertexBufferHandle buffer;
   GFXVertexPCT* vertices = nullptr; // the locked buffer between begin and end
};

// Built on first use, so the buffer handle is not constructed during static start-up.
ImmediateState& state()
{
   static ImmediateState s;
   return s;
}
} // namespace

namespace GFX
{
// Colour and texture coordinate carry over from the previous batch. If the lock fails, vertices
// stays null and the calls up to primEnd do nothing.
void primBegin(GFXPrimitiveType type, U32 maxVertices)
{
   ImmediateState& s = state();
   s.type = type;
   s.count = 0;
   s.maxVertices = 0;
   s.vertices = nullptr;
   s.buffer.set(GFXDevice::getActive(), maxVertices, GFXVertexPCT::FormatCode,
                sizeof(GFXVertexPCT), GFXBufferTypeVolatile);
   s.vertices = static_cast<GFXVertexPCT*>(s.buffer.lock(0, maxVertices));
   if (s.vertices)
      s.maxVertices = maxVertices;
}

void primColor4i(U8 red, U8 green, U8 blue, U8 alpha)
{
   U8* c = state().color;
   c[0] = red;
   c[1] = green;
   c[2] = blue;
   c[3] = alpha;
}

void primColorI(const ColorI& color)
{
   primColor4i(color.red, color.green, color.blue, color.alpha);
}

void primColor3i(U8 red, U8 green, U8 blue)
{
   primColor4i(red, green, blue, 255);
}

void primColorF(const ColorF& color)
{
   primColorI(ColorI(color));
}

U8 unitToByte(F32 value)
{
   // The limits are tested before the conversion, so out-of-range values clamp instead of
   // wrapping. The product is truncated: 0.5 gives 127.
   return U8(value <= 0.0f ? 0 : value >= 1.0f ? 255 : S32(value * 255.0f));
}

ColorI unitToBytes(const ColorF& color)
{
   return ColorI(unitToByte(color.red), unitToByte(color.green), unitToByte(color.blue),
                 unitToByte(color.alpha));
}

void primColor4f(F32 red, F32 green, F32 blue, F32 alpha)
{
   primColor4i(unitToByte(red), unitToByte(green), unitToByte(blue), unitToByte(alpha));
}

void primColor3f(F32 red, F32 green, F32 blue)
{
   primColor4f(red, green, blue, 1.0f);
}

void primTexCoord2f(F32 u, F32 v)
{
   state().u = u;
   state().v = v;
}

void primVertex3f(F32 x, F32 y, F32 z)
{
   ImmediateState& s = state();
   // Vertices beyond the maximum given to primBegin are dropped, which keeps writes inside the
   // locked range.
   if (!s.vertices || s.count >= s.maxVertices)
      return;
   GFXVertexPCT& vertex = s.vertices[s.count++];
   vertex.point.set(x, y, z);
   vertex.color.set(s.color[0], s.color[1], s.color[2], s.color[3]);
   vertex.texCoord.set(s.u, s.v);
}

void primVertex2f(F32 x, F32 y)
{
   primVertex3f(x, y, 0.0f);
}

void primVertex3fv(const Point3F& point)
{
   primVertex3f(point.x, point.y, point.z);
}

// Leftover vertices are not counted: 7 in a triangle list make 2 triangles, while 7 in a strip
// make 5.
U32 primitiveCount(GFXPrimitiveType type, U32 n)
{
   switch (type)
   {
   case GFXPointList: return n;
   case GFXLineList: return n / 2;
   case GFXLineStrip: return n > 0 ? n - 1 : 0;
   case GFXTriangleList: return n / 3;
   case GFXTriangleStrip:
   case GFXTriangleFan: return n > 1 ? n - 2 : 0;
   default: return 0;
   }
}

void primEnd()
{
   ImmediateState& s = state();
   if (!s.vertices)
      return;
   // The buffer must be unlocked before it is drawn, and also when there turns out to be nothing
   // to draw.
   s.buffer.unlock();
   s.vertices = nullptr;
   const U32 primitives = primitiveCount(s.type, s.count);
   GFXDevice* device = GFXDevice::getActive();
   if (!device || primitives == 0)
      return;
   device->setCurrentVertexBuffer(s.buffer.get());
   device->drawPrimitive(s.type, 0, primitives);
}

void primShutdown()
{
   ImmediateState& s = state();
   // A batch may still be open here, so its lock is ended before the buffer is released.
   if (s.vertices)
      s.buffer.unlock();
   s.vertices = nullptr;
   s.buffer = nullptr;
}
} // namespace GFX

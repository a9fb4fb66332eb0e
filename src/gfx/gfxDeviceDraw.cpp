// GFXDevice: drawing helpers shared by all back ends (primitive-buffer
// replay, the fixed-function 2D set-up, lines), the buffer handles, and the
// drawing of the text that waits while text is batched.
#include "gfx/gfxDevice.h"

#include "gfx/gfxVertexTypes.h"

#include <cmath>
#include <cstring>
#include <utility>

void GFXDevice::drawBufferPrimitive(U32 index)
{
   GFXPrimitiveBuffer* buffer = mCurrentPrimitiveBuffer.get();
   if (!buffer || index >= buffer->mPrimitiveCount)
      return;
   if (mStateDirty)
      updateStates();
   const GFXPrimitive& record = buffer->mPrimitiveArray[index];
   drawIndexedPrimitive(record.type, record.minIndex, record.numVertices, record.startIndex,
                        record.numPrimitives);
}

void GFXDevice::drawBufferPrimitives()
{
   for (U32 i = 0; mCurrentPrimitiveBuffer && i < mCurrentPrimitiveBuffer->mPrimitiveCount; ++i)
      drawBufferPrimitive(i);
}

void GFXDevice::drawBufferPrimitiveRun(const U32* indices, U32 count)
{
   for (U32 i = 0; i < count; ++i)
      drawBufferPrimitive(indices[i]);
}

void GFXDevice::setupFixedFunction2D()
{
   setRenderState(GFXRSAlphaBlendEnable, 0);
   setRenderState(GFXRSCullMode, GFXCullNone);
   setRenderState(GFXRSLighting, 0);
   setRenderState(GFXRSZWriteEnable, 1);
   setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   disableShaders();
}

namespace
{
// (x, y) scaled to the length; (0, 0) stays.
Point2F scaledTo(F32 x, F32 y, F32 length)
{
   F32 norm = std::sqrt(x * x + y * y);
   return norm > 0.0f ? Point2F(x / norm * length, y / norm * length) : Point2F(0.0f, 0.0f);
}
} // namespace

void GFXDevice::drawLine(F32 x1, F32 y1, F32 x2, F32 y2, const ColorI& color)
{
   // A quad one pixel wide along the segment, 0.1 pixel longer at each end.
   const bool point = x1 == x2 && y1 == y2;
   const Point2F n = point ? Point2F(0.0f, 0.5f) : scaledTo(y1 - y2, x2 - x1, 0.5f);
   const Point2F a = point ? Point2F(0.1f, 0.0f) : scaledTo(x2 - x1, y2 - y1, 0.1f);
   const Point2F p1(x1 - a.x, y1 - a.y), p2(x2 + a.x, y2 + a.y);
   const Point2F corners[4] = {{p1.x + n.x, p1.y + n.y}, {p2.x + n.x, p2.y + n.y},
                               {p1.x - n.x, p1.y - n.y}, {p2.x - n.x, p2.y - n.y}};
   drawColorStrip(corners, 4, color);
}

// --- buffer handles ---------------------------------------------------------------------

void GFXVertexBufferHandle::set(GFXDevice* device, U32 numVerts, U32 vertexFormat,
                                U32 vertexSize, GFXBufferType bufferType)
{
   *this = device ? device->allocVertexBuffer(numVerts, vertexFormat, vertexSize, bufferType)
                  : nullptr;
}

void* GFXVertexBufferHandle::lock(U32 start, U32 end)
{
   if (!get())
      return nullptr;
   return get()->lock(start, end ? end : get()->mNumVerts);
}

void GFXVertexBufferHandle::unlock()
{
   if (get())
      get()->unlock();
}

void GFXPrimitiveBufferHandle::set(GFXDevice* device, U32 indexCount, U32 primitiveCount,
                                   GFXBufferType bufferType)
{
   *this = device ? device->allocPrimitiveBuffer(indexCount, primitiveCount, bufferType)
                  : nullptr;
}

U16* GFXPrimitiveBufferHandle::lock(U32 start, U32 end)
{
   if (!get())
      return nullptr;
   return get()->lock(start, end ? end : get()->mIndexCount);
}

void GFXPrimitiveBufferHandle::unlock()
{
   if (get())
      get()->unlock();
}

// --- the text that waits while text is batched (gfxDrawText.cpp queues it) ----------------

namespace
{
// The states text is drawn with (the sheet and the vertices aside). The
// waiting glyphs' draw sets them itself and gives back the values wanted
// after it, so changing one of them while glyphs wait draws nothing.
struct TextDrawState
{
   enum Kind : U8
   {
      Render,
      Stage,
      Sampler,
   } kind;
   U32 stage, state, value;
};
constexpr TextDrawState kTextDrawStates[] = {
    {TextDrawState::Render, 0, GFXRSLighting, 0},
    {TextDrawState::Render, 0, GFXRSCullMode, GFXCullNone},
    {TextDrawState::Render, 0, GFXRSAlphaBlendEnable, 1},
    {TextDrawState::Render, 0, GFXRSSrcBlend, GFXBlendSrcAlpha},
    {TextDrawState::Render, 0, GFXRSDestBlend, GFXBlendInvSrcAlpha},
    {TextDrawState::Sampler, 0, GFXSAMPMagFilter, GFXTextureFilterPoint},
    {TextDrawState::Sampler, 0, GFXSAMPMinFilter, GFXTextureFilterPoint},
    {TextDrawState::Sampler, 0, GFXSAMPAddressU, GFXAddressClamp},
    {TextDrawState::Sampler, 0, GFXSAMPAddressV, GFXAddressClamp},
    {TextDrawState::Stage, 0, GFXTSSColorOp, GFXTOPAdd},
    {TextDrawState::Stage, 1, GFXTSSColorOp, GFXTOPDisable},
};
constexpr U32 kTextDrawStateCount = sizeof(kTextDrawStates) / sizeof(kTextDrawStates[0]);
} // namespace

GFXDevice::StateEntry& GFXDevice::textDrawStateEntry(U32 index)
{
   const TextDrawState& s = kTextDrawStates[index];
   switch (s.kind)
   {
   case TextDrawState::Render: return mRenderStates[s.state];
   case TextDrawState::Stage: return mTextureStageStates[s.stage][s.state];
   default: return mSamplerStates[s.stage][s.state];
   }
}

bool GFXDevice::isTextDrawState(const StateEntry& entry)
{
   for (U32 i = 0; i < kTextDrawStateCount; ++i)
      if (&textDrawStateEntry(i) == &entry)
         return true;
   return false;
}

void GFXDevice::setTextDrawState(U32 index, U32 value)
{
   const TextDrawState& s = kTextDrawStates[index];
   switch (s.kind)
   {
   case TextDrawState::Render: setRenderState(s.state, value); break;
   case TextDrawState::Stage: setTextureStageState(s.stage, s.state, value); break;
   default: setSamplerStateCached(s.stage, s.state, value); break;
   }
}

void GFXDevice::setTextStates()
{
   for (U32 i = 0; i < kTextDrawStateCount; ++i)
      setTextDrawState(i, kTextDrawStates[i].value);
}

// What drawn text leaves: no buffer, no texture, blending off, stage 0 modulating.
void GFXDevice::leaveTextStates()
{
   setCurrentVertexBuffer(nullptr);
   setTexture(0, nullptr);
   setRenderState(GFXRSAlphaBlendEnable, 0);
   setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
}

void GFXDevice::drawQueuedText()
{
   const U32 count = std::exchange(mTextQueueVertices, 0);
   const GFXTexHandle sheet = mTextQueueSheet; // held through the draw
   mTextQueueSheet = nullptr;
   if (!count || !mTextQueue)
      return;
   // Glyphs given several clip rectangles are drawn in the screen space of
   // all of them, which cuts none; the matrices and viewport come back after.
   const bool screenSpace = std::exchange(mTextQueueInScreenSpace, false);
   const bool switchSpace = screenSpace && !(mScreenSpace && mClipRect == mTextQueueArea);
   const RectI clip = mClipRect, viewport = mViewportRect;
   const MatrixF world = getWorldMatrix(), view = mViewMatrix, projection = mProjectionMatrix;
   const bool wasScreenSpace = mScreenSpace;
   // The values of the text's own states wanted after it: those the last
   // text left, or what was set since.
   U32 wanted[kTextDrawStateCount];
   for (U32 i = 0; i < kTextDrawStateCount; ++i)
      wanted[i] = textDrawStateEntry(i).desired;
   if (switchSpace)
      setClipRect(mTextQueueArea);
   setTextStates();
   GFXVertexBufferHandle buffer;
   buffer.set(this, count, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeVolatile);
   auto* out = static_cast<GFXVertexPCT*>(buffer.lock());
   if (out)
   {
      std::memcpy(out, mTextQueue.get(), size_t(count) * sizeof(GFXVertexPCT));
      buffer.unlock();
      setCurrentVertexBuffer(buffer.get());
      setupGenericShaders(2);
      setTexture(0, sheet);
      drawPrimitive(GFXTriangleList, 0, count / 3);
   }
   leaveTextStates();
   for (U32 i = 0; i < kTextDrawStateCount; ++i)
      setTextDrawState(i, wanted[i]);
   if (switchSpace)
   {
      setProjectionMatrix(projection);
      setViewMatrix(view);
      setWorldMatrix(world);
      setViewport(viewport);
      mClipRect = clip;
      mScreenSpace = wasScreenSpace;
   }
}

void GFXDevice::endTextBatching()
{
   if (mTextBatchDepth && !--mTextBatchDepth)
      flushText();
}

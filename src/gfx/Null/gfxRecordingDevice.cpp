/*
 * Appends GFXRecords to mLog, in call order, as device calls and hardware hooks arrive. Data that
 * does not fit the five integers and the object pointer, such as matrices, constants and vertices,
 * is filled into mLog.back() straight afterwards. Where the null device is called too, it runs
 * first, so hooks it triggers are logged ahead of the call's own entry. Shader changes, constants,
 * clears and presents flush waiting text first, which keeps its draws ahead of them.
 */
#include "gfx/Null/gfxRecordingDevice.h"

void GFXRecordingDevice::record(GFXRecord::Kind kind, U32 a, U32 b, U32 c, U32 d, U32 e,
                                const void* object)
{
   GFXRecord entry;
   entry.kind = kind;
   entry.a = a;
   entry.b = b;
   entry.c = c;
   entry.d = d;
   entry.e = e;
   entry.object = object;
   mLog.push_back(entry);
}

// The result holds copies, so it survives clearLog, but object and texture in it are raw addresses
// that may outlive what they point to.
std::vector<GFXRecord> GFXRecordingDevice::recordsOf(GFXRecord::Kind kind) const
{
   std::vector<GFXRecord> found;
   for (const GFXRecord& entry : mLog)
      if (entry.kind == kind)
         found.push_back(entry);
   return found;
}

void GFXRecordingDevice::drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount)
{
   // Must come before record, because the mLog.back() lines below need the Draw entry to be the
   // newest one.
   GFXNullDevice::drawPrimitive(type, startVertex, primitiveCount);
   GFXVertexBuffer* buffer = mCurrentVertexBuffer.get();
   record(GFXRecord::Draw, type, startVertex, primitiveCount, buffer ? buffer->mVertexFormat : 0,
          0, buffer);
   // What the hardware has on stage 0; a texture destroyed since is gone.
   const void* texture = getAppliedTexture(0);
   mLog.back().texture = texture;
   if (texture)
      if (const char* name = static_cast<const GFXTextureObject*>(texture)->getName())
         mLog.back().textureName = name;
   // The cast gives null both without a buffer and for another buffer type, and vertices then
   // stays empty. Otherwise all of mData is copied, whatever range is drawn.
   if (auto* vertices = dynamic_cast<GFXNullVertexBuffer*>(buffer))
      mLog.back().vertices = vertices->mData;
}

void GFXRecordingDevice::drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex,
                                              U32 numVertices, U32 startIndex,
                                              U32 primitiveCount)
{
   GFXNullDevice::drawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
   record(GFXRecord::DrawIndexed, type, minIndex, numVertices, startIndex, primitiveCount,
          mCurrentPrimitiveBuffer.get());
   mLog.back().texture = getAppliedTexture(0);
}

void GFXRecordingDevice::setShader(GFXShader* shader)
{
   // As on the OpenGL device, only a change of shader draws the waiting text.
   if (shader != mCurrentShader)
      flushText();
   mCurrentShader = shader;
   // Logged even when the shader is unchanged, so these entries count calls, not changes.
   record(GFXRecord::Shader, 0, 0, 0, 0, 0, shader);
}

void GFXRecordingDevice::disableShaders()
{
   setShader(nullptr);
}

void GFXRecordingDevice::recordConstants(U32 bank, U32 reg, const F32* data, U32 count)
{
   flushText();
   record(GFXRecord::ShaderConstant, bank, reg, count);
   // Each register is four floats, so a count of 2 copies data[0] to data[7].
   mLog.back().values.assign(data, data + count * 4);
}

void GFXRecordingDevice::setVertexShaderConstF(U32 reg, const F32* data, U32 count)
{
   recordConstants(0, reg, data, count);
}

void GFXRecordingDevice::setPixelShaderConstF(U32 reg, const F32* data, U32 count)
{
   recordConstants(1, reg, data, count);
}

// Searches from the newest entry back, so the latest write wins and clearLog forgets them all. A
// write of 3 registers from 4 covers 4 to 6, and asking for 5 gives values + 4. The pointer leads
// into the log entry: use it before the log changes.
const F32* GFXRecordingDevice::getShaderConstant(U32 bank, U32 reg) const
{
   for (auto entry = mLog.rbegin(); entry != mLog.rend(); ++entry)
      if (entry->kind == GFXRecord::ShaderConstant && entry->a == bank && reg >= entry->b &&
          reg < entry->b + entry->c)
         return entry->values.data() + (reg - entry->b) * 4;
   return nullptr;
}

void GFXRecordingDevice::resetHardware(const GFXVideoMode& mode)
{
   GFXNullDevice::resetHardware(mode);
   record(GFXRecord::Reset);
}

void GFXRecordingDevice::applyRenderState(U32 state, U32 value)
{
   record(GFXRecord::RenderState, state, value);
}

void GFXRecordingDevice::applyTextureStageState(U32 stage, U32 state, U32 value)
{
   record(GFXRecord::TextureStageState, stage, state, value);
}

void GFXRecordingDevice::applySamplerState(U32 stage, U32 state, U32 value)
{
   record(GFXRecord::SamplerState, stage, state, value);
}

void GFXRecordingDevice::applyTexture(U32 stage, GFXTextureObject* texture)
{
   record(GFXRecord::Texture, stage, 0, 0, 0, 0, texture);
}

void GFXRecordingDevice::applyMatrix(GFXMatrixType type, const MatrixF& matrix)
{
   record(GFXRecord::Matrix, type);
   mLog.back().matrix = matrix;
}

void GFXRecordingDevice::applyRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel)
{
   record(GFXRecord::RenderTarget, index, mipLevel, 0, 0, 0, texture);
}

// --- the frame's bracket ----------------------------------------------------------------

void GFXRecordingDevice::beginScene()
{
   GFXNullDevice::beginScene();
   record(GFXRecord::BeginScene);
}

void GFXRecordingDevice::endScene()
{
   GFXNullDevice::endScene();
   record(GFXRecord::EndScene);
}

void GFXRecordingDevice::clear(U32 flags, const ColorI& color, F32, U32 stencil)
{
   flushText();
   // Red 255, green 128, blue 0, alpha 64 packs to 0xFF800040. The depth argument is not logged.
   const U32 rgba = U32(color.red) << 24 | U32(color.green) << 16 | U32(color.blue) << 8 |
                    color.alpha;
   record(GFXRecord::Clear, flags, rgba, stencil);
}

void GFXRecordingDevice::swapBuffers()
{
   flushText();
   record(GFXRecord::Swap);
}

void GFXRecordingDevice::setClipRect(const RectI& rect)
{
   GFXNullDevice::setClipRect(rect);
   // The casts keep the bits of negative values: -8 is logged as 0xFFFFFFF8 and reads back through
   // S32.
   record(GFXRecord::ClipRect, U32(rect.point.x), U32(rect.point.y), U32(rect.extent.x),
          U32(rect.extent.y));
}

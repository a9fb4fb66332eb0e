#include "gfx/Null/gfxRecordingDevice.h"

void GFXRecordingDevice::record(GFXRecord::Kind kind, U32 a, U32 b, U32 c, U32 d, U32 e,
                                const void* object)
{
   GFXRecord entry{kind, a, b, c, d, e, object, MatrixF()};
   mLog.push_back(entry);
}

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
   GFXNullDevice::drawPrimitive(type, startVertex, primitiveCount);
   record(GFXRecord::Draw, type, startVertex, primitiveCount, 0, 0, mCurrentVertexBuffer.get());
}

void GFXRecordingDevice::drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex,
                                              U32 numVertices, U32 startIndex,
                                              U32 primitiveCount)
{
   GFXNullDevice::drawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
   record(GFXRecord::DrawIndexed, type, minIndex, numVertices, startIndex, primitiveCount,
          mCurrentPrimitiveBuffer.get());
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

// GFXRecordingDevice: the null device keeping a log of everything that
// reaches its "hardware" (state values, textures, matrices, render targets,
// draws, resets) and of the frame's bracket (scene begin and end, clears,
// clip rectangles, presents), in order. Tests drive the device abstraction
// and check the log; later layers' tests (screen drawing, the canvas,
// materials) check their draws.
#pragma once

#include "gfx/Null/gfxNullDevice.h"

#include <string>
#include <vector>

struct GFXRecord
{
   enum Kind
   {
      RenderState,       // a = state, b = value
      TextureStageState, // a = stage, b = state, c = value
      SamplerState,      // a = stage, b = state, c = value
      Texture,           // a = stage, object = the texture (null to unbind)
      Matrix,            // a = GFXMatrixType, matrix
      RenderTarget,      // a = index, b = mip level, object = the texture (null: back buffer)
      Draw,              // a = type, b = start vertex, c = primitive count, d = vertex format,
                         // object = vertex buffer, texture, vertices
      DrawIndexed,       // a = type, b = min index, c = vertices, d = start index, e = count
      Reset,             // the hardware was rebuilt
      BeginScene,
      EndScene,
      Clear,             // a = flags, b = the colour's packed RGBA (red highest), c = stencil
      ClipRect,          // a, b = position, c, d = extent (as S32 bits)
      Swap,              // the frame was presented
      Shader,            // object = the shader made current (null: shaders off)
      ShaderConstant,    // a = 0 vertex / 1 pixel, b = first register, c = registers; values
   };
   Kind kind = Reset;
   U32 a = 0, b = 0, c = 0, d = 0, e = 0;
   const void* object = nullptr;
   MatrixF matrix;
   // Draws: the texture bound on stage 0 (its file name, which outlives it)
   // and a copy of the drawn vertices.
   const void* texture = nullptr;
   std::string textureName;
   std::vector<U8> vertices;
   // Shader constants: the four floats of each register written.
   std::vector<F32> values;
};

class GFXRecordingDevice : public GFXNullDevice
{
public:
   std::vector<GFXRecord> mLog;
   // Plain-coloured strips through the white texel, as the OpenGL device
   // draws them (off: untextured, so that draws tell fills from pictures).
   bool mFillsThroughWhiteTexel = false;
   bool fillsThroughWhiteTexel() const override { return mFillsThroughWhiteTexel; }
   // The shader made current last (null: shaders off).
   const GFXShader* mCurrentShader = nullptr;

   void clearLog() { mLog.clear(); }
   // The records of one kind, in order.
   std::vector<GFXRecord> recordsOf(GFXRecord::Kind kind) const;

   void drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount) override;
   void drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex, U32 numVertices,
                             U32 startIndex, U32 primitiveCount) override;
   void beginScene() override;
   void endScene() override;
   void clear(U32 flags, const ColorI& color, F32 z, U32 stencil) override;
   void swapBuffers() override;
   void setShader(GFXShader* shader) override;
   void disableShaders() override;
   void setVertexShaderConstF(U32 reg, const F32* data, U32 count) override;
   void setPixelShaderConstF(U32 reg, const F32* data, U32 count) override;
   // The last value written to a shader register (0 vertex / 1 pixel), or
   // null when none was.
   const F32* getShaderConstant(U32 bank, U32 reg) const;
   void setClipRect(const RectI& rect) override;
   GFXNullTextureManager* textures() const { return getNullTextureManager(); }

protected:
   void resetHardware(const GFXVideoMode& mode) override;
   void applyRenderState(U32 state, U32 value) override;
   void applyTextureStageState(U32 stage, U32 state, U32 value) override;
   void applySamplerState(U32 stage, U32 state, U32 value) override;
   void applyTexture(U32 stage, GFXTextureObject* texture) override;
   void applyMatrix(GFXMatrixType type, const MatrixF& matrix) override;
   void applyRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel) override;

private:
   void recordConstants(U32 bank, U32 reg, const F32* data, U32 count);
   void record(GFXRecord::Kind kind, U32 a = 0, U32 b = 0, U32 c = 0, U32 d = 0, U32 e = 0,
               const void* object = nullptr);
};

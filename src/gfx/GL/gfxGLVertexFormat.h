// Vertex format codes and the vertex arrays that read them. A buffer's
// vertex format is a flexible-vertex-format code (66 position and colour,
// 322 position, colour and one texture coordinate pair, ...):
//
//   bits 1-3    position: 1 x, y, z; 3..7 x, y, z and 1..5 blend weights
//   bit 4       normal (3 floats)         bit 5  point size (1 float)
//   bit 6       diffuse colour (4 bytes)  bit 7  specular colour (4 bytes)
//   bits 8-11   number of texture coordinate sets (0-8)
//   bits 16+2i  floats of set i: 0 two, 1 three, 2 four, 3 one
//
// in that order in memory. Each part is fed to a fixed attribute location,
// which every program the device draws with (its fixed-function stand-ins
// and generated shaders alike) declares:
//
//   0 position   1 blend weights   2 normal   3 diffuse   4 specular
//   5 point size   8 + i texture coordinate set i
//
// Colours are normalised bytes in memory order (red first, as
// GFXVertexColor writes them in this back end's order).
#pragma once

#include "platform/types.h"

#include <epoxy/gl.h>

#include <unordered_map>

namespace GFXGLVertexAttrib
{
enum : U32
{
   Position = 0,
   BlendWeights = 1,
   Normal = 2,
   Diffuse = 3,
   Specular = 4,
   PointSize = 5,
   TexCoord0 = 8,
   MaxTexCoords = 8,
};
} // namespace GFXGLVertexAttrib

// A decoded vertex format.
struct GFXGLVertexLayout
{
   U32 code = 0;
   U32 stride = 0; // bytes of one vertex the format describes
   U32 blendWeights = 0;
   bool hasNormal = false;
   bool hasPointSize = false;
   bool hasDiffuse = false;
   bool hasSpecular = false;
   U32 texCoordCount = 0;
   U8 texCoordSize[GFXGLVertexAttrib::MaxTexCoords] = {}; // floats per set

   // False for codes this device cannot draw (pre-transformed positions,
   // packed blend indices, no position at all).
   static bool decode(U32 code, GFXGLVertexLayout& out);
};

// One vertex array per vertex format, made on first use. Vertex buffers are
// attached to binding 0 with their own stride.
class GFXGLVertexArrays
{
public:
   GFXGLVertexArrays() = default;
   GFXGLVertexArrays(const GFXGLVertexArrays&) = delete;
   GFXGLVertexArrays& operator=(const GFXGLVertexArrays&) = delete;
   ~GFXGLVertexArrays();

   struct Entry
   {
      GLuint vao = 0;
      GFXGLVertexLayout layout;
      GLuint boundBuffer = 0; // what binding 0 holds
      GLintptr boundOffset = 0;
      U32 boundStride = 0;
      GLuint boundIndexBuffer = 0;
   };
   // The array of the format; null (console error once per code) for codes
   // that cannot be drawn.
   Entry* find(U32 code);
   void releaseAll();

private:
   std::unordered_map<U32, Entry> mEntries;
   std::unordered_map<U32, bool> mRefused;
};

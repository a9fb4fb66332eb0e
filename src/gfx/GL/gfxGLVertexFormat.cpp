/*
 * Turns vertex format codes into OpenGL vertex arrays and keeps them by code. decode splits a code
 * into a layout with its stride, makeVertexArray walks that layout in memory order to place each
 * attribute, and find joins the two on the first request. The walk and the stride sum must count
 * the same parts with the same sizes, or vertices are read from wrong offsets.
 */
#include "gfx/GL/gfxGLVertexFormat.h"

#include "console/console.h"

namespace
{
enum : U32
{
   // Covers bits 1-3 and also bit 14, so a code with bit 14 set gives a position above the
   // accepted range and is refused.
   PositionMask = 0x400E,
   PositionXYZ = 0x002,
   PositionXYZB1 = 0x006,
   PositionXYZB5 = 0x00E,
   NormalBit = 0x010,
   PointSizeBit = 0x020,
   DiffuseBit = 0x040,
   SpecularBit = 0x080,
   TexCountMask = 0xF00,
   TexCountShift = 8,
   LastBetaPacked = 0x9000, // blend indices packed into the last weight
};

// Each set has a two-bit field from bit 16 up. In 0x10200 set 0 has field 1, so 3 floats, and set
// 1 has field 0, so 2 floats.
U8 texCoordFloats(U32 code, U32 set)
{
   static const U8 kFloats[4] = {2, 3, 4, 1};
   return kFloats[(code >> (16 + 2 * set)) & 3];
}

void setFloatAttrib(GLuint vao, GLuint index, GLint size, U32 offset)
{
   glEnableVertexArrayAttrib(vao, index);
   glVertexArrayAttribFormat(vao, index, size, GL_FLOAT, GL_FALSE, offset);
   glVertexArrayAttribBinding(vao, index, 0);
}

// GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
void setColorAttrib(GLuint vao, GLuint index, U32 offset)
{
   glEnableVertexArrayAttrib(vao, index);
   glVertexArrayAttribFormat(vao, index, 4, GL_UNSIGNED_BYTE, GL_TRUE, offset);
   glVertexArrayAttribBinding(vao, index, 0);
}

// The offset grows only by the parts present. Code 322 puts position at 0, diffuse at 12 and the
// texture coordinates at 16, ending at 24, its stride.
GLuint makeVertexArray(const GFXGLVertexLayout& layout)
{
   using namespace GFXGLVertexAttrib;
   GLuint vao = 0;
   glCreateVertexArrays(1, &vao);
   U32 offset = 0;
   setFloatAttrib(vao, Position, 3, offset);
   offset += 12;
   if (layout.blendWeights)
   {
      setFloatAttrib(vao, BlendWeights, GLint(layout.blendWeights), offset);
      offset += 4 * layout.blendWeights;
   }
   if (layout.hasNormal)
   {
      setFloatAttrib(vao, Normal, 3, offset);
      offset += 12;
   }
   if (layout.hasPointSize)
   {
      setFloatAttrib(vao, PointSize, 1, offset);
      offset += 4;
   }
   if (layout.hasDiffuse)
   {
      setColorAttrib(vao, Diffuse, offset);
      offset += 4;
   }
   if (layout.hasSpecular)
   {
      setColorAttrib(vao, Specular, offset);
      offset += 4;
   }
   for (U32 set = 0; set < layout.texCoordCount; ++set)
   {
      setFloatAttrib(vao, TexCoord0 + set, layout.texCoordSize[set], offset);
      offset += 4 * layout.texCoordSize[set];
   }
   return vao;
}
} // namespace

bool GFXGLVertexLayout::decode(U32 code, GFXGLVertexLayout& out)
{
   out = GFXGLVertexLayout();
   out.code = code;
   const U32 position = code & PositionMask;
   // Blend weights up to 4; a fifth would exceed one attribute.
   if (position < PositionXYZ || (position != PositionXYZ && position < PositionXYZB1) ||
       position > PositionXYZB5 - 2 || (code & LastBetaPacked))
      return false;
   // The position field rises by 2 per weight: 0x6 gives 1 weight, 0x8 gives 2 and 0xC gives 4.
   out.blendWeights = position == PositionXYZ ? 0 : (position - PositionXYZB1) / 2 + 1;
   out.hasNormal = code & NormalBit;
   out.hasPointSize = code & PointSizeBit;
   out.hasDiffuse = code & DiffuseBit;
   out.hasSpecular = code & SpecularBit;
   out.texCoordCount = (code & TexCountMask) >> TexCountShift;
   // The four-bit field can hold up to 15, but texCoordSize has 8 entries, so this test must come
   // before the loop below.
   if (out.texCoordCount > GFXGLVertexAttrib::MaxTexCoords)
      return false;
   out.stride = 12 + 4 * out.blendWeights + (out.hasNormal ? 12 : 0) + (out.hasPointSize ? 4 : 0) +
                (out.hasDiffuse ? 4 : 0) + (out.hasSpecular ? 4 : 0);
   for (U32 set = 0; set < out.texCoordCount; ++set)
   {
      out.texCoordSize[set] = texCoordFloats(code, set);
      out.stride += 4 * out.texCoordSize[set];
   }
   return true;
}

GFXGLVertexArrays::~GFXGLVertexArrays()
{
   releaseAll();
}

// The returned pointer stays valid while other formats are added, since an unordered_map does not
// move its elements; releaseAll ends it.
GFXGLVertexArrays::Entry* GFXGLVertexArrays::find(U32 code)
{
   auto found = mEntries.find(code);
   if (found != mEntries.end())
      return &found->second;
   Entry entry;
   if (!GFXGLVertexLayout::decode(code, entry.layout))
   {
      if (!mRefused[code])
         Con::errorf("GFXGLDevice - vertex format 0x%x cannot be drawn.", code);
      mRefused[code] = true;
      return nullptr;
   }
   entry.vao = makeVertexArray(entry.layout);
   return &mEntries.emplace(code, entry).first->second;
}

// Refused codes are kept, so their error is not printed again afterwards.
void GFXGLVertexArrays::releaseAll()
{
   for (auto& [code, entry] : mEntries)
      glDeleteVertexArrays(1, &entry.vao);
   mEntries.clear();
}

// The OpenGL values of the device's abstract enumerations, and how each
// GFXFormat is stored, uploaded and sampled. Every table is indexed by the
// abstract value and sized by its count (checked at compile time); values
// OpenGL has no equal for map to the nearest it has (the anisotropic and
// quad filters to linear, for instance).
#pragma once

#include "gfx/gfxEnums.h"

#include <epoxy/gl.h>

namespace GFXGL
{
GLenum primitiveType(GFXPrimitiveType type);
GLenum blend(U32 value);     // GFXBlend
GLenum blendOp(U32 value);   // GFXBlendOp
GLenum cmpFunc(U32 value);   // GFXCmpFunc
GLenum stencilOp(U32 value); // GFXStencilOp
GLenum addressMode(U32 value); // GFXTextureAddressMode
// The minification filter of a minification and a mip filter
// (GFXTextureFilterType each); mip filter None samples level 0 only.
GLenum minFilter(U32 minification, U32 mip);
GLenum magFilter(U32 magnification);
// Vertices drawn for a number of primitives of the type.
U32 vertexCount(GFXPrimitiveType type, U32 primitiveCount);

// How a texture of a GFXFormat lives in OpenGL: its internal format, the
// format and type of pixel data in the bitmap's byte order, its bytes per
// pixel (0 for block-compressed formats) and the swizzle that gives it
// Direct3D's sampled channels (A8 samples 0, 0, 0, a; L8 l, l, l, 1; X8
// formats alpha 1).
struct TextureFormat
{
   GLenum internalFormat;
   GLenum format;
   GLenum type;
   U32 bytesPerPixel;
   GLint swizzle[4];
   bool compressed;
   bool depth;
};
const TextureFormat& textureFormat(GFXFormat format);
} // namespace GFXGL

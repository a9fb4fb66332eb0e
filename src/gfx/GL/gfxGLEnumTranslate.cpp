/*
 * Translates the engine's numeric state values into OpenGL constants by indexing tables laid out
 * in the order of the engine's enums. A value past the end of a table gives a harmless default
 * instead of a read outside it, so callers can pass raw state words. The filter functions combine
 * values by rule, and vertexCount turns primitive counts into vertex counts. The format table adds
 * what a texture upload needs: storage, pixel layout, size and channel swizzle. Nothing here calls
 * OpenGL or keeps state.
 */
#include "gfx/GL/gfxGLEnumTranslate.h"

#include <iterator>

namespace
{
// N is deduced from the array itself, so the bound follows the table when rows are added.
template <typename T, size_t N> GLenum lookup(const T (&table)[N], U32 value, GLenum fallback)
{
   return value < N ? table[value] : fallback;
}

const GLenum kPrimitiveTypes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                  GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
// This and the similar checks below catch a missing or extra row, but not two rows in the wrong
// order.
static_assert(std::size(kPrimitiveTypes) == GFXPT_COUNT);

const GLenum kBlends[] = {GL_ZERO,
                          GL_ONE,
                          GL_SRC_COLOR,
                          GL_ONE_MINUS_SRC_COLOR,
                          GL_SRC_ALPHA,
                          GL_ONE_MINUS_SRC_ALPHA,
                          GL_DST_ALPHA,
                          GL_ONE_MINUS_DST_ALPHA,
                          GL_DST_COLOR,
                          GL_ONE_MINUS_DST_COLOR,
                          GL_SRC_ALPHA_SATURATE};
static_assert(std::size(kBlends) == GFXBlend_COUNT);

const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                            GL_MAX};
static_assert(std::size(kBlendOps) == GFXBlendOp_COUNT);

const GLenum kCmpFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
static_assert(std::size(kCmpFuncs) == GFXCmp_COUNT);

const GLenum kStencilOps[] = {GL_KEEP,      GL_ZERO,   GL_REPLACE, GL_INCR,
                              GL_DECR,      GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
static_assert(std::size(kStencilOps) == GFXStencilOp_COUNT);

const GLenum kAddressModes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
static_assert(std::size(kAddressModes) == GFXAddress_COUNT);

// Relies on the enum order: linear and each filter numbered after it count as smooth, lower ones
// as point sampling.
bool isFiltered(U32 filter)
{
   return filter >= GFXTextureFilterLinear;
}

// Pixel storage of each format, in GFXFormat order. The 16-bit formats are
// little-endian words with red in the high bits, as the bitmaps store them.
constexpr GLint kRGBA[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
// For formats without alpha, or with padding bits in its place, alpha reads as 1.
constexpr GLint kRGB1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
// Alpha-only data is stored in the red channel of a GL_R8 texture; the swizzle moves it to alpha
// and makes the colours 0.
constexpr GLint kAlphaOnly[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
constexpr GLint kLuminance[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
constexpr GLint kRed11[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
constexpr GLint kRG11[4] = {GL_RED, GL_GREEN, GL_ONE, GL_ONE};

// An array cannot initialise an array member, so the macro spells out the four elements.
#define SWZ(s) {s[0], s[1], s[2], s[3]}
// The number after the pixel type is the bytes per pixel, 0 for the block-compressed formats,
// which have no whole size per pixel. The two flags at the end are set for compressed and for
// depth formats. The repeated DXT3 and DXT5 rows have to stay, as each GFXFormat value needs its
// own place.
const GFXGL::TextureFormat kFormats[] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, SWZ(kAlphaOnly), false, false},           // A8
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, SWZ(kRGBA), false, false},            // P8 (expanded)
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, SWZ(kLuminance), false, false},           // L8
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, SWZ(kRGB1), false, false},     // R5G6B5
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, SWZ(kRGBA), false, false}, // R5G5B5A1
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, SWZ(kRGB1), false, false}, // R5G5B5X1
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, SWZ(kLuminance), false, false},         // L16
    {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, SWZ(kRed11), false, false},                // R16F
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, SWZ(kRGBA), false, true},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, SWZ(kRGB1), false, false},              // R8G8B8
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, SWZ(kRGBA), false, false},            // R8G8B8A8
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, SWZ(kRGB1), false, false},            // R8G8B8X8
    {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, SWZ(kRG11), false, false},              // R16G16
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, SWZ(kRG11), false, false},                 // R16G16F
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, SWZ(kRGBA), false, false},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, SWZ(kRGBA), false, true}, // D32
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, SWZ(kRGBA), false, true},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, SWZ(kRGBA), false, false},          // R16G16B16A16
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, SWZ(kRGBA), false, false},             // ...16F
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, SWZ(kRGBA), false, false},                 // ...32F
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, SWZ(kRGBA), true, false},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, SWZ(kRGBA), true, false},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, SWZ(kRGBA), true, false},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, SWZ(kRGBA), true, false},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, SWZ(kRGBA), true, false},
};
#undef SWZ
static_assert(std::size(kFormats) == GFXFormat_COUNT);
} // namespace

GLenum GFXGL::primitiveType(GFXPrimitiveType type)
{
   // The fallback is not reached from the draw calls, as vertexCount gives 0 for an unknown type
   // and they stop there.
   return lookup(kPrimitiveTypes, type, GL_TRIANGLES);
}

GLenum GFXGL::blend(U32 value)
{
   return lookup(kBlends, value, GL_ONE);
}

GLenum GFXGL::blendOp(U32 value)
{
   return lookup(kBlendOps, value, GL_FUNC_ADD);
}

GLenum GFXGL::cmpFunc(U32 value)
{
   // Value 3 gives GL_LEQUAL; 8 or more gives GL_ALWAYS, so an unknown test rejects nothing.
   return lookup(kCmpFuncs, value, GL_ALWAYS);
}

GLenum GFXGL::stencilOp(U32 value)
{
   return lookup(kStencilOps, value, GL_KEEP);
}

GLenum GFXGL::addressMode(U32 value)
{
   return lookup(kAddressModes, value, GL_REPEAT);
}

// Combines two Direct3D filters into OpenGL's single one. Point minification with a linear mip
// filter gives GL_NEAREST_MIPMAP_LINEAR. Without a mip filter the result names no mipmaps, so
// OpenGL samples the base level alone.
GLenum GFXGL::minFilter(U32 minification, U32 mip)
{
   const bool linear = isFiltered(minification);
   if (mip == GFXTextureFilterNone)
      return linear ? GL_LINEAR : GL_NEAREST;
   if (isFiltered(mip))
      return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
   return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

GLenum GFXGL::magFilter(U32 magnification)
{
   return isFiltered(magnification) ? GL_LINEAR : GL_NEAREST;
}

// Four triangles take 12 vertices as a list but 6 as a strip or fan, where each one after the
// first adds a single vertex.
U32 GFXGL::vertexCount(GFXPrimitiveType type, U32 primitiveCount)
{
   switch (type)
   {
   case GFXPointList:
      return primitiveCount;
   case GFXLineList:
      return primitiveCount * 2;
   case GFXLineStrip:
      // Zero has to stay zero: the extra vertex would otherwise turn an empty strip into a draw,
      // since callers skip on a count of 0.
      return primitiveCount ? primitiveCount + 1 : 0;
   case GFXTriangleList:
      return primitiveCount * 3;
   case GFXTriangleStrip:
   case GFXTriangleFan:
      return primitiveCount ? primitiveCount + 2 : 0;
   default:
      return 0;
   }
}

const GFXGL::TextureFormat& GFXGL::textureFormat(GFXFormat format)
{
   // An unknown format is treated as R8G8B8A8, so the returned reference is valid for any input.
   return kFormats[format < GFXFormat_COUNT ? format : GFXFormatR8G8B8A8];
}

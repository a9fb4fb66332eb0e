// The graphics device's abstract enumerations. Their numbers are what callers
// pass, what the state caches store and what a back end translates into its
// own values. The three state lists are written once as X-macro lists and
// expanded into the enumerations and their name tables.
#pragma once

#include "platform/types.h"

enum GFXPrimitiveType : U32
{
   GFXPointList,
   GFXLineList,
   GFXLineStrip,
   GFXTriangleList,
   GFXTriangleStrip,
   GFXTriangleFan,
   GFXPT_COUNT
};

enum GFXBlend : U32
{
   GFXBlendZero,
   GFXBlendOne,
   GFXBlendSrcColor,
   GFXBlendInvSrcColor,
   GFXBlendSrcAlpha,
   GFXBlendInvSrcAlpha,
   GFXBlendDestAlpha,
   GFXBlendInvDestAlpha,
   GFXBlendDestColor,
   GFXBlendInvDestColor,
   GFXBlendSrcAlphaSat,
   GFXBlend_COUNT
};

enum GFXBlendOp : U32
{
   GFXBlendOpAdd,
   GFXBlendOpSubtract,
   GFXBlendOpRevSubtract,
   GFXBlendOpMin,
   GFXBlendOpMax,
   GFXBlendOp_COUNT
};

enum GFXCmpFunc : U32
{
   GFXCmpNever,
   GFXCmpLess,
   GFXCmpEqual,
   GFXCmpLessEqual,
   GFXCmpGreater,
   GFXCmpNotEqual,
   GFXCmpGreaterEqual,
   GFXCmpAlways,
   GFXCmp_COUNT
};

enum GFXStencilOp : U32
{
   GFXStencilOpKeep,
   GFXStencilOpZero,
   GFXStencilOpReplace,
   GFXStencilOpIncrSat,
   GFXStencilOpDecrSat,
   GFXStencilOpInvert,
   GFXStencilOpIncr,
   GFXStencilOpDecr,
   GFXStencilOp_COUNT
};

enum GFXCullMode : U32
{
   GFXCullNone,
   GFXCullCW,
   GFXCullCCW,
   GFXCull_COUNT
};

enum GFXTextureAddressMode : U32
{
   GFXAddressWrap,
   GFXAddressMirror,
   GFXAddressClamp,
   GFXAddressBorder,
   GFXAddressMirrorOnce,
   GFXAddress_COUNT
};

enum GFXTextureFilterType : U32
{
   GFXTextureFilterNone,
   GFXTextureFilterPoint,
   GFXTextureFilterLinear,
   GFXTextureFilterAnisotropic,
   GFXTextureFilterPyramidalQuad,
   GFXTextureFilterGaussianQuad,
   GFXTextureFilter_COUNT
};

enum GFXTextureOp : U32
{
   GFXTOPDisable,
   GFXTOPSelectArg1,
   GFXTOPSelectArg2,
   GFXTOPModulate,
   GFXTOPModulate2X,
   GFXTOPModulate4X,
   GFXTOPAdd,
   GFXTOPAddSigned,
   GFXTOPAddSigned2X,
   GFXTOPSubtract,
   GFXTOPAddSmooth,
   GFXTOPBlendDiffuseAlpha,
   GFXTOPBlendTextureAlpha,
   GFXTOPBlendFactorAlpha,
   GFXTOPBlendTextureAlphaPM,
   GFXTOPBlendCurrentAlpha,
   GFXTOPPreModulate,
   GFXTOPModulateAlphaAddColor,
   GFXTOPModulateColorAddAlpha,
   GFXTOPModulateInvAlphaAddColor,
   GFXTOPModulateInvColorAddAlpha,
   GFXTOPBumpEnvMap,
   GFXTOPBumpEnvMapLuminance,
   GFXTOPDotProduct3,
   GFXTOP_COUNT
};

enum GFXIndexFormat : U32
{
   GFXIndexFormat16,
   GFXIndexFormat32,
   GFXIndexFormat_COUNT
};

// Only these three matrix types are used; their numbers are the device's.
enum GFXMatrixType : U32
{
   GFXMatrixView = 2,
   GFXMatrixProjection = 3,
   GFXMatrixWorld = 256,
};

// Pixel formats of textures, bitmaps and DDS files. The name gives a bitmap's
// byte order in memory (R8G8B8 is red, green, blue).
#define GFX_FORMATS(X)                                                                              \
   X(A8) X(P8) X(L8) X(R5G6B5) X(R5G5B5A1) X(R5G5B5X1) X(L16) X(R16F) X(D16) X(R8G8B8)            \
   X(R8G8B8A8) X(R8G8B8X8) X(R16G16) X(R16G16F) X(R10G10B10A2) X(D32) X(D24X8) X(R16G16B16A16)      \
   X(R16G16B16A16F) X(R32G32B32A32F) X(DXT1) X(DXT2) X(DXT3) X(DXT4) X(DXT5)

enum GFXFormat : U32
{
#define GFX_FORMAT_ENUM(name) GFXFormat##name,
   GFX_FORMATS(GFX_FORMAT_ENUM)
#undef GFX_FORMAT_ENUM
   GFXFormat_COUNT
};
static_assert(GFXFormat_COUNT == 25);

inline bool isCompressedFormat(GFXFormat format)
{
   return format >= GFXFormatDXT1 && format <= GFXFormatDXT5;
}

// The 103 render states. Values of the blend, compare, stencil-operation, cull
// and blend-operation states are the enumerations above; all others are the
// plain values (booleans, ARGB colour words, floats as their bit patterns).
#define GFX_RENDER_STATES(X)                                                                        \
   X(ZEnable) X(FillMode) X(ShadeMode) X(ZWriteEnable) X(AlphaTestEnable) X(LastPixel) X(SrcBlend) \
   X(DestBlend) X(CullMode) X(ZFunc) X(AlphaRef) X(AlphaFunc) X(DitherEnable) X(AlphaBlendEnable)  \
   X(FogEnable) X(SpecularEnable) X(FogColor) X(FogTableMode) X(FogStart) X(FogEnd) X(FogDensity)  \
   X(RangeFogEnable) X(StencilEnable) X(StencilFail) X(StencilZFail) X(StencilPass) X(StencilFunc) \
   X(StencilRef) X(StencilMask) X(StencilWriteMask) X(TextureFactor) X(Wrap0) X(Wrap1) X(Wrap2)    \
   X(Wrap3) X(Wrap4) X(Wrap5) X(Wrap6) X(Wrap7) X(Clipping) X(Lighting) X(Ambient)                 \
   X(FogVertexMode) X(ColorVertex) X(LocalViewer) X(NormalizeNormals) X(DiffuseMaterialSource)     \
   X(SpecularMaterialSource) X(AmbientMaterialSource) X(EmissiveMaterialSource) X(VertexBlend)     \
   X(ClipPlaneEnable) X(PointSize) X(PointSizeMin) X(PointSpriteEnable) X(PointScaleEnable)        \
   X(PointScaleA) X(PointScaleB) X(PointScaleC) X(MultiSampleAntiAlias) X(MultiSampleMask)         \
   X(PatchEdgeStyle) X(DebugMonitorToken) X(PointSizeMax) X(IndexedVertexBlendEnable)              \
   X(ColorWriteEnable) X(TweenFactor) X(BlendOp) X(PositionDegree) X(NormalDegree)                 \
   X(ScissorTestEnable) X(SlopeScaleDepthBias) X(AntialiasedLineEnable) X(MinTessellationLevel)    \
   X(MaxTessellationLevel) X(AdaptiveTessX) X(AdaptiveTessY) X(AdaptiveTessZ) X(AdaptiveTessW)     \
   X(EnableAdaptiveTessellation) X(TwoSidedStencilMode) X(CCWStencilFail) X(CCWStencilZFail)       \
   X(CCWStencilPass) X(CCWStencilFunc) X(ColorWriteEnable1) X(ColorWriteEnable2)                   \
   X(ColorWriteEnable3) X(BlendFactor) X(SRGBWriteEnable) X(DepthBias) X(Wrap8) X(Wrap9) X(Wrap10) \
   X(Wrap11) X(Wrap12) X(Wrap13) X(Wrap14) X(Wrap15) X(SeparateAlphaBlendEnable) X(SrcBlendAlpha)  \
   X(DestBlendAlpha) X(BlendOpAlpha)

enum GFXRenderState : U32
{
#define GFX_RS_ENUM(name) GFXRS##name,
   GFX_RENDER_STATES(GFX_RS_ENUM)
#undef GFX_RS_ENUM
   GFXRenderState_COUNT
};
static_assert(GFXRenderState_COUNT == 103);

#define GFX_TEXTURE_STAGE_STATES(X)                                                                 \
   X(ColorOp) X(ColorArg1) X(ColorArg2) X(AlphaOp) X(AlphaArg1) X(AlphaArg2) X(BumpEnvMat00)       \
   X(BumpEnvMat01) X(BumpEnvMat10) X(BumpEnvMat11) X(TexCoordIndex) X(BumpEnvLScale)               \
   X(BumpEnvLOffset) X(TextureTransformFlags) X(ColorArg0) X(AlphaArg0) X(ResultArg) X(Constant)

enum GFXTextureStageState : U32
{
#define GFX_TSS_ENUM(name) GFXTSS##name,
   GFX_TEXTURE_STAGE_STATES(GFX_TSS_ENUM)
#undef GFX_TSS_ENUM
   GFXTSS_COUNT
};
static_assert(GFXTSS_COUNT == 18);

#define GFX_SAMPLER_STATES(X)                                                                       \
   X(AddressU) X(AddressV) X(AddressW) X(BorderColor) X(MagFilter) X(MinFilter) X(MipFilter)      \
   X(MipMapLodBias) X(MaxMipLevel) X(MaxAnisotropy) X(SRGBTexture) X(ElementIndex) X(DMapOffset)

enum GFXSamplerState : U32
{
#define GFX_SAMP_ENUM(name) GFXSAMP##name,
   GFX_SAMPLER_STATES(GFX_SAMP_ENUM)
#undef GFX_SAMP_ENUM
   GFXSAMP_COUNT
};
static_assert(GFXSAMP_COUNT == 13);

// The names of the values above ("R8G8B8A8", "ZEnable", ...), for logs and
// translation-table reports of back ends; "" out of range.
namespace GFXEnumNames
{
const char* format(U32 value);
const char* renderState(U32 value);
const char* textureStageState(U32 value);
const char* samplerState(U32 value);
} // namespace GFXEnumNames

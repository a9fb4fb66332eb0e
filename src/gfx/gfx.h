// The graphics layer: bitmaps and their files, the graphics device with its
// state caches, textures, buffers, cube maps and card profiling.
//
// Start here:
// - GFXDevice (gfxDevice.h): the one object everything draws through,
//   obtained with GFXDevice::getActive. Back ends live in subfolders: the
//   OpenGL device in GL/ (GL/gfxGLDevice.h says how it keeps Direct3D's
//   conventions), the null and recording devices in Null/ (headless runs and
//   tests). Portable code never includes a back end's header.
// - GFXShaderMgr (gfxShaderMgr.h): the device's shaders and the cache of
//   generated ones. ShaderGenerator (shaderGen/shaderGen.h) writes the HLSL
//   pair of a material pass's feature set from the shader features
//   (shaderGen/shaderFeature.h); the OpenGL device compiles HLSL to GLSL
//   (GL/gfxGLHLSL.h). The records the features fill for a material pass
//   are in materials/materialPass.h.
// - Materials (materials/): Material (material.h), the script object that
//   says how a surface looks; MatInstance (matInstance.h), a material turned
//   into passes for one vertex format, drawn with its setupPass loop;
//   CustomMaterial and ShaderData (customMaterial.h, shaderData.h) for
//   hand-written shaders; MaterialList (materialList.h), the texture names
//   of a shape or interior, mapped to materials through the
//   MaterialPropertyMap (materialPropertyMap.h); GlowBuffer (glowBuffer.h),
//   the glow post-effect.
// - The render bins (renderInstance/renderInstMgr.h): scene objects submit
//   RenderInst records to gRenderInstManager, which files them into 13
//   bins and draws them sorted by material each frame.
// - GBitmap (bitmap/gBitmap.h): images in memory; readers for PNG, JPEG,
//   GIF, BMP, Targa and the ".dbm" dump, writers for PNG and JPEG. DDSFile
//   (texture/ddsFile.h): DDS files with a CPU decoder for DXT1-5.
// - GFXTextureManager (texture/gfxTextureManager.h) and GFXTexHandle
//   (texture/gfxTextureHandle.h): textures by file, bitmap, DDS or blank,
//   shared by name, refilled after a device reset; profiles in
//   texture/gfxTextureProfile.h.
// - GFXCardProfiler (gfxCardProfiler.h): the card's names and capabilities.
// - GFont (font/gFont.h): fonts rasterised on demand and cached, for the
//   device's text drawing (gfxDrawText.cpp).
//
// Ownership: the device owns its texture manager and card profiler;
// textures and buffers are counted (handles); a bitmap belongs to whoever
// made or loaded it. Everything here runs on the main thread.
#pragma once

#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxEnums.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxShaderMgr.h"
#include "gfx/gfxStructs.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexColor.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"

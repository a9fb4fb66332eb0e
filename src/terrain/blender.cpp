// TerrainBlender: the sources, the opacity textures and the shared target.
#include "terrain/blender.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "terrain/terrFile.h"

#include <algorithm>

namespace
{
GFXTextureProfile gOpacityMapProfile("TerrainBlenderOpacityMapProfile", 0, 0x83, 0);
GFXTextureProfile gBlenderTextureProfile("TerrainBlenderTextureProfile", 0, 0x09, 0);
GFXTexHandle gBlendTarget;
S32 gTextureSize = 128;
} // namespace

TerrainBlender::TerrainBlender(TerrainBlock* block) : mBlock(block)
{
   mSources.setSize(MaxSources);
   mOpacityMaps.setSize(MaxSources / SourcesPerGroup);
   releaseBlendTarget();
   mBlendSize = U32(Con::getIntVariable("$pref::Terrain::textureSize", gTextureSize));
}

TerrainBlender::~TerrainBlender()
{
   releaseBlendTarget();
}

void TerrainBlender::addSource(U32 index, GFXTexHandle texture, const U8* alphaMap)
{
   if (index >= MaxSources)
      return;
   mSources[index].transform.setIdentity();
   mSources[index].texture = texture;
   mSources[index].alphaMap = alphaMap;
}

void TerrainBlender::updateOpacityMaps()
{
   mOpacityMaps.setSize(MaxSources / SourcesPerGroup);
   for (U32 k = 0; k < MaxSources / SourcesPerGroup && mSources[k * 4].alphaMap; ++k)
   {
      auto* bitmap = new GBitmap(TerrainGrid::Size, TerrainGrid::Size, false, GFXFormatR8G8B8A8);
      U8* bits = bitmap->getWritableBits();
      for (U32 i = 0; i < TerrainGrid::Points; ++i)
      {
         bool present = true;
         for (U32 c = 0; c < 4; ++c)
         {
            const U8* map = mSources[k * 4 + c].alphaMap;
            present = present && map;
            bits[i * 4 + c] = present ? map[i] : 0;
         }
      }
      if (GFXDevice::getActive())
         mOpacityMaps[k] = GFXTexHandle(bitmap, &gOpacityMapProfile, true);
      else
         delete bitmap;
   }
}

// --- blending on the card ----------------------------------------------------------------------
//
// Each group of four sources is one pass of the shader that
// "TerrainBlenderShader" names (opacity map on stage 0, the four material
// textures on stages 1 to 4, the light map on stage 5), added into the
// target. The quad lies in clip space; on this device pixel centres need no
// half-pixel offset.

namespace
{
// The quad reaches one pixel past every edge of the target (its texture
// coordinates carried along), so that no edge row is left out whatever the
// device's pixel-centre convention. The target's first row (the top, clip
// y +1) is where the chunks sample v 0, so it gets vStart: the square's
// first grid row.
void drawBlendQuad(GFXDevice* device, U32 size, F32 uStart, F32 vStart, F32 uEnd, F32 vEnd)
{
   const F32 e = 2.0f / F32(size);
   const F32 du = (uEnd - uStart) * e * 0.5f, dv = (vEnd - vStart) * e * 0.5f;
   uStart -= du, uEnd += du, vStart -= dv, vEnd += dv;
   const F32 lo = -1.0f - e, hi = 1.0f + e;
   const GFXVertexColor white(ColorI(255, 255, 255, 255));
   const GFXVertexPCT corners[4] = {{{lo, lo, 0}, white, {uStart, vEnd}},
                                    {{hi, lo, 0}, white, {uEnd, vEnd}},
                                    {{lo, hi, 0}, white, {uStart, vStart}},
                                    {{hi, hi, 0}, white, {uEnd, vStart}}};
   GFXVertexBufferHandle quad;
   quad.set(device, 4, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeVolatile);
   auto* out = static_cast<GFXVertexPCT*>(quad.lock(0, 4));
   std::copy(corners, corners + 4, out);
   quad.unlock();
   device->setCurrentVertexBuffer(quad);
   device->drawPrimitive(GFXTriangleStrip, 0, 2);
}

GFXShader* blenderShader()
{
   auto* data = dynamic_cast<ShaderData*>(Sim::findObject("TerrainBlenderShader"));
   return data ? data->getShader() : nullptr;
}
} // namespace

GFXTexHandle TerrainBlender::blend(S32 x, S32 y, U32 level, GFXTexHandle lightMap,
                                   GFXTexHandle reuse)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXShader* shader = device ? blenderShader() : nullptr;
   if (!shader)
      return GFXTexHandle();
   GFXTexHandle result = reuse;
   if (!result || result->getTextureWidth() != mBlendSize)
      result = GFXTexHandle(mBlendSize, mBlendSize, GFXFormatR8G8B8A8,
                            &GFXDefaultRenderTargetProfile);
   // Grid point g's alpha is the centre of opacity texel g, at (g + 0.5) / 256.
   const F32 uStart = (F32(((x % 256) + 256) % 256) + 0.5f) / 256.0f;
   const F32 vStart = (F32(((y % 256) + 256) % 256) + 0.5f) / 256.0f;
   const F32 span = F32(1 << level) / 256.0f;

   // Setting the target's clip rectangle sets up screen drawing: the
   // caller's matrices, viewport and clip rectangle come back afterwards.
   const MatrixF projection = device->getProjectionMatrix();
   const MatrixF view = device->getViewMatrix();
   const RectI viewport = device->getViewport();
   const RectI oldClip = device->getClipRect();
   device->pushWorldMatrix();
   device->pushActiveRenderTarget();
   device->setRenderTarget(result);
   device->setClipRect(RectI(0, 0, S32(mBlendSize), S32(mBlendSize)));
   device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   // Every state changed here goes back to the caller's value at the end.
   device->pushStateLog();
   device->setRenderState(GFXRSZEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendOne);
   for (U32 stage = 0; stage < 6; ++stage)
   {
      device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressWrap);
      device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressWrap);
      device->setSamplerStateCached(stage, GFXSAMPMagFilter, GFXTextureFilterLinear);
      device->setSamplerStateCached(stage, GFXSAMPMinFilter, GFXTextureFilterLinear);
   }
   device->setShader(shader);
   for (U32 k = 0; k < MaxSources / SourcesPerGroup && mOpacityMaps[k]; ++k)
   {
      device->setTexture(0, mOpacityMaps[k]);
      for (U32 c = 0; c < SourcesPerGroup; ++c)
         device->setTexture(1 + c, mSources[k * SourcesPerGroup + c].texture);
      device->setTexture(5, lightMap);
      drawBlendQuad(device, mBlendSize, uStart, vStart, uStart + span, vStart + span);
   }
   device->setShader(nullptr);
   for (U32 stage = 0; stage < 6; ++stage)
      device->setTexture(stage, nullptr);
   device->popStateLog();
   device->popActiveRenderTarget();
   device->setClipRect(oldClip);
   device->popWorldMatrix();
   device->setViewport(viewport);
   device->setViewMatrix(view);
   device->setProjectionMatrix(projection);
   return result;
}

void TerrainBlender::releaseBlendTarget()
{
   gBlendTarget = nullptr;
}

// TerrainBlender: the sources, the opacity textures and the shared target.
#include "terrain/blender.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxTextureProfile.h"
#include "terrain/terrFile.h"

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

GFXTexHandle TerrainBlender::blend(S32, S32, U32, GFXTexHandle, GFXTexHandle)
{
   return GFXTexHandle();
}

void TerrainBlender::releaseBlendTarget()
{
   gBlendTarget = nullptr;
}

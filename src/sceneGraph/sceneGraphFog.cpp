// The scene graph's fog settings and the fog texture rendering samples: 64
// columns by distance (column 0 the far end) and 64 rows by height over the
// terrain's height range; each texel's alpha is the distance fog of its
// column plus the height fog of the path to its row, its colour the fog's.
#include "sceneGraph/sceneGraph.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "sim/sceneObject.h"

#include <cstring>

namespace
{
GFXTextureProfile gFogTextureProfile("FogTextureProfile", 0,
                                     GFXTextureProfile::NoMipmap | GFXTextureProfile::KeepSize |
                                         GFXTextureProfile::Dynamic | GFXTextureProfile::KeepBitmap,
                                     0);
bool gFogShotCleared = false;

// A byte from a value of 0 .. 255, truncated and saturated. Fog worked out
// from extreme volumes or distances may be infinite or NaN: NaN gives 0.
U8 saturateToByte(F32 value)
{
   return !(value > 0.0f) ? 0 : value >= 255.0f ? 255 : U8(value);
}

U8 toByte(F32 component)
{
   return saturateToByte(component * 255.0f + 0.5f);
}
} // namespace

void SceneGraph::setFogDistance(F32 distance)
{
   mFogDistance = distance;
   mFogDirty = true;
}

void SceneGraph::setVisibleDistance(F32 distance)
{
   mVisibleDistance = distance;
   mFogDirty = true;
}

void SceneGraph::setFogVolumes(U32 count, const FogVolume* volumes)
{
   mNumFogVolumes = volumes ? (count < MaxFogVolumes ? count : MaxFogVolumes) : 0;
   for (U32 i = 0; i < mNumFogVolumes; ++i)
      mFogVolumes[i] = volumes[i];
}

void SceneGraph::buildFogTexture(SceneState* state)
{
   if (mReflectPass)
      return;
   const U32 size = FogTextureSize;
   if (!mFogBitmap)
      mFogBitmap = std::make_unique<GBitmap>(size, size, false, GFXFormatR8G8B8A8);

   // The height range: the current terrain's, else 250.
   F32 range = 250.0f;
   if (mCurrTerrain)
   {
      F32 lowest, highest;
      if (mCurrTerrain->getTerrainHeightRange(lowest, highest) && highest > lowest)
      {
         range = highest - lowest;
         mHeightOffset = lowest;
      }
   }
   mInvHeightRange = 1.0f / range;
   const F32 mod = state->getVisibleDistanceMod();
   const F32 visible = mVisibleDistance * mod;
   mInvVisibleDistance = 1.0f / visible;

   const F32 width = F32(size), height = F32(size);
   const F32 rowStep = range / height;
   auto columnDistance = [&](U32 c) { return visible - visible / (2.0f * width) - F32(c) * visible / width; };
   if (mFogDirty)
   {
      for (U32 c = 0; c < size; ++c)
      {
         const F32 b = columnDistance(c);
         mDistanceFog[c] = b > state->getFogEnd() ? 1.0f : state->distanceFog(b);
         mDistanceRatio[c] = columnDistance(c + 1) / b;
      }
      mFogDirty = false;
   }

   const ColorF& color = mFogColor;
   const U8 red = toByte(color.red), green = toByte(color.green), blue = toByte(color.blue);
   const F32 cameraZ = state->getCameraPosition().z;
   for (U32 y = 0; y < size; ++y)
   {
      const F32 z = rowStep / 2.0f + mHeightOffset + F32(y) * rowStep - cameraZ;
      F32 fog = state->getHeightFog(columnDistance(0), z);
      U8* texel = mFogBitmap->getAddress(0, y);
      for (U32 c = 0; c < size; ++c, texel += 4)
      {
         const F32 alpha = (mDistanceFog[c] + fog) * 255.0f;
         texel[0] = red;
         texel[1] = green;
         texel[2] = blue;
         texel[3] = saturateToByte(alpha);
         fog *= mDistanceRatio[c];
      }
   }

   if (GFXDevice::getActive())
   {
      if (!mFogTexture.get())
      {
         mFogTexture.setFromBitmap(mFogBitmap.get(), &gFogTextureProfile, false);
         mFogTextureIntensity = mFogTexture.get();
      }
      if (GBitmap* kept = mFogTexture.getBitmap();
          kept && kept->getByteSize() == mFogBitmap->getByteSize())
      {
         memcpy(kept->getWritableBits(), mFogBitmap->getBits(), mFogBitmap->getByteSize());
         mFogTexture.refresh();
      }
   }

   if (!gFogShotCleared)
   {
      gFogShotCleared = true;
      Con::setBoolVariable("$takeFogShot", false);
   }
   if (Con::getBoolVariable("$takeFogShot"))
   {
      Con::setBoolVariable("$takeFogShot", false);
      FileStream stream;
      if (stream.open("fogTextureTest.png", Stream::Write))
         mFogBitmap->writePNG(stream, false);
      else
         Con::errorf("Cannot write fogTextureTest.png");
   }
}

// TerrainRender: the renderer's script variables and its texture cache.
#include "terrain/terrRender.h"

#include "console/console.h"
#include "sim/sceneObject.h"
#include "terrain/blender.h"
#include "terrain/terrData.h"

namespace
{
F32 gScreenSize = 45.0f;
F32 gFarDistance = 500.0f;
bool gInCommanderMap = false;
bool gDynamicLights = true;
F32 gScreenError = 4.0f;
S32 gBiggestIndexBatch = 0;
S32 gBiggestVertexBatch = 0;
S32 gDynamicTextureCount = 0;
S32 gTextureSpaceUsed = 0;
S32 gUnusedTextureCount = 0;
S32 gStaticTextureCount = 0;
S32 gLevelZeroCount = 0;
S32 gFullMipCount = 0;
S32 gTexDetail = 0;
bool gEnableDetails = true;
S32 gTextureCacheSize = 100;
} // namespace

void TerrainRender::init()
{
   Con::addVariable("screenSize", &gScreenSize);
   Con::addVariable("farDistance", &gFarDistance);
   Con::addVariable("inCommanderMap", &gInCommanderMap);
   Con::addVariable("pref::Terrain::dynamicLights", &gDynamicLights);
   Con::addVariable("pref::Terrain::screenError", &gScreenError);
   Con::addVariable("TRender::mBiggestIndexBatch", &gBiggestIndexBatch);
   Con::addVariable("TRender::mBiggestVertexBatch", &gBiggestVertexBatch);
   Con::addVariable("TerrTexture::Texture::dynamicTextureCount", &gDynamicTextureCount);
   Con::addVariable("TerrTexture::Texture::textureSpaceUsed", &gTextureSpaceUsed);
   Con::addVariable("TerrTexture::Texture::unusedTextureCount", &gUnusedTextureCount);
   Con::addVariable("TerrTexture::Texture::staticTextureCount", &gStaticTextureCount);
   Con::addVariable("TerrTexture::Texture::levelZeroCount", &gLevelZeroCount);
   Con::addVariable("TerrTexture::Texture::fullMipCount", &gFullMipCount);
   Con::addVariable("pref::Terrain::texDetail", &gTexDetail);
   Con::addVariable("pref::Terrain::enableDetails", &gEnableDetails);
   Con::addVariable("pref::Terrain::textureCacheSize", &gTextureCacheSize);
}

void TerrainRender::shutdown()
{
   flushTextureCache();
   TerrainBlender::releaseBlendTarget();
}

void TerrainRender::flushTextureCache() {}

void TerrainRender::flushTextureRect(S32, S32, S32, S32) {}

// --- the block's drawing slots ---------------------------------------------------------------

bool TerrainBlock::prepareRender(SceneState*, U32, U32, bool)
{
   return false;
}

void TerrainBlock::renderObject(SceneState*, RenderInst*) {}

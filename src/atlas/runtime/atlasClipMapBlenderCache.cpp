// The blended clip-map image cache.
#include "atlas/runtime/atlasClipMapBlenderCache.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureObject.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mMathFn.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Produces clip-map texels on the graphics card by blending source images under opacity and shadow
// tiles streamed from two TOCs. Until setTOCs has run, the interest, availability and drawing
// calls return without doing anything; initialize supplies the scratch textures and shaders.
// Moving the interest centre requests tiles, and isDataAvailable tells whether a rectangle can be
// read from them. Rectangles are drawn between beginRectUpdates, which saves device state and
// binds the level texture, and finishRectUpdates. The two scratch textures are shared, so
// doRectUpdate fills them and draws one rectangle before the next may overwrite them.
void setStage(GFXDevice* device, U32 stage, GFXTextureAddressMode address)
{
   device->setSamplerStateCached(stage, GFXSAMPMagFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(stage, GFXSAMPMinFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(stage, GFXSAMPAddressU, address);
   device->setSamplerStateCached(stage, GFXSAMPAddressV, address);
}

// Reads the device's current matrices, so it has to be called again after they change:
// beginRectUpdates calls it once its own matrices are in place, finishRectUpdates once the saved
// ones are back.
void setTransformConstants(GFXDevice* device)
{
   MatrixF m;
   m.mul(device->getProjectionMatrix(), device->getWorldMatrix());
   m.transpose();
   device->setVertexShaderConstF(0, m.m, 4);
}
} // namespace

AtlasClipMapImageCache_Blender::~AtlasClipMapImageCache_Blender() = default;

void AtlasClipMapImageCache_Blender::setTOCs(AtlasResourceTexTOC* opacity, AtlasResourceTexTOC* shadow,
                                             AtlasClipMap* clipMap)
{
   // The root tile is loaded at once because AtlasTiles::tileSize reads the tile width from the
   // root's bitmap and remembers the answer; asked before the root is there, it would settle on 1.
   auto mirror = [](AtlasResourceTexTOC* resource)
   {
      auto toc = std::make_unique<AtlasInstanceTexTOC>();
      toc->initialize(resource);
      if (AtlasResourceTexStub* root = resource->getStub(0u))
         resource->immediateLoad(root, AtlasRequestReason::CacheRoot);
      return toc;
   };
   mShadowTOC = mirror(shadow);
   mOpacityTOC = mirror(opacity);
   mShadowTileSize = AtlasTiles::tileSize(*mShadowTOC);
   mOpacityTileSize = AtlasTiles::tileSize(*mOpacityTOC);
   // Has to precede setTOCList, which derives the virtual level count from the source size and
   // both tile sizes.
   mSourceSize = clipMap->getSourceSize();
   setTOCList();
   mInterestRadius = 4 * std::min(mShadowTileSize, mOpacityTileSize);
}

void AtlasClipMapImageCache_Blender::setTOCList()
{
   mTOCList[0] = mShadowTOC.get();
   mTOCList[1] = mOpacityTOC.get();
   // The 0 in the list keeps a negative depth from turning into a huge unsigned number.
   mLargestTOCDepth = U32(std::max({mShadowTOC->mTreeDepth, mOpacityTOC->mTreeDepth, 0}));
   const U32 smaller = std::max(std::min(mShadowTileSize, mOpacityTileSize), 1u);
   // With a source of 4096 and tiles of 256 and 512, 4096 / 256 = 16 gives 4 levels; a TOC of
   // depth 5 would raise that to 5.
   mVirtualLevels = std::max(U32(std::max(floorLog2(mSourceSize / smaller), 0)), mLargestTOCDepth);
}

void AtlasClipMapImageCache_Blender::addSourceImage(const char* fileName)
{
   GFXTexHandle image;
   if (!image.setFromFile(fileName, &GFXDefaultStaticDiffuseProfile))
      Con::errorf("AtlasClipMapImageCache_Blender::addSourceImage - could not load '%s'.", fileName);
   // An image that failed to load still takes its place, so the images after it keep their index
   // and with it their texture stage.
   mSourceImages.push_back(image);
}

void AtlasClipMapImageCache_Blender::initialize(U32 clipMapSize, U32 levelCount)
{
   mClipMapSize = clipMapSize;
   mLevelCount = levelCount;
   // Without a device the scratch handles stay empty, and fillScratch then returns false.
   if (GFXDevice::getActive())
   {
      mOpacityScratch.setBlank(clipMapSize, clipMapSize, GFXFormatR8G8B8A8, &AtlasClipMapTextureProfile);
      mShadowScratch.setBlank(clipMapSize, clipMapSize, GFXFormatR8G8B8X8, &AtlasClipMapTextureProfile);
   }
   mTwoPassShaderA = atlasFindShader("AtlasBlender11AShader");
   if (!mTwoPassShaderA)
      Con::errorf("AtlasClipMapImageCache_Blender::initialize - Couldn't find shader "
                  "'AtlasBlender11AShader'! Terrain will not blend properly on SM1.0 cards!");
   mTwoPassShaderB = atlasFindShader("AtlasBlender11BShader");
   if (!mTwoPassShaderB)
      Con::errorf("AtlasClipMapImageCache_Blender::initialize - Couldn't find shader "
                  "'AtlasBlender11BShader'! Terrain will not blend properly on SM1.0 cards!");
   mOnePassShader = atlasFindShader("AtlasBlender20Shader");
   if (!mOnePassShader)
      Con::errorf("AtlasClipMapImageCache_Blender::initialize - Couldn't find shader "
                  "'AtlasBlender20Shader'! Terrain will not blend properly!");
}

// Moves the tile requests of both TOCs from the window around the old centre to the one around the
// new centre. The centre is in texels of the finest clip level and is halved for each coarser
// virtual level, while the window keeps its size in texels.
void AtlasClipMapImageCache_Blender::setInterestCenter(S32 row, S32 column)
{
   if (!mShadowTOC)
      return;
   const S32 f = S32(mInterestRadius);
   const S32 v = S32(mVirtualLevels);
   // The index is signed so that the loop can step below level 0 and end.
   for (S32 i = v - 1; i >= S32(mLowestLevel); --i)
      for (AtlasInstanceTexTOC* toc : mTOCList)
      {
         // This TOC has no such level of its own; its finest level stands in for it when
         // rectangles are read.
         if (toc->mTreeDepth <= i)
            continue;
         const U32 tile = AtlasTiles::tileSize(*toc);
         const S32 shift = v - i;
         const AtlasClipRect oldWindow{(mInterestRow >> shift) - f - 1,
                                       (mInterestColumn >> shift) - f - 1, 2 * f + 2, 2 * f + 2};
         // With a radius of 1024, a shift of 1 and row 3000, the window starts at 1500 - 1024 - 1
         // = 475 and is 2050 long. In tiles of 256 that is rows 1 to 9, which moveWindow cuts to
         // the level's extent.
         const AtlasClipRect newWindow{(row >> shift) - f - 1, (column >> shift) - f - 1, 2 * f + 2,
                                       2 * f + 2};
         AtlasTiles::moveWindow(*toc, i, AtlasTiles::convertToTOCRect(tile, oldWindow),
                                AtlasTiles::convertToTOCRect(tile, newWindow));
      }
   // Stored only after the loop, since the old windows are computed from the previous centre.
   mInterestRow = row;
   mInterestColumn = column;
}

// True only when both TOCs have the needed tiles settled, because one quad samples the two
// together.
bool AtlasClipMapImageCache_Blender::isDataAvailable(U32 level, const AtlasClipRect& rect)
{
   if (!mShadowTOC)
      return false;
   const S32 b = S32(mVirtualLevels) - S32(level);
   for (AtlasInstanceTexTOC* toc : mTOCList)
   {
      const S32 e = toc->mTreeDepth;
      S32 tocLevel = b;
      AtlasClipRect r = rect;
      // Virtual level 4 on a TOC of depth 4 is read from level 3 at half size: rows 10 to 14
      // become rows 5 to 7. The shift is capped at 30 to stay within a 32-bit integer.
      if (b >= e)
      {
         tocLevel = e - 1;
         r = AtlasTiles::convertToTOCRect(1u << std::min(b - e + 1, 30), rect);
      }
      // Makes room for the border texels that tocReadFor may add. Running over the edge does no
      // harm here, as tilesLoaded clamps the tiles to the level.
      r = {r.row - 1, r.column - 1, r.rows + 2, r.columns + 2};
      if (!AtlasTiles::tilesLoaded(*toc, tocLevel,
                                   AtlasTiles::convertToTOCRect(AtlasTiles::tileSize(*toc), r)))
         return false;
   }
   return true;
}

// Picks the level whose width matches the clip level, or the finest one with a scale when the TOC
// is not deep enough. For tile size 256, depth 4, width 4096 and a 64 x 64 source at (100, 200),
// level 4 does not exist, so level 3 is read with shift 1. The halved rectangle (50, 100, 32, 32)
// is widened to (49, 99, 34, 34).
AtlasClipMapImageCache_Blender::TOCRead
AtlasClipMapImageCache_Blender::tocReadFor(U32 tileSize, S32 depth, U32 levelWidth,
                                           const AtlasClipRect& source)
{
   TOCRead read{std::max(floorLog2(levelWidth / std::max(tileSize, 1u)), 0), source, 0};
   if (read.level >= depth)
   {
      read.shift = read.level - depth + 1;
      read.level = depth - 1;
      read.rect = AtlasTiles::convertToTOCRect(1u << read.shift, source);
      // The border is added only inside the level, because copyTOCData refuses a rectangle that
      // touches tiles outside it. Linear filtering of a magnified texture reads neighbouring
      // texels, hence the border.
      const S32 limit = S32(levelWidth >> read.shift) - 1;
      AtlasClipRect& o = read.rect;
      if (o.row > 0)
      {
         --o.row;
         ++o.rows;
      }
      if (o.row + o.rows < limit)
         ++o.rows;
      if (o.column > 0)
      {
         --o.column;
         ++o.columns;
      }
      if (o.column + o.columns < limit)
         ++o.columns;
   }
   return read;
}

void AtlasClipMapImageCache_Blender::makeQuad(const TexRect& opacity, const TexRect& shadow,
                                              const TexRect& source, const AtlasClipRect& destination,
                                              U32 clipMapSize, F32 fillOffset, QuadVertex out[4])
{
   const F32 size = F32(std::max(clipMapSize, 1u));
   for (U32 corner = 0; corner < 4; ++corner)
   {
      // Bit 0 of the corner selects the right edge and bit 1 the bottom edge, which yields the
      // order a two-triangle strip needs.
      const bool right = corner & 1, bottom = corner & 2;
      QuadVertex& v = out[corner];
      v.x = F32(destination.column + (right ? destination.columns : 0)) - fillOffset;
      v.y = F32(destination.row + (bottom ? destination.rows : 0)) - fillOffset;
      v.z = 0.0f;
      // The scratch textures are as wide as the clip map, so texel positions are divided by its
      // size. The source coordinates arrive as fractions of the level's width and are passed on
      // unchanged.
      v.opacityU = (opacity.column + (right ? opacity.columns : 0.0f)) / size;
      v.opacityV = (opacity.row + (bottom ? opacity.rows : 0.0f)) / size;
      v.shadowU = (shadow.column + (right ? shadow.columns : 0.0f)) / size;
      v.shadowV = (shadow.row + (bottom ? shadow.rows : 0.0f)) / size;
      v.sourceU = source.column + (right ? source.columns : 0.0f);
      v.sourceV = source.row + (bottom ? source.rows : 0.0f);
   }
}

void AtlasClipMapImageCache_Blender::beginRectUpdates(AtlasClipMap::ClipStackEntry& entry)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // A scene is opened only if none is running; the flag lets finishRectUpdates close just the one
   // opened here.
   mEndScene = !device->canCurrentlyRender();
   if (mEndScene)
      device->beginScene();
   // Saved before the render target and clip rectangle change, as these can alter the viewport and
   // projection.
   mSavedProjection = device->getProjectionMatrix();
   mSavedViewport = device->getViewport();
   device->pushWorldMatrix();
   // A texture must not be bound for sampling while it is the render target, and the level texture
   // may still be on a stage from terrain drawing. The states are flushed before the target
   // changes.
   for (U32 i = 0; i < device->getNumSamplers(); ++i)
      device->setTexture(i, nullptr);
   device->updateStates();

   device->pushActiveRenderTarget();
   device->setRenderTarget(entry.mLevelTexture);
   device->setDepthStencil(nullptr);
   device->setRenderState(GFXRSZEnable, false);
   device->setRenderState(GFXRSZWriteEnable, false);

   device->setWorldMatrix(MatrixF());
   device->setProjectionMatrix(MatrixF());
   device->disableShaders();
   device->setClipRect(RectI(0, 0, S32(mClipMapSize), S32(mClipMapSize)));
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   // Comes after the matrices and the clip rectangle, so that the shader constants match the final
   // state.
   setTransformConstants(device);

   setStage(device, 0, GFXAddressClamp);
   setStage(device, 1, GFXAddressClamp);
   for (U32 i = 0; i < U32(mSourceImages.size()) && i + 2 < device->getNumSamplers(); ++i)
   {
      device->setTexture(i + 2, mSourceImages[i]);
      setStage(device, i + 2, GFXAddressWrap);
   }
   device->setRenderState(GFXRSAlphaBlendEnable, true);
   // One plus one adds the second shader pass to the first; doRectUpdate merely switches blending
   // on and off.
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendOne);
   device->setRenderState(GFXRSAlphaTestEnable, false);
   device->updateStates();
}

bool AtlasClipMapImageCache_Blender::fillScratch(GFXTexHandle& scratch, AtlasInstanceTexTOC& toc,
                                                 const TOCRead& read)
{
   if (!scratch)
      return false;
   const S32 last = S32(mClipMapSize) - 1;
   // The locked area is one texel larger than the rectangle where the scratch has room, and at
   // least 2 x 2: 34 columns lock 35, while 512 columns in a scratch of 512 lock 512.
   const RectI area(0, 0, std::max(std::min(read.rect.columns, last) + 1, 2),
                    std::max(std::min(read.rect.rows, last) + 1, 2));
   GFXLockedRect* locked = scratch->lock(0, &area);
   if (!locked)
      return false;
   // Only what fits the scratch texture is copied.
   AtlasClipRect rect = read.rect;
   rect.rows = std::min(rect.rows, S32(mClipMapSize));
   rect.columns = std::min(rect.columns, S32(mClipMapSize));
   AtlasTiles::copyTOCData(toc, read.level, rect, locked->bits, U32(locked->pitch), false);
   scratch->unlock(0);
   return true;
}

void AtlasClipMapImageCache_Blender::doRectUpdate(U32, AtlasClipMap::ClipStackEntry& entry,
                                                  const AtlasClipRect& source,
                                                  const AtlasClipRect& destination)
{
   GFXDevice* device = GFXDevice::getActive();
   // setTOCs assigns the shadow TOC before the opacity TOC, so testing the latter covers both.
   if (!device || !mOpacityTOC)
      return;
   // The scale turns the clip map's size into the width of the whole level: 512 at scale 8 is 4096
   // texels.
   const U32 levelWidth = U32(entry.mScale * F32(mClipMapSize));
   const TOCRead opacity = tocReadFor(mOpacityTileSize, mOpacityTOC->mTreeDepth, levelWidth, source);
   const TOCRead shadow = tocReadFor(mShadowTileSize, mShadowTOC->mTreeDepth, levelWidth, source);
   fillScratch(mOpacityScratch, *mOpacityTOC, opacity);
   fillScratch(mShadowScratch, *mShadowTOC, shadow);

   // Expresses the source rectangle in scratch texels, relative to the first texel copied. Source
   // row 100 at shift 1, read from row 49, gives 100 / 2 - 49 = 1, just past the border. Dividing
   // as floats keeps half texels: row 101 gives 1.5.
   auto scaled = [&](const TOCRead& read)
   {
      const F32 k = F32(1u << read.shift);
      return TexRect{F32(source.row) / k - F32(read.rect.row), F32(source.column) / k - F32(read.rect.column),
                     F32(source.rows) / k, F32(source.columns) / k};
   };
   const F32 lk = F32(std::max(levelWidth, 1u));
   const TexRect sourceRect{F32(source.row) / lk, F32(source.column) / lk, F32(source.rows) / lk,
                            F32(source.columns) / lk};
   drawRectQuad(scaled(opacity), scaled(shadow), sourceRect, destination);
   device->setTexture(0, mOpacityScratch);
   device->setTexture(1, mShadowScratch);
   setStage(device, 0, GFXAddressClamp);
   setStage(device, 1, GFXAddressClamp);

   // Older cards blend two images a pass. The first pass overwrites the target with blending off,
   // and the second adds images 2 and 3. Stages 2 and 3 are bound anew for each rectangle because
   // the second pass replaces what the first one used.
   if (device->getPixelShaderVersion() < 2.0f)
   {
      auto image = [&](U32 i) -> GFXTextureObject*
      { return i < U32(mSourceImages.size()) ? mSourceImages[i].get() : nullptr; };
      device->setShader(mTwoPassShaderA);
      device->setRenderState(GFXRSAlphaBlendEnable, false);
      device->setTexture(2, image(0));
      device->setTexture(3, image(1));
      device->drawPrimitive(GFXTriangleStrip, 0, 2);
      device->setShader(mTwoPassShaderB);
      device->setRenderState(GFXRSAlphaBlendEnable, true);
      device->setTexture(2, image(2));
      device->setTexture(3, image(3));
      device->drawPrimitive(GFXTriangleStrip, 0, 2);
   }
   else
   {
      // One pass writes the finished colour, so blending is off; the source images are still bound
      // from beginRectUpdates.
      device->setShader(mOnePassShader);
      device->setRenderState(GFXRSAlphaBlendEnable, false);
      device->drawPrimitive(GFXTriangleStrip, 0, 2);
   }
   device->setCurrentVertexBuffer(nullptr);
}

// Only prepares and binds the vertices; doRectUpdate issues the draws, so both passes of the older
// path share one quad. The caller has already checked the device.
void AtlasClipMapImageCache_Blender::drawRectQuad(const TexRect& opacity, const TexRect& shadow,
                                                  const TexRect& source,
                                                  const AtlasClipRect& destination)
{
   GFXDevice* device = GFXDevice::getActive();
   QuadVertex vertices[4];
   makeQuad(opacity, shadow, source, destination, mClipMapSize, device->getFillConventionOffset(),
            vertices);
   mQuad.set(device, 4, VertexFormat, sizeof(QuadVertex), GFXBufferTypeVolatile);
   if (void* bytes = mQuad.lock())
   {
      std::memcpy(bytes, vertices, sizeof(vertices));
      mQuad.unlock();
   }
   device->setCurrentVertexBuffer(mQuad);
}

void AtlasClipMapImageCache_Blender::finishRectUpdates(AtlasClipMap::ClipStackEntry&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The target is released first, so that the saved viewport is applied to the previous target
   // rather than to the level texture.
   device->popActiveRenderTarget();
   for (U32 i = 0; i < device->getNumSamplers(); ++i)
      device->setTexture(i, nullptr);
   device->updateStates();
   // Depth test and depth writes are switched on, and blending and alpha test off below, whatever
   // they were before; a caller that needs other values must set them again.
   device->setRenderState(GFXRSZEnable, true);
   device->setRenderState(GFXRSZWriteEnable, true);
   device->popWorldMatrix();
   device->setProjectionMatrix(mSavedProjection);
   device->setViewport(mSavedViewport);
   device->setRenderState(GFXRSAlphaBlendEnable, false);
   device->setRenderState(GFXRSAlphaTestEnable, false);
   // Uploaded after the saved matrices return, or the next shader draw would still use the level
   // texture's projection.
   setTransformConstants(device);
   device->updateStates();
   mQuad = nullptr;
   if (mEndScene)
      device->endScene();
   mEndScene = false;
}

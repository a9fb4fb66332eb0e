// The blended image cache (AtlasClipMapImageCache_Blender): the terrain's
// colour is made on the graphics card from repeating source images, weighted
// by an opacity texture TOC (four 8-bit weights a texel) and shaded by a
// shadow texture TOC. For each rectangle of a clip level the cache copies the
// opacity and shadow texels (plus a one-texel border for filtering) into two
// scratch textures and draws one quad into the level texture, a render
// target, with a blending shader: "AtlasBlender20Shader" in one pass on
// cards with pixel shader 2.0 or better, else "AtlasBlender11AShader" and
// "AtlasBlender11BShader" in two additive passes over the first four images.
//
// Virtual levels: V = max(floorLog2(source size / smaller tile size),
// largest TOC depth); clip level k is virtual level V - k. A TOC of depth e
// serves virtual level b at its own level b when b < e, else at its finest
// level e - 1 with every rectangle scaled down by 2^(b - e + 1).
//
// Shader inputs: stage 0 the opacity scratch, stage 1 the shadow scratch
// (linear, clamp); stages 2 onward the source images (linear, wrap);
// c0-c3 the transposed projection x world (pixels of the level texture);
// vertices of 9 floats: position, then (u, v) of the opacity scratch, the
// shadow scratch and the source images.
//
// Main thread only.
#pragma once

#include "atlas/runtime/atlasClipMapUniqueCache.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mMatrix.h"
#include "math/mRect.h"

class GFXShader;

class AtlasClipMapImageCache_Blender : public IAtlasClipMapImageCache
{
public:
   static constexpr U32 VertexFormat = 0x302; // position, three coordinate pairs
   struct QuadVertex
   {
      F32 x, y, z;
      F32 opacityU, opacityV;
      F32 shadowU, shadowV;
      F32 sourceU, sourceV;
   };
   static_assert(sizeof(QuadVertex) == 36);
   // A rectangle of texture coordinates (row, column, rows, columns).
   struct TexRect
   {
      F32 row, column, rows, columns;
   };

   AtlasClipMapImageCache_Blender() = default;
   ~AtlasClipMapImageCache_Blender() override;

   // The clip map's source size must be set already.
   void setTOCs(AtlasResourceTexTOC* opacity, AtlasResourceTexTOC* shadow, AtlasClipMap* clipMap);
   void addSourceImage(const char* fileName);

   void initialize(U32 clipMapSize, U32 levelCount) override;
   void setInterestCenter(S32 row, S32 column) override;
   void beginRectUpdates(AtlasClipMap::ClipStackEntry& entry) override;
   void doRectUpdate(U32 level, AtlasClipMap::ClipStackEntry& entry, const AtlasClipRect& source,
                     const AtlasClipRect& destination) override;
   void finishRectUpdates(AtlasClipMap::ClipStackEntry& entry) override;
   bool isDataAvailable(U32 level, const AtlasClipRect& rect) override;
   bool isRenderToTargetCache() override { return true; }

   // Where a TOC of that tile size and depth reads a rectangle of a clip
   // level Lk texels wide: its level, the rectangle in its texels (widened by
   // one texel where there is room when scaled) and the scale shift.
   struct TOCRead
   {
      S32 level;
      AtlasClipRect rect;
      S32 shift;
   };
   static TOCRead tocReadFor(U32 tileSize, S32 depth, U32 levelWidth, const AtlasClipRect& source);
   // The four vertices of a quad (top-left, top-right, bottom-left,
   // bottom-right) at the destination, offset by the fill convention.
   static void makeQuad(const TexRect& opacity, const TexRect& shadow, const TexRect& source,
                        const AtlasClipRect& destination, U32 clipMapSize, F32 fillOffset,
                        QuadVertex out[4]);

   U32 getVirtualLevels() const { return mVirtualLevels; }
   U32 getInterestRadius() const { return mInterestRadius; }
   AtlasInstanceTexTOC* getOpacityTOC() const { return mOpacityTOC.get(); }
   AtlasInstanceTexTOC* getShadowTOC() const { return mShadowTOC.get(); }
   const Vector<GFXTexHandle>& getSourceImages() const { return mSourceImages; }
   GFXTextureObject* getOpacityScratch() const { return mOpacityScratch; }
   GFXTextureObject* getShadowScratch() const { return mShadowScratch; }

private:
   void setTOCList();
   void drawRectQuad(const TexRect& opacity, const TexRect& shadow, const TexRect& source,
                     const AtlasClipRect& destination);
   bool fillScratch(GFXTexHandle& scratch, AtlasInstanceTexTOC& toc, const TOCRead& read);

   std::unique_ptr<AtlasInstanceTexTOC> mOpacityTOC;
   std::unique_ptr<AtlasInstanceTexTOC> mShadowTOC;
   AtlasInstanceTexTOC* mTOCList[2] = {nullptr, nullptr}; // shadow, opacity
   U32 mLargestTOCDepth = 0;
   U32 mVirtualLevels = 0;
   U32 mLowestLevel = 0;
   U32 mShadowTileSize = 1;
   U32 mOpacityTileSize = 1;
   U32 mClipMapSize = 0;
   U32 mLevelCount = 0;
   U32 mInterestRadius = 0;
   S32 mInterestRow = 0;
   S32 mInterestColumn = 0;
   U32 mSourceSize = 0;
   Vector<GFXTexHandle> mSourceImages;
   GFXTexHandle mOpacityScratch;
   GFXTexHandle mShadowScratch;
   GFXShader* mOnePassShader = nullptr;
   GFXShader* mTwoPassShaderA = nullptr;
   GFXShader* mTwoPassShaderB = nullptr;
   GFXVertexBufferHandle mQuad;

   // What beginRectUpdates saved.
   bool mEndScene = false;
   MatrixF mSavedProjection;
   RectI mSavedViewport;
};

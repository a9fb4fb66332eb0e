// TerrainBlender: turns a client block's material textures and alpha maps
// into one colour texture per terrain square for the terrain renderer. The
// alpha maps go to the card four at a time as the channels of an opacity
// texture; blending a square renders its rectangle of every group of four
// materials, each weighted by its opacity channel, times the light map,
// into level 0 of a texture, then fills the smaller levels from it.
//
// Owned by its TerrainBlock (rebuilt by TerrainBlock::rebuildMaterials).
// The shared blend target is process-wide. Main thread only.
#pragma once

#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mMatrix.h"

class TerrainBlock;

class TerrainBlender
{
public:
   static constexpr U32 MaxSources = 16;
   static constexpr U32 SourcesPerGroup = 4;

   struct Source
   {
      MatrixF transform;          // identity; the blending does not read it
      GFXTexHandle texture;       // null when the slot is empty
      const U8* alphaMap = nullptr; // the block's 65536-byte map, not owned
   };

   explicit TerrainBlender(TerrainBlock* block);
   ~TerrainBlender();
   TerrainBlender(const TerrainBlender&) = delete;
   TerrainBlender& operator=(const TerrainBlender&) = delete;

   void addSource(U32 index, GFXTexHandle texture, const U8* alphaMap);
   // (Re)builds the opacity textures from the sources' alpha maps.
   void updateOpacityMaps();
   // The square of `level` whose corner is grid point (x, y), blended into
   // reuse when it has the blend size, else into a new texture; null
   // without a device.
   GFXTexHandle blend(S32 x, S32 y, U32 level, GFXTexHandle lightMap, GFXTexHandle reuse);
   static void releaseBlendTarget();

   const Source& getSource(U32 index) const { return mSources[index]; }
   const GFXTexHandle& getOpacityMap(U32 group) const { return mOpacityMaps[group]; }
   U32 getBlendSize() const { return mBlendSize; }

private:
   Vector<Source> mSources;
   Vector<GFXTexHandle> mOpacityMaps;
   TerrainBlock* mBlock;
   U32 mBlendSize = 128;
};

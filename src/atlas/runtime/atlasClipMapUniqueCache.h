// The image caches' shared tile arithmetic, and the "unique" image cache
// (AtlasClipMapImageCache_TextureTOC): the terrain's colour is one large
// image stored as a texture TOC whose chunks are square tiles of one size;
// the cache keeps the tiles around the point of interest loading through its
// own instance TOC and copies tile texels into the clip map's level textures
// with the CPU.
//
// Tiles: stub (level d, x, y) of a texture TOC of depth D holds the texels of
// rows x * T ... and columns y * T ... (T the tile size) of that level, which
// is T * 2^d texels wide. Clip level k of the clip map reads TOC level
// D - 1 - k. Texels arrive in the level texture in the device's lock order
// (blue, green, red, x); a tile that is not loaded, or whose image is not a
// T x T picture of 3- or 4-byte texels, shows as magenta.
//
// Main thread only.
#pragma once

#include "atlas/runtime/atlasClipMap.h"
#include "atlas/runtime/atlasInstanceTOC.h"

#include <memory>

namespace AtlasTiles
{
// The tile rectangle of a texel rectangle with divisor n: whole tiles that
// the rectangle touches.
AtlasClipRect convertToTOCRect(U32 n, const AtlasClipRect& rect);
// The tile rectangle clamped to 0 ... extent on both axes.
AtlasClipRect clampRect(const AtlasClipRect& rect, S32 extent);
// The smallest rectangle holding both.
AtlasClipRect boundingRect(const AtlasClipRect& a, const AtlasClipRect& b);
bool contains(const AtlasClipRect& rect, S32 row, S32 column);
// The tile size of the TOC: the width of its root chunk's image (1 when 0),
// read once and kept in mTileSize. The root must be loaded.
U32 tileSize(AtlasInstanceTexTOC& toc);
// The load priority of a tile of level d of a TOC of that depth: coarse
// tiles first, always within (0, 1].
F32 priority(S32 depth, S32 level);
// Every tile of the bounding rectangle of the old and new tile windows (at
// TOC level d) is requested with reason 3 when it lies in the new window and
// cancelled otherwise.
void moveWindow(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& oldTiles,
                const AtlasClipRect& newTiles);
// True when every tile of the tile rectangle (clamped to the level) has a
// loaded chunk or a rejected one (drawn as missing: it never arrives).
bool tilesLoaded(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& tiles);

// Copies the texels of the source rectangle (texels of TOC level e) from the
// tiles into bits (pitch bytes a row, 4 bytes a texel in lock order). A
// source whose tiles pass the level's edge copies nothing. Tiles that are not
// usable are written magenta (255, 0, 255, 0 as red, green, blue, x) when
// markMissing is set and left alone otherwise. False when the source passes
// the edge.
bool copyTOCData(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& source, U8* bits,
                 U32 pitch, bool markMissing);
} // namespace AtlasTiles

class AtlasClipMapImageCache_TextureTOC : public IAtlasClipMapImageCache
{
public:
   AtlasClipMapImageCache_TextureTOC() = default;
   ~AtlasClipMapImageCache_TextureTOC() override = default;

   // Mirrors the texture TOC, loads its root, picks the first TOC level at
   // least as wide as the clip map and sets the clip map's source size.
   void setTOC(AtlasResourceTexTOC* toc, AtlasClipMap* clipMap);

   void initialize(U32 clipMapSize, U32 levelCount) override;
   void setInterestCenter(S32 row, S32 column) override;
   void beginRectUpdates(AtlasClipMap::ClipStackEntry&) override {}
   void doRectUpdate(U32 level, AtlasClipMap::ClipStackEntry& entry, const AtlasClipRect& source,
                     const AtlasClipRect& destination) override;
   void finishRectUpdates(AtlasClipMap::ClipStackEntry&) override {}
   bool isDataAvailable(U32 level, const AtlasClipRect& rect) override;
   bool isRenderToTargetCache() override { return false; }

   // The TOC level that clip level k reads.
   S32 tocLevelOf(U32 clipLevel) const;
   // copyTOCData of this cache's TOC (not-loaded tiles magenta).
   bool copyTOCData(S32 tocLevel, const AtlasClipRect& source, U8* bits, U32 pitch);

   AtlasInstanceTexTOC* getTOC() const { return mTOC.get(); }
   U32 getFirstLevel() const { return mFirstLevel; }
   U32 getTileSize() const { return mTileSize; }
   U32 getInterestRadius() const { return mInterestRadius; }
   S32 getInterestRow() const { return mInterestRow; }
   S32 getInterestColumn() const { return mInterestColumn; }

private:
   std::unique_ptr<AtlasInstanceTexTOC> mTOC;
   U32 mFirstLevel = 0;
   U32 mTileSize = 1;
   U32 mClipMapSize = 0;
   U32 mLevelCount = 0;
   U32 mInterestRadius = 0;
   S32 mInterestRow = 0;
   S32 mInterestColumn = 0;
};

// The image caches' tile arithmetic and the unique texture image cache.
#include "atlas/runtime/atlasClipMapUniqueCache.h"

#include "atlas/resource/atlasTexChunk.h"
#include "console/console.h"
#include "core/frameTemp.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureObject.h"
#include "math/mRect.h"

#include <algorithm>
#include <cstring>

namespace AtlasTiles
{
namespace
{
// Converts texel rectangles to tiles, keeps the wanted tiles requested, tests whether they have
// arrived and copies their texels into locked texture memory. The unique cache builds on these
// helpers: it maps clip levels to TOC levels and writes straight into the level textures. Its
// setTOC has to run before initialize, which sizes the interest window from the tile size.
// Rectangles are half-open, and tile coordinates run from 0 to 2^level - 1 on both axes.
S32 floorDiv(S32 a, S32 n)
{
   // Integer division rounds toward zero, so negative values are rounded down by hand: for -1 and
   // 256 this gives -((1 + 255) / 256) = -1, where plain division would give 0.
   return a >= 0 ? a / n : -((-a + n - 1) / n);
}
S32 ceilDiv(S32 a, S32 n)
{
   return -floorDiv(-a, n);
}
} // namespace

// Rounds outward, so partly covered tiles count: rows 200 to 299 with n = 256 give tile rows 0 and
// 1. An empty rectangle yields no tiles only if it starts on a tile edge. The blended cache also
// uses this to scale rectangles down.
AtlasClipRect convertToTOCRect(U32 n, const AtlasClipRect& rect)
{
   const S32 d = S32(std::max(n, 1u));
   const S32 row = floorDiv(rect.row, d), column = floorDiv(rect.column, d);
   return {row, column, ceilDiv(rect.row + rect.rows, d) - row,
           ceilDiv(rect.column + rect.columns, d) - column};
}

// Clamps both edges rather than the size, so a rectangle wholly outside becomes empty instead of
// negative: row -2 with 5 rows and extent 4 becomes row 0 with 3 rows.
AtlasClipRect clampRect(const AtlasClipRect& rect, S32 extent)
{
   const S32 row0 = std::clamp(rect.row, 0, extent), row1 = std::clamp(rect.row + rect.rows, 0, extent);
   const S32 col0 = std::clamp(rect.column, 0, extent),
             col1 = std::clamp(rect.column + rect.columns, 0, extent);
   return {row0, col0, row1 - row0, col1 - col0};
}

AtlasClipRect boundingRect(const AtlasClipRect& a, const AtlasClipRect& b)
{
   const S32 row0 = std::min(a.row, b.row), col0 = std::min(a.column, b.column);
   const S32 row1 = std::max(a.row + a.rows, b.row + b.rows);
   const S32 col1 = std::max(a.column + a.columns, b.column + b.columns);
   return {row0, col0, row1 - row0, col1 - col0};
}

bool contains(const AtlasClipRect& rect, S32 row, S32 column)
{
   return row >= rect.row && row < rect.row + rect.rows && column >= rect.column &&
          column < rect.column + rect.columns;
}

// Negative means not yet known. The first answer is kept, even the fallback of 1 used when the
// root has no bitmap, so the root tile must be loaded before the first call.
U32 tileSize(AtlasInstanceTexTOC& toc)
{
   if (toc.mTileSize < 0)
   {
      U32 width = 0;
      if (AtlasResourceTexStub* root = toc.getResourceTOC()->getStub(0u))
         if (AtlasTexChunk* chunk = root->mChunk; chunk && chunk->mBitmap)
            width = chunk->mBitmap->getWidth();
      toc.mTileSize = S32(std::max(width, 1u));
   }
   return U32(toc.mTileSize);
}

// Coarse levels get the higher priority, so something can be shown early: at depth 4, level 0 gets
// 1 and level 3 gets 0.25.
F32 priority(S32 depth, S32 level)
{
   return depth > 0 ? F32(std::max(depth - level, 1)) / F32(depth) : 1.0f;
}

// Walks the box around both windows, so one pass can request what lies in the new window and
// cancel the rest. Tiles in both windows are requested again, with the same priority. The level
// must not be negative.
void moveWindow(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& oldTiles,
                const AtlasClipRect& newTiles)
{
   const AtlasClipRect all = clampRect(boundingRect(oldTiles, newTiles), 1 << level);
   const F32 p = priority(toc.mTreeDepth, level);
   for (S32 x = all.row; x < all.row + all.rows; ++x)
      for (S32 y = all.column; y < all.column + all.columns; ++y)
      {
         AtlasInstanceTexStub* stub = toc.getStub(level, x, y);
         if (contains(newTiles, x, y))
            toc.requestLoad(stub, AtlasRequestReason::CacheInterest, p);
         else
            toc.cancelLoad(stub, AtlasRequestReason::CacheInterest);
      }
}

bool tilesLoaded(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& tiles)
{
   // A level the TOC does not have is never available, whereas a rectangle wholly outside an
   // existing level clamps to nothing and counts as loaded.
   if (level < 0 || level >= toc.mTreeDepth)
      return false;
   const AtlasClipRect clamped = clampRect(tiles, 1 << level);
   for (S32 x = clamped.row; x < clamped.row + clamped.rows; ++x)
      for (S32 y = clamped.column; y < clamped.column + clamped.columns; ++y)
      {
         // A rejected tile is settled: it is shown as missing.
         const AtlasResourceTexStub* stub = toc.getResourceTOC()->getStub(level, x, y);
         if (!stub->mChunk && !stub->mRejected)
            return false;
      }
   return true;
}

namespace
{
// The tile's picture when it can be read as a T x T picture of 3- or 4-byte
// texels; null (reported once per TOC) for a picture of another shape.
const GBitmap* usableTile(AtlasInstanceTexTOC& toc, S32 level, S32 x, S32 y, U32 tile)
{
   AtlasResourceTexStub* stub = toc.getResourceTOC()->getStub(level, x, y);
   AtlasTexChunk* chunk = stub ? stub->mChunk : nullptr;
   // A tile that has not arrived is no error and gives no warning; only a loaded one of the wrong
   // shape does.
   if (!chunk)
      return nullptr;
   const GBitmap* bitmap = chunk->mBitmap.get();
   if (bitmap && bitmap->getWidth() == tile && bitmap->getHeight() == tile &&
       (bitmap->getBytesPerPixel() == 3 || bitmap->getBytesPerPixel() == 4))
      return bitmap;
   if (!toc.mWarnedBadTile)
   {
      toc.mWarnedBadTile = true;
      Con::warnf("AtlasClipMapImageCache::copyTOCData - tile (%d, %d @ %d) is not a %u x %u "
                 "picture of 3- or 4-byte texels; it is shown as missing.",
                 x, y, level, tile, tile);
   }
   return nullptr;
}

// One tile column's part of the copy.
struct ColumnSpan
{
   S32 tile;  // tile column
   S32 start; // first source column inside it
   S32 end;   // one past the last
};
} // namespace

// Writes four bytes a texel, with the first byte of bits standing for the rectangle's top-left
// texel. A rectangle that touches a tile outside the level is refused before anything is written.
bool copyTOCData(AtlasInstanceTexTOC& toc, S32 level, const AtlasClipRect& source, U8* bits,
                 U32 pitch, bool markMissing)
{
   const U32 tile = tileSize(toc);
   const S32 t = S32(tile);
   const AtlasClipRect tiles = convertToTOCRect(tile, source);
   const S32 extent = 1 << level;
   if (level < 0 || level >= toc.mTreeDepth || tiles.row < 0 || tiles.column < 0 ||
       tiles.row + tiles.rows > extent || tiles.column + tiles.columns > extent)
      return false;

   FrameTempArray<ColumnSpan> spans(U32(std::max(tiles.columns, 1)));
   if (!spans)
      return false;
   // The column limits are the same for all tile rows, so they are worked out once. With tiles of
   // 256, columns 200 to 299 split into 200 to 255 in tile 0 and 256 to 299 in tile 1.
   for (S32 i = 0; i < tiles.columns; ++i)
   {
      const S32 column = tiles.column + i;
      spans[U32(i)].tile = column;
      spans[U32(i)].start = std::max(source.column, column * t);
      spans[U32(i)].end = std::min(source.column + source.columns, (column + 1) * t);
   }

   for (S32 tileRow = tiles.row; tileRow < tiles.row + tiles.rows; ++tileRow)
   {
      const S32 row0 = std::max(source.row, tileRow * t);
      const S32 row1 = std::min(source.row + source.rows, (tileRow + 1) * t);
      for (S32 i = 0; i < tiles.columns; ++i)
      {
         const ColumnSpan& span = spans[U32(i)];
         const S32 count = span.end - span.start;
         if (count <= 0)
            continue;
         const GBitmap* bitmap = usableTile(toc, level, tileRow, span.tile, tile);
         for (S32 r = row0; r < row1; ++r)
         {
            // Offsets are relative to the source rectangle: in that example tile 1 starts (256 -
            // 200) * 4 = 224 bytes into the output row.
            U8* out = bits + size_t(r - source.row) * pitch + size_t(span.start - source.column) * 4;
            if (!bitmap)
            {
               if (markMissing)
                  for (S32 c = 0; c < count; ++c, out += 4)
                  {
                     out[0] = 255; // blue
                     out[1] = 0;
                     out[2] = 255; // red
                     out[3] = 0;
                  }
               // Without markMissing the output under a missing tile is left as it was; with it,
               // the texels have just been painted magenta.
               continue;
            }
            const U32 bytes = bitmap->getBytesPerPixel();
            const U8* in = bitmap->getAddress(U32(span.start - span.tile * t), U32(r - tileRow * t));
            for (S32 c = 0; c < count; ++c, in += bytes, out += 4)
            {
               // The bitmap stores red first and the texture blue first, so the outer two bytes
               // swap. A three-byte picture has no alpha and gets 0.
               out[0] = in[2];
               out[1] = in[1];
               out[2] = in[0];
               out[3] = bytes == 4 ? in[3] : 0;
            }
         }
      }
   }
   return true;
}
} // namespace AtlasTiles

// --- the unique cache -------------------------------------------------------------------------

void AtlasClipMapImageCache_TextureTOC::setTOC(AtlasResourceTexTOC* toc, AtlasClipMap* clipMap)
{
   mTOC = std::make_unique<AtlasInstanceTexTOC>();
   mTOC->initialize(toc);
   if (AtlasResourceTexStub* root = toc->getStub(0u))
      toc->immediateLoad(root, AtlasRequestReason::CacheRoot);
   mTileSize = AtlasTiles::tileSize(*mTOC);
   const S32 depth = std::max(mTOC->mTreeDepth, 1);
   mFirstLevel = 0;
   bool found = false;
   // Finds the coarsest level at least as wide as the clip map: tiles of 256 and a clip map of 512
   // give level 1. If none is wide enough, the error is reported and level 0 stays in use. The
   // clip map's size must therefore be set beforehand.
   for (S32 i = 0; i < depth; ++i)
      if (U64(mTileSize) << i >= clipMap->getSize())
      {
         mFirstLevel = U32(i);
         found = true;
         break;
      }
   if (!found)
      Con::errorf("AtlasClipMapImageCache_TextureTOC::setTOC - clipmap size is bigger than all "
                  "levels of the TOC! Set smaller clipmap size or bigger texture TOC!");
   // The finest level's width becomes the source size: depth 5 with tiles of 256 gives 16 * 256 =
   // 4096.
   clipMap->setSourceSize((1u << (depth - 1)) * mTileSize);
}

void AtlasClipMapImageCache_TextureTOC::initialize(U32 clipMapSize, U32 levelCount)
{
   mClipMapSize = clipMapSize;
   mLevelCount = levelCount;
   const U32 tile = std::max(mTileSize, 1u);
   const U32 tiles = (clipMapSize + tile - 1) / tile;
   // Half the window, rounded up to whole tiles, so that the window spans the clip map plus at
   // least two tiles. A clip map of 512 with tiles of 128 needs 4, giving 128 * 3 = 384 and a
   // window of 768.
   mInterestRadius = tile * ((tiles + 2 + 1) / 2);
}

// Clip level 0 is the finest, while TOC level 0 is the coarsest. At depth 5, clip level 0 reads
// TOC level 4, and clip level 5 gives -1, which tilesLoaded rejects.
S32 AtlasClipMapImageCache_TextureTOC::tocLevelOf(U32 clipLevel) const
{
   return mTOC ? mTOC->mTreeDepth - 1 - S32(clipLevel) : -1;
}

void AtlasClipMapImageCache_TextureTOC::setInterestCenter(S32 row, S32 column)
{
   if (!mTOC)
      return;
   const S32 depth = mTOC->mTreeDepth;
   const S32 g = S32(mInterestRadius);
   // Levels below mFirstLevel are narrower than the clip map and are not requested here.
   for (S32 d = depth - 1; d >= S32(mFirstLevel); --d)
   {
      const S32 shift = depth - 1 - d;
      const AtlasClipRect oldWindow{(mInterestRow >> shift) - g, (mInterestColumn >> shift) - g,
                                    2 * g, 2 * g};
      // The centre is in texels of the finest level: row 3000 becomes 1500 one level up, while the
      // radius stays the same in that level's own texels.
      const AtlasClipRect newWindow{(row >> shift) - g, (column >> shift) - g, 2 * g, 2 * g};
      AtlasTiles::moveWindow(*mTOC, d, AtlasTiles::convertToTOCRect(mTileSize, oldWindow),
                             AtlasTiles::convertToTOCRect(mTileSize, newWindow));
   }
   // Kept until the loop is done, because the old windows depend on the previous centre.
   mInterestRow = row;
   mInterestColumn = column;
}

bool AtlasClipMapImageCache_TextureTOC::isDataAvailable(U32 level, const AtlasClipRect& rect)
{
   return mTOC && AtlasTiles::tilesLoaded(*mTOC, tocLevelOf(level),
                                          AtlasTiles::convertToTOCRect(mTileSize, rect));
}

bool AtlasClipMapImageCache_TextureTOC::copyTOCData(S32 tocLevel, const AtlasClipRect& source,
                                                    U8* bits, U32 pitch)
{
   return mTOC && AtlasTiles::copyTOCData(*mTOC, tocLevel, source, bits, pitch, true);
}

// Does not check availability itself, so tiles that are missing at this point show up as magenta.
// The copy is sized by the source rectangle alone, so the destination has to be equally large.
void AtlasClipMapImageCache_TextureTOC::doRectUpdate(U32 level, AtlasClipMap::ClipStackEntry& entry,
                                                     const AtlasClipRect& source,
                                                     const AtlasClipRect& destination)
{
   if (!entry.mLevelTexture)
      return;
   // The area takes x before y, hence column before row. Locking just this area makes the returned
   // pointer start at the destination's corner, where copyTOCData expects its first texel.
   const RectI area(destination.column, destination.row, destination.columns, destination.rows);
   GFXLockedRect* locked = entry.mLevelTexture->lock(0, &area);
   if (!locked)
      return;
   copyTOCData(tocLevelOf(level), source, locked->bits, U32(locked->pitch));
   entry.mLevelTexture->unlock(0);
}

// The shadow texture cache: buckets by kind, the atlas pages their regions
// lie on, the 30-second idle timer and the statistics. See shadowCache.h.
#include "lighting/shadowCache.h"

#include "console/console.h"
#include "core/crc.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "platform/platformTimer.h"

#include <bit>
#include <list>
#include <map>

namespace
{
constexpr U32 kTextureCleanupInterval = 2000;
constexpr U32 kTextureIdleLimit = 30000;

// Ordered by key, the root bucket (key 0) first.
std::map<U32, lxShadowTextureCache::Bucket>& buckets()
{
   // A function-local static is built on first use, so a caller running during static
   // initialisation still finds the map and its root bucket ready.
   static std::map<U32, lxShadowTextureCache::Bucket> sBuckets{{0, {}}};
   return sBuckets;
}

U32 gLastTextureCleanup = 0;

// --- atlas pages -------------------------------------------------------------------------------

// One render target cut into square cells of one size, row by row.
struct AtlasPage
{
   GFXTexHandle texture;
   GFXFormat format = GFXFormatR8G8B8A8;
   U32 cell = 0;
   U32 side = 0;
   Vector<bool> used; // per cell
   U32 inUse = 0;

   U32 cellsPerRow() const { return side / cell; }
};

std::list<AtlasPage>& pages()
{
   // Elements of a std::list stay put when others are added or erased, so the pointer pageWithRoom
   // returns lasts until that page itself is erased.
   static std::list<AtlasPage> sPages;
   return sPages;
}

U32 cellFor(U32 width, U32 height)
{
   // A 100 x 60 region gets a 128 cell. The smallest result is 1, even for a 0 x 0 request, so the
   // divisions by cell never meet a zero.
   return std::bit_ceil(std::max({width, height, 1u}));
}

// Marks the first free cell of the page used; its region of that size.
RectI takeCell(AtlasPage& page, U32 width, U32 height)
{
   // The scan has no bound of its own: the caller must pass a page with inUse < used.size(), which
   // pageWithRoom guarantees.
   U32 index = 0;
   while (page.used[index])
      ++index;
   page.used[index] = true;
   ++page.inUse;
   const U32 perRow = page.cellsPerRow();
   // Cells run row by row. On a 1024 page of 128 cells, index 10 gives 10 % 8 = 2 and 10 / 8 = 1,
   // so the region starts at (256, 128).
   return RectI(S32(index % perRow * page.cell), S32(index / perRow * page.cell), S32(width),
                S32(height));
}

// A page of the format and cell size with a free cell: an existing one, or
// a new one; null when no texture can be made.
AtlasPage* pageWithRoom(U32 cell, GFXFormat format)
{
   for (AtlasPage& page : pages())
      if (page.cell == cell && page.format == format && page.inUse < page.used.size())
         return &page;
   // The page is built locally and joins the list only once its texture exists, so a failure
   // leaves the list as it was.
   AtlasPage page;
   page.side = lxShadowTextureCache::pageSideFor(cell, cell);
   if (!GFXDevice::getActive() ||
       !page.texture.setBlank(page.side, page.side, format, &ShadowTargetTextureProfile))
      return nullptr;
   page.format = format;
   page.cell = cell;
   page.used.setSize(page.cellsPerRow() * page.cellsPerRow());
   for (U32 i = 0; i < page.used.size(); ++i)
      page.used[i] = false;
   pages().push_back(std::move(page));
   return &pages().back();
}

// Hands the region's cell back to its page; the page goes with its last cell.
void freeRegion(const GFXTexHandle& texture, const RectI& region)
{
   for (auto page = pages().begin(); page != pages().end(); ++page)
   {
      if ((GFXTextureObject*)page->texture != (GFXTextureObject*)texture)
         continue;
      // The inverse of takeCell's placement: (256, 128) with 128 cells, 8 to a row, gives 128 /
      // 128 * 8 + 256 / 128 = 10.
      const U32 index = U32(region.point.y) / page->cell * page->cellsPerRow() +
                        U32(region.point.x) / page->cell;
      // A cell already free is left alone, so inUse always equals the number of used cells and
      // cannot drop below 0.
      if (index < page->used.size() && page->used[index])
      {
         page->used[index] = false;
         // Erasing invalidates the loop's iterator; this is sound only because the function
         // returns straight afterwards.
         if (--page->inUse == 0)
            pages().erase(page);
      }
      return;
   }
}

void putLE32(U8* out, U32 value)
{
   for (U32 i = 0; i < 4; ++i)
      out[i] = U8(value >> (8 * i));
}

S32 textureBytes(const lxShadowTextureCache::Bucket& bucket)
{
   return S32(GFXDevice::formatByteSize(bucket.format) * F32(bucket.width) * F32(bucket.height));
}

// Frees the bucket's textures that have waited kTextureIdleLimit ms or more; the
// rest keep their order.
void dropIdle(lxShadowTextureCache::Bucket& bucket, U32 now)
{
   // Order matters because acquireShadowTexture takes from the end: the newest entry must stay
   // last.
   Vector<lxShadowTextureCache::CachedTexture> kept;
   for (lxShadowTextureCache::CachedTexture& entry : bucket.cached)
   {
      // releaseTime is passed by reference. If the tick count wrapped, it becomes 0 here and the
      // entry is kept, its wait now counted from tick 0.
      if (lxShadowTimers::intervalElapsed(now, entry.releaseTime, kTextureIdleLimit))
      {
         freeRegion(entry.texture, entry.region);
         --bucket.allocated;
      }
      else
         kept.push_back(entry);
   }
   bucket.cached = kept;
}
} // namespace

bool lxShadowTimers::intervalElapsed(U32 now, U32& last, U32 interval)
{
   if (now < last)
   {
      last = 0;
      return false;
   }
   // Reaching the interval exactly counts as elapsed: last = 10000, now = 40000 and interval =
   // 30000 answer true. Both values are unsigned, so the subtraction relies on the wrap test
   // above.
   if (now - last < interval)
      return false;
   last = now;
   return true;
}

U32 lxShadowTextureCache::pageSideFor(U32 width, U32 height)
{
   const U32 cell = cellFor(width, height);
   // A 128 cell gives min(1024, 1024) = 1024, which is 64 cells; a 512 cell also gives 1024, but
   // only 4 cells; a 2048 cell gives a page of 2048 with a single cell.
   return std::max(cell, std::min(kPageSide, cell * 8));
}

U32 lxShadowTextureCache::bucketKey(U32 width, U32 height, GFXFormat format)
{
   // Writing the fields out byte by byte keeps the key independent of the host's byte order.
   U8 bytes[12];
   putLE32(bytes, width);
   putLE32(bytes + 4, height);
   putLE32(bytes + 8, U32(format));
   return calculateCRC(bytes, sizeof(bytes), InitialCRCValue);
}

void lxShadowTextureCache::acquireShadowTexture(lxShadowTextureHandle& handle, U32 width,
                                                U32 height, GFXFormat format)
{
   const U32 key = bucketKey(width, height, format);
   // The index operator creates the bucket the first time a kind is asked for.
   Bucket& bucket = buckets()[key];
   bucket.key = key;
   if (bucket.cached.empty())
   {
      handle.texture = GFXTexHandle();
      handle.region = RectI(0, 0, S32(width), S32(height));
      if (AtlasPage* page = pageWithRoom(cellFor(width, height), format))
      {
         handle.texture = page->texture;
         handle.region = takeCell(*page, width, height);
      }
      handle.key = key;
      bucket.format = format;
      bucket.width = width;
      bucket.height = height;
      ++bucket.allocated;
      return;
   }
   // The region's cell stayed marked used while it waited, so it is handed over without touching
   // the page. allocated is unchanged too, since it counts held and cached textures alike.
   handle.texture = bucket.cached.last().texture;
   handle.region = bucket.cached.last().region;
   handle.key = key;
   bucket.cached.pop_back();
}

void lxShadowTextureCache::releaseShadowTexture(lxShadowTextureHandle& handle)
{
   if (handle.key != 0)
   {
      Bucket& bucket = buckets()[handle.key];
      bucket.key = handle.key;
      // The tick count stored here starts the idle wait that dropIdle measures.
      bucket.cached.push_back({handle.texture, handle.region, Platform::getTickCount()});
   }
   handle.texture = GFXTexHandle();
   handle.region = RectI();
   // With the key back at 0, releasing the same handle again puts nothing in a bucket.
   handle.key = 0;
}

void lxShadowTextureCache::flushShadowTextures()
{
   for (auto& [key, bucket] : buckets())
   {
      for (const CachedTexture& entry : bucket.cached)
         freeRegion(entry.texture, entry.region);
      bucket.cached.clear();
      bucket.allocated = 0;
   }
}

void lxShadowTextureCache::cleanupShadowTextures()
{
   const U32 now = Platform::getTickCount();
   // Passes are at least 2000 ms apart, so an idle texture may outstay its 30000 ms until the next
   // pass comes round.
   if (!lxShadowTimers::intervalElapsed(now, gLastTextureCleanup, kTextureCleanupInterval))
      return;
   for (auto& [key, bucket] : buckets())
      dropIdle(bucket, now);
   if (LightManager::prefs().showCacheStats)
      printStats();
}

void lxShadowTextureCache::printStats()
{
   Con::warnf("%s", "");
   Con::warnf("-------------------------------------");
   Con::warnf("Lighting System - Texture Cache Stats");
   S32 alloc = 0, cached = 0, allocSize = 0, cachedSize = 0;
   for (const auto& [key, bucket] : buckets())
   {
      const S32 count = S32(bucket.cached.size());
      // Sizes are those of the regions asked for, not of their cells or pages: a 100 x 60 texture
      // counts 6000 texels although it takes up a 128 x 128 cell.
      const S32 size = textureBytes(bucket);
      Con::warnf(" %dx%d - alloc: %d, cached: %d, alloc size: %d, cached size: %d",
                 S32(bucket.width), S32(bucket.height), bucket.allocated, count,
                 bucket.allocated * size, count * size);
      alloc += bucket.allocated;
      cached += count;
      allocSize += bucket.allocated * size;
      cachedSize += count * size;
   }
   Con::warnf("%s", "");
   Con::warnf(" Total - alloc: %d, cached: %d, alloc size: %d, cached size: %d", alloc, cached,
              allocSize, cachedSize);
   Con::warnf("-------------------------------------");
   Con::warnf("%s", "");
}

U32 lxShadowTextureCache::pageCount()
{
   return U32(pages().size());
}

const lxShadowTextureCache::Bucket* lxShadowTextureCache::findBucket(U32 key)
{
   // find is used instead of the index operator so that asking for an unknown key does not create
   // a bucket.
   auto found = buckets().find(key);
   return found == buckets().end() ? nullptr : &found->second;
}

// The shadow texture cache: buckets by kind, the 30-second idle timer and
// the statistics. See shadowCache.h.
#include "lighting/shadowCache.h"

#include "console/console.h"
#include "core/crc.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "platform/platformTimer.h"

#include <map>

namespace
{
constexpr U32 kTextureCleanupInterval = 2000;
constexpr U32 kTextureIdleLimit = 30000;

// Ordered by key, the root bucket (key 0) first.
std::map<U32, lxShadowTextureCache::Bucket>& buckets()
{
   static std::map<U32, lxShadowTextureCache::Bucket> sBuckets{{0, {}}};
   return sBuckets;
}

U32 gLastTextureCleanup = 0;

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
   Vector<lxShadowTextureCache::CachedTexture> kept;
   for (lxShadowTextureCache::CachedTexture& entry : bucket.cached)
   {
      if (lxShadowTimers::intervalElapsed(now, entry.releaseTime, kTextureIdleLimit))
         --bucket.allocated;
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
   if (now - last < interval)
      return false;
   last = now;
   return true;
}

U32 lxShadowTextureCache::bucketKey(U32 width, U32 height, GFXFormat format)
{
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
   Bucket& bucket = buckets()[key];
   bucket.key = key;
   if (bucket.cached.empty())
   {
      handle.texture = GFXTexHandle();
      if (GFXDevice::getActive())
         handle.texture.setBlank(width, height, format, &ShadowTargetTextureProfile);
      handle.key = key;
      bucket.format = format;
      bucket.width = width;
      bucket.height = height;
      ++bucket.allocated;
      return;
   }
   handle.texture = bucket.cached.last().texture;
   handle.key = key;
   bucket.cached.pop_back();
}

void lxShadowTextureCache::releaseShadowTexture(lxShadowTextureHandle& handle)
{
   if (handle.key != 0)
   {
      Bucket& bucket = buckets()[handle.key];
      bucket.key = handle.key;
      bucket.cached.push_back({handle.texture, Platform::getTickCount()});
   }
   handle.texture = GFXTexHandle();
   handle.key = 0;
}

void lxShadowTextureCache::flushShadowTextures()
{
   for (auto& [key, bucket] : buckets())
   {
      bucket.cached.clear();
      bucket.allocated = 0;
   }
}

void lxShadowTextureCache::cleanupShadowTextures()
{
   const U32 now = Platform::getTickCount();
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

const lxShadowTextureCache::Bucket* lxShadowTextureCache::findBucket(U32 key)
{
   auto found = buckets().find(key);
   return found == buckets().end() ? nullptr : &found->second;
}

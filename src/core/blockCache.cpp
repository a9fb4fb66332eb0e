#include "core/blockCache.h"

#include <atomic>
#include <new>
#include <sanitizer/asan_interface.h>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEnabledAtStart = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEnabledAtStart = false;
#else
constexpr bool kEnabledAtStart = true;
#endif
#else
constexpr bool kEnabledAtStart = true;
#endif
std::atomic<bool> gEnabled{kEnabledAtStart};

constexpr size_t ClassCount = BlockCache::MaxBlockSize / BlockCache::Granularity;

// A kept block holds the link to the next kept block of its class.
struct FreeBlock
{
   FreeBlock* next;
};

// One thread's kept blocks, a list per size class. The lists are freed when
// the thread ends; a release after that (an object deleted by a later
// destructor of the thread) goes to the heap.
struct ThreadCache
{
   FreeBlock* heads[ClassCount] = {};
   size_t bytes = 0;

   ~ThreadCache();
   void freeAll();
};

thread_local bool tCacheGone = false;
thread_local ThreadCache tCache;

ThreadCache::~ThreadCache()
{
   freeAll();
   tCacheGone = true;
}

void ThreadCache::freeAll()
{
   for (size_t c = 0; c < ClassCount; ++c)
      while (FreeBlock* block = heads[c])
      {
         ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
         heads[c] = block->next;
         ::operator delete(block);
      }
   bytes = 0;
}

// The class of a size from 1 to MaxBlockSize: 0 for 1..16, 1 for 17..32, ...
size_t classOf(size_t size)
{
   return (size - 1) / BlockCache::Granularity;
}

size_t classBytes(size_t sizeClass)
{
   return (sizeClass + 1) * BlockCache::Granularity;
}
} // namespace

size_t BlockCache::blockSize(size_t size)
{
   if (size == 0) size = 1;
   return size > MaxBlockSize ? size : classBytes(classOf(size));
}

void* BlockCache::allocate(size_t size)
{
   if (size == 0) size = 1;
   if (size > MaxBlockSize) return ::operator new(size);
   const size_t sizeClass = classOf(size);
   const size_t bytes = classBytes(sizeClass);
   if (!tCacheGone)
   {
      ThreadCache& cache = tCache;
      if (FreeBlock* block = cache.heads[sizeClass])
      {
         ASAN_UNPOISON_MEMORY_REGION(block, bytes);
         cache.heads[sizeClass] = block->next;
         cache.bytes -= bytes;
         return block;
      }
   }
   return ::operator new(bytes);
}

void BlockCache::release(void* block, size_t size)
{
   if (!block) return;
   if (size == 0) size = 1;
   const size_t bytes = size > MaxBlockSize ? size : classBytes(classOf(size));
   if (size > MaxBlockSize || !gEnabled.load(std::memory_order_relaxed) || tCacheGone ||
       tCache.bytes + bytes > MaxCachedBytes)
   {
      ::operator delete(block);
      return;
   }
   ThreadCache& cache = tCache;
   const size_t sizeClass = classOf(size);
   FreeBlock* kept = static_cast<FreeBlock*>(block);
   kept->next = cache.heads[sizeClass];
   ASAN_POISON_MEMORY_REGION(kept, bytes);
   cache.heads[sizeClass] = kept;
   cache.bytes += bytes;
}

size_t BlockCache::cachedBytes()
{
   return tCacheGone ? 0 : tCache.bytes;
}

void BlockCache::trim()
{
   if (!tCacheGone) tCache.freeAll();
}

void BlockCache::setEnabled(bool enabled)
{
   gEnabled.store(enabled, std::memory_order_relaxed);
}

bool BlockCache::isEnabled()
{
   return gEnabled.load(std::memory_order_relaxed);
}

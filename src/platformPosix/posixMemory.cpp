#include "platformPosix/posixMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/mman.h>

// Under a sanitizer the allocator is the sanitizer's own: glibc's arenas and
// thresholds do not exist there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define THAUM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
   __has_feature(memory_sanitizer)
#define THAUM_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace
{
// The first line of a /sys file; empty when it cannot be read.
std::string readLine(const char* path)
{
   std::string text;
   if (FILE* file = std::fopen(path, "r"))
   {
      char line[128];
      if (std::fgets(line, sizeof(line), file))
         text = line;
      std::fclose(file);
   }
   return text;
}

[[maybe_unused]] void keepBlocksOnTheHeap()
{
   // Explicit values also stop glibc from moving either threshold itself.
   mallopt(M_MMAP_THRESHOLD, static_cast<int>(PosixMemory::HeapBlockLimit));
   mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * PosixMemory::HeapBlockLimit));
}
} // namespace

std::size_t PosixMemory::hugePageBytes()
{
   static const std::size_t bytes = [] {
      // The mode reads "always [madvise] never", the one in force bracketed.
      std::string mode = readLine("/sys/kernel/mm/transparent_hugepage/enabled");
      if (mode.empty() || mode.find("[never]") != std::string::npos)
         return std::size_t(0);
      std::string size = readLine("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
      std::size_t page = std::strtoull(size.c_str(), nullptr, 10);
      // Only a power of two bounds a huge page.
      return page && !(page & (page - 1)) ? page : std::size_t(0);
   }();
   return bytes;
}

bool PosixMemory::adviseHugePages(void* block, std::size_t bytes)
{
   std::size_t page = hugePageBytes();
   if (!page)
      return false;
   std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block);
   std::uintptr_t begin = (first + page - 1) & ~(page - 1);
   std::uintptr_t end = (first + bytes) & ~(page - 1);
   return end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
}

bool PosixMemory::reserveLargePageHeap(std::size_t bytes)
{
#ifdef THAUM_SANITIZER_ALLOCATOR
   (void)bytes;
   return false;
#else
   if (!hugePageBytes() || bytes >= HeapBlockLimit)
      return false;
   static std::once_flag once;
   std::call_once(once, keepBlocksOnTheHeap);
   // The block comes from the top of the thread's heap, which grows to hold
   // it, and goes back at once: the heap keeps those pages (the block is
   // below the trim threshold) and hands them out next. The huge pages are
   // the whole ones inside the block; the head before the first of them
   // shares its page table with pages the heap has touched, so it can only
   // be small pages. A block of its own fills that head and is kept, so that
   // the thread's next blocks start on the first huge page.
   void* block = std::malloc(bytes);
   if (!block)
      return false;
   const std::size_t page = hugePageBytes();
   const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
   const std::size_t head = ((start + page - 1) & ~(page - 1)) - start;
   bool advised = adviseHugePages(block, bytes);
   std::free(block);
   // glibc's blocks sit behind an 8-byte size word and start 16-byte
   // aligned: a block asked for with head - 8 bytes spans head bytes exactly.
   // It lives as long as the process (a thread's arena outlives the thread).
   // Should a free block of that size serve it instead, only the head's
   // pages stay small.
   static thread_local void* headBlock = nullptr;
   if (advised && !headBlock && head >= 64)
      headBlock = std::malloc(head - sizeof(std::size_t));
   return advised;
#endif
}

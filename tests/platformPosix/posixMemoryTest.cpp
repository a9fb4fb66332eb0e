// The heap's huge pages: the advice covers exactly the whole huge pages of a
// block, and a thread's reservation serves that thread's later big blocks
// from the advised pages (glibc's allocator only; a sanitizer's allocator is
// left alone).
#include "platformPosix/posixMemory.h"

#include "../allocatorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>

namespace
{
// The "VmFlags:" line of the mapping that holds address (/proc/self/smaps),
// "hg" among them when huge pages were asked for; "none" when unmapped.
std::string mappingFlags(const void* address)
{
   const auto where = reinterpret_cast<std::uintptr_t>(address);
   std::ifstream smaps("/proc/self/smaps");
   bool inside = false;
   for (std::string line; std::getline(smaps, line);)
   {
      std::uintptr_t low, high;
      if (std::sscanf(line.c_str(), "%lx-%lx ", &low, &high) == 2 && line.find(':') > line.find(' '))
         inside = where >= low && where < high;
      else if (inside && line.rfind("VmFlags:", 0) == 0)
         return line.substr(8) + " ";
   }
   return "none";
}

bool advisedHuge(const void* address)
{
   return mappingFlags(address).find(" hg ") != std::string::npos;
}
} // namespace

TEST(PosixMemory, AdvisesTheWholeHugePagesInsideABlockOnly)
{
   const std::size_t page = PosixMemory::hugePageBytes();
   if (!page)
      GTEST_SKIP() << "the kernel uses no transparent huge pages here";
   // Room for an unaligned block of three huge pages and a bit.
   const std::size_t span = 6 * page;
   auto* area = static_cast<char*>(
      mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
   ASSERT_NE(area, MAP_FAILED);
   char* aligned = reinterpret_cast<char*>(
      (reinterpret_cast<std::uintptr_t>(area) + page - 1) & ~(page - 1));
   char* block = aligned + 4096;                 // starts just past a huge page's start
   const std::size_t bytes = 3 * page - 2 * 4096; // ends just before one's end

   EXPECT_TRUE(PosixMemory::adviseHugePages(block, bytes));
   EXPECT_FALSE(advisedHuge(block)) << mappingFlags(block);
   EXPECT_TRUE(advisedHuge(aligned + page)) << mappingFlags(aligned + page);
   EXPECT_TRUE(advisedHuge(aligned + 2 * page - 1)) << mappingFlags(aligned + 2 * page - 1);
   EXPECT_FALSE(advisedHuge(aligned + 2 * page)) << mappingFlags(aligned + 2 * page);
   EXPECT_FALSE(advisedHuge(block + bytes - 1));

   // A block holding no whole huge page gets no advice.
   EXPECT_FALSE(PosixMemory::adviseHugePages(aligned + 3 * page + 4096, page));
   EXPECT_FALSE(advisedHuge(aligned + 4 * page));
   munmap(area, span);
}

TEST(PosixMemory, AThreadsReservationServesItsLaterBigBlocks)
{
#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
   // The sanitizer's allocator has neither arenas nor thresholds to set.
   EXPECT_FALSE(PosixMemory::reserveLargePageHeap(8u << 20));
#else
   if (!PosixMemory::hugePageBytes())
      GTEST_SKIP() << "the kernel uses no transparent huge pages here";
   EXPECT_FALSE(PosixMemory::reserveLargePageHeap(PosixMemory::HeapBlockLimit));
   std::string flags[3];
   bool reserved = false;
   // A fresh thread: an arena of its own that nothing else has used.
   std::thread([&] {
      reserved = PosixMemory::reserveLargePageHeap(16u << 20);
      // Bigger than glibc's default mapping threshold (128 kB), and freed
      // in between, which by default also moves that threshold.
      void* first = std::malloc(3u << 20);
      std::memset(first, 1, 3u << 20);
      flags[0] = mappingFlags(first);
      std::free(first);
      void* second = std::malloc(6u << 20);
      void* third = std::malloc(4u << 20);
      flags[1] = mappingFlags(second);
      flags[2] = mappingFlags(third);
      std::free(second);
      std::free(third);
   }).join();
   EXPECT_TRUE(reserved);
   for (const std::string& f : flags)
      EXPECT_NE(f.find(" hg "), std::string::npos) << f;
#endif
}

// prefetchMemory: asks the caches for a range of memory ahead of its use.
// A hint only: it reads nothing the program sees and never faults, so any
// address will do, even one past what is allocated; a null one (a unit
// outside the scene's bins, an instance without threads) asks for nothing.
#pragma once

#include <cstddef>

inline void prefetchMemory(const void* bytes, size_t size)
{
   if (!bytes)
      return;
   const char* at = static_cast<const char*>(bytes);
   for (size_t offset = 0; offset < size; offset += 64)
      __builtin_prefetch(at + offset);
}

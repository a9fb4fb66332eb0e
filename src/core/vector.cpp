/*
 * Resizes a raw block with realloc, which moves bytes without running constructors, so elements
 * must be trivially copyable.
 */
#include "core/vector.h"

#include <new>

bool resizeVectorStorage(U32& capacity, U32& count, void*& elements, U32 newCount, U32 elementSize)
{
   if (newCount == 0)
   {
      std::free(elements);
      elements = nullptr;
      capacity = 0;
      count = 0;
      return true;
   }
   // For example, 17 elements get room for 32.
   U32 newCapacity = vectorCapacityFor(newCount);
   void* block = std::realloc(elements, size_t(newCapacity) * elementSize);
   if (!block)
      throw std::bad_alloc();
   // Stored only after the null check, because a failed realloc leaves the old block allocated.
   elements = block;
   capacity = newCapacity;
   count = newCount;
   return true;
}

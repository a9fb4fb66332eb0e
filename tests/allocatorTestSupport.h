// What tests may ask of the process's allocator. Under AddressSanitizer
// every block comes from the sanitizer's allocator, whose interface then
// counts them (THAUM_TEST_SANITIZER_ALLOCATOR is defined); otherwise glibc's
// malloc serves them.
#pragma once

#include <cstddef>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THAUM_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(THAUM_TEST_SANITIZER_ALLOCATOR)
#define THAUM_TEST_SANITIZER_ALLOCATOR 1
#endif
#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

// Bytes the allocator holds for live blocks, a driver's included.
inline size_t liveHeapBytes()
{
#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
   return __sanitizer_get_current_allocated_bytes();
#else
   return mallinfo2().uordblks;
#endif
}

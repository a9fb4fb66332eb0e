// The allocator's set-up for the process's threads.
//
// Each first touch of a fresh page costs a page fault, and on a virtual
// machine a fault costs tens of microseconds: the game thread's start (its
// tables, scripts, fonts and the GL context's buffers) touches thousands of
// heap pages before the window is up. reserveLargePageHeap grows the calling
// thread's heap once by a large block and asks the kernel to back it with
// transparent huge pages, so that the heap's first use faults in one 2 MB page
// at a time instead of 512 small ones. glibc gives each thread an arena of its
// own, so the reservation serves the thread that made it (and a thread that
// later takes over its arena); other threads keep the allocator's defaults.
//
// The first call also keeps blocks below HeapBlockLimit on the heap instead
// of in mappings of their own, and freed memory on the heap up to twice that,
// so that the reservation is neither bypassed nor given back to the system.
// Call it at a thread's start, before its big allocations.
#pragma once

#include <cstddef>

namespace PosixMemory
{
// Largest block the heap serves itself (glibc's own upper bound for this
// threshold); larger ones get mappings of their own.
constexpr std::size_t HeapBlockLimit = 32u << 20;

// What the game thread's heap takes in huge pages at its start: about what
// it allocates on its way to the title screen, the GL context's buffers
// included. Benchmarks of the game's own work give their thread the same.
constexpr std::size_t GameHeapReserveBytes = 30u << 20;

// The kernel's huge page size, or 0 where it uses none for us (no
// transparent huge pages, or their mode is "never").
std::size_t hugePageBytes();

// Asks for huge pages over the whole huge pages inside [block, block+bytes);
// false when none fits or the kernel refused.
bool adviseHugePages(void* block, std::size_t bytes);

// Reserves bytes (below HeapBlockLimit) of the calling thread's heap in huge
// pages. False where the kernel or the allocator cannot (a sanitizer's
// allocator, no huge pages); the heap then works as before.
bool reserveLargePageHeap(std::size_t bytes);
} // namespace PosixMemory

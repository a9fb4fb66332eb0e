// BlockCache: reuse of small heap blocks that are made and freed in great
// numbers (script objects, their field tables and field entries).
//
// A block released here is kept by the releasing thread for that thread's
// next request of the same size class (16-byte steps up to MaxBlockSize)
// instead of going back to malloc, which makes and frees such blocks at a
// fraction of the cost. Every block is an ordinary heap block of its class
// size, so a block made on one thread may be released on any other. Each
// thread keeps at most MaxCachedBytes; beyond that, and for larger sizes,
// blocks go straight to the heap. A thread's kept blocks are freed when the
// thread ends.
//
// Under the address sanitizer the cache is off unless turned on (its own
// tests do): every block then goes back to the heap, whose quarantine still
// reports a use of a deleted object long after it went, where a reused block
// would hide it. Blocks kept while it is on are poisoned.
#pragma once

#include <cstddef>

namespace BlockCache
{
constexpr size_t Granularity = 16;
constexpr size_t MaxBlockSize = 512;
constexpr size_t MaxCachedBytes = size_t(8) << 20;

// A block of at least size bytes (at least one byte), aligned for any
// fundamental type. Release it with the same size.
void* allocate(size_t size);
// Gives back a block from allocate(size); null is ignored.
void release(void* block, size_t size);
// The usable size of a block allocate(size) hands out (its class size).
size_t blockSize(size_t size);
// Bytes the calling thread keeps for reuse.
size_t cachedBytes();
// Frees every block the calling thread keeps.
void trim();
// Whether released blocks are kept (for every thread). Turning it off frees
// nothing: kept blocks are still handed out.
void setEnabled(bool enabled);
bool isEnabled();
} // namespace BlockCache

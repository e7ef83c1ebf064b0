// Heap allocation for the engine's C-style objects.
//
// Session-owned objects are plain blocks taken with MemAlloc / MemCalloc /
// MemRealloc and given back with MemFree; a failure answers null and the
// caller answers NLP_RC_NO_MEMORY. The failure hook lets tests make the n-th
// next allocation fail, so that every out-of-memory path can be reached.
#ifndef NLP_BASE_MEMORY_H
#define NLP_BASE_MEMORY_H

#include <cstddef>

namespace nlp {

void* MemAlloc(size_t size);
void* MemCalloc(size_t count, size_t size);
void* MemRealloc(void* block, size_t size);
void MemFree(void* block);
// A block for a large file image read whole (platform::AllocateLargeBlock:
// from 2 MB up on large pages where the system offers them), given back
// with MemFree like the others.
void* MemAllocLarge(size_t size);

#ifdef NLP_TEST_HOOKS
// Makes the `n`-th next allocation fail (1 = the very next one); 0 disarms.
void MemFailAllocationForTest(unsigned n);

// Number of allocations made since the process started.
unsigned long MemAllocationCountForTest();
#endif

}  // namespace nlp

#endif  // NLP_BASE_MEMORY_H

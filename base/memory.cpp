// Heap allocation, with a failure hook in the test build. See base/memory.h.
#include "base/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace nlp {

namespace {

#ifdef NLP_TEST_HOOKS
std::atomic<unsigned> g_failCountdown{0};
std::atomic<unsigned long> g_allocations{0};

// True when this allocation is the one the test hook asked to fail.
bool ShouldFail() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    unsigned n = g_failCountdown.load(std::memory_order_relaxed);
    if (n == 0) return false;
    g_failCountdown.store(n - 1, std::memory_order_relaxed);
    return n == 1;
}
#else
constexpr bool ShouldFail() { return false; }
#endif

}  // namespace

void* MemAlloc(size_t size) {
    if (ShouldFail()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* MemCalloc(size_t count, size_t size) {
    if (ShouldFail()) return nullptr;
    if (count == 0 || size == 0) return std::calloc(1, 1);
    return std::calloc(count, size);
}

void* MemRealloc(void* block, size_t size) {
    if (ShouldFail()) return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void MemFree(void* block) { std::free(block); }

void* MemAllocLarge(size_t size) {
    if (ShouldFail()) return nullptr;
    return platform::AllocateLargeBlock(size);
}

#ifdef NLP_TEST_HOOKS
void MemFailAllocationForTest(unsigned n) { g_failCountdown.store(n, std::memory_order_relaxed); }

unsigned long MemAllocationCountForTest() { return g_allocations.load(std::memory_order_relaxed); }
#endif

}  // namespace nlp

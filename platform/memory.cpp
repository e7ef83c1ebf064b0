// Large blocks of the platform layer (platform.h): file images read whole,
// on the system's large pages where it offers them.
#include <sys/mman.h>

#include <cstdlib>

#include "platform/platform.h"

namespace nlp::platform {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(size_t size) {
    if (size < kLargePage) return std::malloc(size == 0 ? 1 : size);
    if (size > SIZE_MAX - kLargePage) return nullptr;
    const size_t rounded = (size + kLargePage - 1) & ~(kLargePage - 1);
    void* block = std::aligned_alloc(kLargePage, rounded);
    // The large pages the block fills are asked for, and its last one when
    // the block fills at least half of it, so that the rounding costs at
    // most half a large page when touched. Only advice: without large pages
    // the block works the same.
    const size_t advised = size % kLargePage >= kLargePage / 2 ? rounded : size & ~(kLargePage - 1);
    if (block != nullptr) madvise(block, advised, MADV_HUGEPAGE);
    return block;
}

}  // namespace nlp::platform

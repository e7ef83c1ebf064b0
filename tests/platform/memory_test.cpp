// Tests of AllocateLargeBlock in platform/memory.cpp: blocks of every size
// class hold all their bytes and go back with std::free; from 2 MB up they
// start at a large-page boundary, so that the system can back them with
// large pages.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace nlp::platform {
namespace {

TEST(AllocateLargeBlockTest, BlocksHoldTheirBytesAndLargeOnesStartAtALargePage) {
    constexpr size_t kLargePage = size_t{2} << 20;
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4096}, kLargePage - 1, kLargePage, kLargePage + 1,
                              size_t{15980544}}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<uint8_t*>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr);
        if (size >= kLargePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u);
        }
        std::memset(block, 0xA5, size);
        if (size > 0) {
            EXPECT_EQ(block[size - 1], 0xA5);
        }
        std::free(block);
    }
    EXPECT_EQ(AllocateLargeBlock(SIZE_MAX - 1), nullptr);
}

}  // namespace
}  // namespace nlp::platform

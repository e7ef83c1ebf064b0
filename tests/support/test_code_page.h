// Code pages and layout checks shared by tests.
#ifndef NLP_TESTS_SUPPORT_TEST_CODE_PAGE_H
#define NLP_TESTS_SUPPORT_TEST_CODE_PAGE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlp::test {

// A byte -> symbol-code table for a test code page: the ASCII letters and
// digits with their internal codes, blank 191, full stop 63, hyphen-minus 28
// (the separator); every other byte has symbol 300 (a character without an
// internal code). Tests add what they need.
std::vector<uint16_t> AsciiTestSymbols();

// How much wider a machine address is than 32 bits in this build.
constexpr size_t kAddressWidening = sizeof(void*) - 4;

// One field of a caller-visible layout: its offset in this build, its
// 32-bit offset, and how many pointer-width fields stand before it.
struct LayoutField {
    const char* name = nullptr;
    size_t offset = 0;
    size_t documented = 0;
    size_t addressesBefore = 0;
};

// Every field sits at its 32-bit offset plus the widening of the address
// fields before it.
template <size_t N>
void ExpectLayout(const LayoutField (&fields)[N]) {
    for (const LayoutField& field : fields) {
        EXPECT_EQ(field.offset, field.documented + field.addressesBefore * kAddressWidening) << field.name;
    }
}

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_TEST_CODE_PAGE_H

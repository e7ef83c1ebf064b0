// The built-in data of the lookup services (tables/lookup_tables.h): what
// holds whatever the generated values are.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <set>
#include <string>

#include "tables/lookup_tables.h"

namespace nlp::test {
namespace {

constexpr uint8_t kFirstLetter = 1;   // a
constexpr uint8_t kLastLetter = 26;   // z

TEST(LookupTables, PrefixesAreLettersAndTheVowelMapsUndoEachOther) {
    for (const auto& prefix : kAnaPrefixes) {
        for (uint8_t c : prefix) EXPECT_TRUE(c >= kFirstLetter && c <= kLastLetter) << int{c};
    }
    int changed = 0;
    for (size_t c = 0; c < kAnaVowelMapSize; ++c) {
        const uint8_t g = kAnaVowelMapGenerate[c];
        if (g == c) continue;
        ++changed;
        EXPECT_EQ(kAnaVowelMapAnalyse[g], c) << c;   // the analysis takes the changed vowel back
        EXPECT_EQ(kAnaVowelMapGenerate[g], g) << c;  // a changed vowel changes no further
    }
    EXPECT_EQ(changed, 3);
    for (size_t c = 0; c < kAnaVowelMapSize; ++c) {
        if (kAnaVowelMapAnalyse[c] != c) {
            EXPECT_EQ(kAnaVowelMapGenerate[kAnaVowelMapAnalyse[c]], c) << c;
        }
    }
}

TEST(LookupTables, TagListsAreDistinctEbcdicNames) {
    for (const auto* list : {&kKoreanTags[0], &kChineseTags[0]}) {
        const size_t count = list == &kKoreanTags[0] ? kKoreanTagCount : kChineseTagCount;
        std::set<std::string> seen;
        for (size_t i = 0; i < count; ++i) {
            const char* tag = reinterpret_cast<const char*>(list[i]);
            const size_t n = strnlen(tag, kCjkTagSize);
            ASSERT_LT(n, kCjkTagSize) << i;  // zero-terminated
            EXPECT_GT(n, 0u) << i;
            for (size_t k = 0; k < n; ++k) EXPECT_GE(list[i][k], 0x40) << i;  // EBCDIC letters and '_'
            EXPECT_TRUE(seen.insert(std::string(tag, n)).second) << i;
        }
    }
    for (const ZhAttributeRow& row : kZhAttributeTable) {
        EXPECT_LE(row.number, kChineseTagCount);
        if (row.number != 0) {
            EXPECT_GE(row.tag[0], 0x81);  // a tag begins with an EBCDIC letter
        }
    }
}

// Each digit character is one character of its code (glibc decodes it
// alone), and none is listed twice.
TEST(LookupTables, ChineseDigitsAreDistinctDoubleByteCharacters) {
    struct Case {
        const uint8_t (*digits)[2];
        size_t count{};
        const char* code{};
    };
    for (const Case& c : {Case{kZhDigitsSimplified, kZhDigitsSimplifiedCount, "EUC-CN"},
                          Case{kZhDigitsTraditional, kZhDigitsTraditionalCount, "BIG5"}}) {
        iconv_t cd = iconv_open("UTF-32BE", c.code);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << c.code;
        std::set<uint32_t> seen;
        EXPECT_GE(c.count, 10u);
        for (size_t i = 0; i < c.count; ++i) {
            char in[2] = {static_cast<char>(c.digits[i][0]), static_cast<char>(c.digits[i][1])};
            unsigned char out[8] = {};
            char* from = in;
            char* to = reinterpret_cast<char*>(out);
            size_t left = 2;
            size_t room = sizeof out;
            ASSERT_NE(iconv(cd, &from, &left, &to, &room), static_cast<size_t>(-1)) << c.code << " " << i;
            EXPECT_EQ(left, 0u);
            ASSERT_EQ(sizeof out - room, 4u) << c.code << " " << i;  // one character
            const uint32_t u = uint32_t{out[0]} << 24 | uint32_t{out[1]} << 16 | uint32_t{out[2]} << 8 | out[3];
            EXPECT_TRUE(seen.insert(u).second) << c.code << " " << i;
        }
        iconv_close(cd);
    }
}

}  // namespace
}  // namespace nlp::test

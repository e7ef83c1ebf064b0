// The break index of a descriptor (dict/hyphenate_index.cpp): for every
// entry number, of random hyphenation sections written every way the
// writer writes them and of the same sections with bytes changed, it
// answers what the section readers answer; an index of data blocks out of
// order is not made.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/hyphenate.h"
#include "tools/dict_builder.h"
#include "tools/hyphen_sections.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint8_t kEnglish = 2;

struct Image {
    std::vector<uint8_t> bytes;
    uint16_t blockSize = 0;
};

// A version-23 dictionary of `count` random words with random breaks (of
// random kinds when `kinds`).
Image RandomDictionary(std::mt19937& random, uint32_t count, uint32_t perBlock, bool wholeLists, bool kinds) {
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
    DictRecipe recipe;
    recipe.version = 23;
    std::vector<std::string> words;
    for (uint32_t i = 0; i < count; ++i) {
        std::string w;
        for (uint32_t k = 5 + below(9); k > 0; --k) w += below(3) == 0 ? "aeiou"[below(5)] : static_cast<char>('a' + below(26));
        words.push_back(w);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const std::string& w : words) recipe.words.push_back({w, {}});
    BuiltDictionary built = BuildDictionary(recipe);
    std::vector<EntryBreaks> entries;
    for (const std::string& w : built.fileOrder) {
        EntryBreaks e;
        if (!entries.empty() && below(4) == 0) {
            e = entries.back();  // runs of entries with the same breaks: every kind of record is written
        } else {
            for (uint32_t p = 1 + below(3); p + 1 < w.size(); p += 1 + below(4)) {
                e.breaks.push_back(p);
                if (kinds) e.kinds.push_back(static_cast<uint8_t>(below(5) == 0 ? 1 + below(3) : 0));
            }
        }
        while (!e.breaks.empty() && e.breaks.back() + 1 >= w.size()) {
            e.breaks.pop_back();
            if (!e.kinds.empty()) e.kinds.pop_back();
        }
        DropUncodableBreaks(Codes(w), kEnglish, &e);
        entries.push_back(e);
    }
    AddEntryBreaks(built, entries, kEnglish, perBlock, wholeLists);
    return Image{built.bytes, built.blockSize};
}

// Every entry number up to beyond the last asked of the index and of fresh
// readers (as one hit asks them); answers how many had data.
size_t ExpectSameLists(const Image& image, const HypBreakIndex& index, uint32_t last) {
    size_t withData = 0;
    for (uint32_t entry = 0; entry <= last; ++entry) {
        HypSectionReader breaks;
        HypSectionReader kindReader;
        HypCodeList codes;
        HypCodeList kinds;
        const bool opened = HypOpenSection(image.bytes.data(), image.bytes.size(), image.blockSize, hdr::kSection2,
                                           &breaks);
        const bool has = opened && HypReadEntryCodes(breaks, entry, &codes);
        if (has && HypOpenSection(image.bytes.data(), image.bytes.size(), image.blockSize, hdr::kSection11,
                                  &kindReader)) {
            HypReadEntryKinds(kindReader, entry, &kinds);
        }
        HypEntryLists lists;
        const bool indexed = HypIndexedLists(index, entry, &lists);
        EXPECT_EQ(indexed, has) << "entry " << entry;
        if (!has || !indexed) continue;
        ++withData;
        EXPECT_EQ(std::vector<uint8_t>(lists.codes, lists.codes + lists.codeCount),
                  std::vector<uint8_t>(codes.codes, codes.codes + codes.count))
            << "entry " << entry;
        EXPECT_EQ(std::vector<uint8_t>(lists.kinds, lists.kinds + lists.kindCount),
                  std::vector<uint8_t>(kinds.codes, kinds.codes + kinds.count))
            << "entry " << entry;
    }
    return withData;
}

// The offset and size of the data blocks of the section at `field`.
void DataBlocks(const Image& image, size_t field, size_t* start, size_t* size) {
    const uint8_t* h = image.bytes.data();
    const size_t first = get16be(h + field);
    const size_t count = get16be(h + field + 2);
    *start = (first + count) * image.blockSize;
    *size = size_t{get16be(h + first * image.blockSize)} * image.blockSize;
}

TEST(HyphenateIndexTest, EveryEntryHasTheListsTheReadersGiveIt) {
    std::mt19937 random(43);
    const struct {
        uint32_t words;
        uint32_t perBlock;
        bool wholeLists;
        bool kinds;
    } cases[] = {
        {400, 0, false, true}, {400, 3, false, true}, {300, 2, true, true}, {500, 7, false, false},
        {60, 1, false, true},
    };
    for (const auto& c : cases) {
        const Image image = RandomDictionary(random, c.words, c.perBlock, c.wholeLists, c.kinds);
        HypBreakIndex* index = HypMakeBreakIndex(image.bytes.data(), image.bytes.size(), image.blockSize, true);
        ASSERT_NE(index, nullptr);
        EXPECT_GT(HypBreakIndexBytes(index), 0u);
        EXPECT_GE(ExpectSameLists(image, *index, c.words + 5000), c.words / 2) << c.words << " words";
        HypFreeBreakIndex(index);
    }
}

TEST(HyphenateIndexTest, ChangedBytesOfTheDataBlocksAreAnsweredAsTheReadersAnswerThem) {
    std::mt19937 random(1216);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int round = 0; round < 40; ++round) {
        Image image = RandomDictionary(random, 200, round % 4, round % 3 == 0, true);
        for (size_t field : {hdr::kSection2, hdr::kSection11}) {
            size_t start = 0;
            size_t size = 0;
            DataBlocks(image, field, &start, &size);
            if (size == 0 || start + size > image.bytes.size()) continue;
            for (int k = 0; k < 4; ++k) image.bytes[start + below(size)] = static_cast<uint8_t>(below(256));
        }
        HypBreakIndex* index = HypMakeBreakIndex(image.bytes.data(), image.bytes.size(), image.blockSize, true);
        ASSERT_NE(index, nullptr) << "the block index is in order";
        ExpectSameLists(image, *index, 5000);
        HypFreeBreakIndex(index);
    }
}

TEST(HyphenateIndexTest, NoIndexIsMadeOfBlocksOutOfOrderOrWithoutSection2) {
    std::mt19937 random(7);
    Image image = RandomDictionary(random, 300, 2, false, true);
    const uint8_t* h = image.bytes.data();
    const size_t indexAt = get16be(h + hdr::kSection2) * size_t{image.blockSize};
    ASSERT_GE(get16be(h + indexAt), 3u) << "several data blocks";
    std::vector<uint8_t> swapped = image.bytes;
    constexpr size_t kNumbersAt = 11;  // section 2's first entry numbers
    put24be(swapped.data() + indexAt + kNumbersAt + 3, get24be(h + indexAt + kNumbersAt + 6) + 1);
    EXPECT_EQ(HypMakeBreakIndex(swapped.data(), swapped.size(), image.blockSize, true), nullptr);
    std::vector<uint8_t> without = image.bytes;
    put16be(without.data() + hdr::kSection2 + 2, 0);  // no blocks: no section
    EXPECT_EQ(HypMakeBreakIndex(without.data(), without.size(), image.blockSize, true), nullptr);
}

// Each allocation of the index failing in turn: no index and nothing kept
// (the leak checker of the sanitize build sees the rest), until the index
// is made whole.
TEST(HyphenateIndexTest, AnAllocationThatFailsMakesNoIndexAndKeepsNothing) {
    std::mt19937 random(5);
    const Image image = RandomDictionary(random, 100, 3, false, true);
    constexpr unsigned kMostAllocations = 16;
    HypBreakIndex* index = nullptr;
    unsigned failing = 1;
    for (; failing <= kMostAllocations && index == nullptr; ++failing) {
        MemFailAllocationForTest(failing);
        index = HypMakeBreakIndex(image.bytes.data(), image.bytes.size(), image.blockSize, true);
        MemFailAllocationForTest(0);
    }
    ASSERT_NE(index, nullptr) << "made once no allocation fails";
    EXPECT_GT(failing, 2u) << "the index takes memory of its own";
    EXPECT_GE(ExpectSameLists(image, *index, 200), 50u);
    HypFreeBreakIndex(index);
}

// The breaks of an entry are placed by its vowels, read in the case the
// entry is spelt in: a capital must be a vowel exactly when its lower-case
// code is.
TEST(HyphenateIndexTest, ACapitalIsAVowelExactlyWhenItsLowerCaseCodeIs) {
    for (const uint8_t language : {kEnglish, uint8_t{25}, uint8_t{32}, uint8_t{3}}) {
        for (uint32_t c = 0; c < 256; ++c) {
            const auto code = static_cast<uint8_t>(c);
            EXPECT_EQ(HypIsVowel(code, language), HypIsVowel(kCaseFold[code], language))
                << "code " << c << ", language index " << int{language};
        }
    }
}

}  // namespace
}  // namespace nlp::test

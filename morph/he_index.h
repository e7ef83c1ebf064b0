// The Hebrew speller's lookup index (he_index.cpp): what the lookup of
// every word would otherwise work out again from the loaded section, made
// once when the speller opens (HeOpen), read-only afterwards and freed with
// the index area (HeFreeIndex). It changes no answer: each of its tables
// holds what the lookup's own steps answer, and a lookup that it does not
// cover takes those steps (he_lookup.cpp, he_walk.cpp, he_second_chance.cpp).
//
//   key table   every key of the letters a key can hold (the 27 letters,
//               gershayim, apostrophe, '0' and the zero padding: 31^3
//               keys), with what HeLocateKey answers for it: a status, or
//               the block and its non-empty sub-ranges as the block header
//               gives them (HeReadBlockLetters).
//   stops       for every sub-range, the entries where the first text
//               letter rises above every one before it, in the order the
//               sub-range's walk meets them: the search of a letter in the
//               sub-range (he_lookup.cpp) ends at one of them or at none.
//   groups      for every stop, the entries that the entry walk from it
//               (HeCheckEntries with the stop's letter) comes to, each with
//               what the walk needs to pass over it unread, and the entry
//               that ends the walk.
//   roots       the root-and-pattern sections bound once, and whether any
//               root record can be reached at all (with none, the second
//               chance finds nothing).
#ifndef NLP_MORPH_HE_INDEX_H
#define NLP_MORPH_HE_INDEX_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "morph/he_engine.h"
#include "morph/he_roots.h"

namespace nlp {

// The letters of a key the key table covers, as codes 0-30 in byte order;
// kHeNoKeyCode for any other byte.
constexpr uint8_t kHeKeyCodes = 31;
constexpr uint8_t kHeNoKeyCode = 0xFF;
constexpr size_t kHeKeyTableSize = size_t{kHeKeyCodes} * kHeKeyCodes * kHeKeyCodes;
constexpr uint32_t kHeNoEntry = 0xFFFFFFFF;

// One entry of a group, as the walk tests it before it reads it: as
// written, R must begin with the text's first letters that `mask` keeps of
// `head` (the letters its family's checker needs, four at the most); under
// a variant, one of its forms must begin with R's first two letters, one
// of `pairs` (HeWalkPair; every bit when a form counts with fewer than two
// letters or the reach goes beyond the text's beginning, none for a coded
// entry, which a variant never checks).
struct HeWalkEntry {
    uint32_t head = 0;
    uint32_t mask = 0;
    uint16_t position = 0;  // in the block's entry area
    uint16_t pairs = 0;
    uint8_t classCode = 0;
    uint8_t flags = 0;      // the form kind (bits 0-2) and the flags below
    uint8_t textLength = 0;
    uint8_t needed = 0;     // letters of the text that R must begin with as written (0 for coded forms and
                            // the reaches beyond the text's beginning, which the walk tests on the entry)
};
constexpr uint8_t kHeWalkKindMask = 7;
constexpr uint8_t kHeWalkExact = 0x08;     // the text must be all of R
constexpr uint8_t kHeWalkSpecial = 0x10;   // a reach beyond the text's beginning: test the entry itself
constexpr uint8_t kHeWalkWholeWithoutSuffix = 0x20;  // all of R for a word without a suffix reading

// The bit of a letter pair in HeWalkEntry::pairs, and the bit every R has
// (an entry with it is tested whatever R begins with).
constexpr uint16_t kHeAnyPair = 0x8000;
inline uint16_t HeWalkPair(uint8_t first, uint8_t second) {
    return static_cast<uint16_t>(1u << ((first * 7u + second) % 15u));
}

// The entries the walk from one stop comes to: entries[first, first +
// count), then the entry at `end` that ends it (kHeNoEntry: the sub-range
// ends first).
struct HeWalkGroup {
    uint32_t first = 0;
    uint32_t end = kHeNoEntry;
    uint16_t count = 0;
    uint8_t letter = 0;  // the stop's letter
};

// A non-empty sub-range of a block: its letter's place among the block
// letters, its bounds in the entry area and its stops (bit b of `stops`
// set for a stop of the letter of key code b; its group is groups[first +
// the number of set bits below b]).
struct HeSubRange {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t stops = 0;
    uint32_t firstGroup = 0;
    uint8_t letter = 0;
};

// What HeLocateKey answers for one key, with the block's sub-ranges when
// the index covers the block (`covered`: its header fits and the letters
// of all its stops have key codes).
struct HeKeyBlock {
    uint16_t status = 0;  // HeLocateKey's answer; the rest only for 0
    bool covered = false;
    const uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    const uint8_t* entries = nullptr;  // the entry area
    uint32_t entriesSize = 0;
    uint32_t firstRange = 0;
    uint8_t rangeCount = 0;
};

struct HeLookupIndex {
    uint16_t keys[kHeKeyTableSize] = {};  // index into blocks by key code
    HeKeyBlock* blocks = nullptr;
    uint32_t blockCount = 0;
    HeSubRange* ranges = nullptr;
    uint32_t rangeCount = 0;
    HeWalkGroup* groups = nullptr;
    uint32_t groupCount = 0;
    HeWalkEntry* entries = nullptr;
    uint32_t entryCount = 0;
    HeRootData roots;
    bool rootsReachable = true;  // false: no root record can be found for any word
    size_t bytes = 0;            // heap bytes the index takes
};

// The code of each key letter (kHeNoKeyCode when the table has none), in
// byte order: the zero padding, gershayim, apostrophe, the '0' of a key
// without letters, alef to tav.
inline constexpr std::array<uint8_t, 256> kHeKeyCodeOf = [] {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kHeNoKeyCode;
    t[0] = 0;
    t[kHeGershayim] = 1;
    t[kHeApostrophe] = 2;
    t[kHeNoLetterKey] = 3;
    for (unsigned b = kHeAlef; b <= kHeTav; ++b) t[b] = static_cast<uint8_t>(4 + b - kHeAlef);
    return t;
}();
static_assert(4 + kHeTav - kHeAlef + 1 == kHeKeyCodes);

inline size_t HeKeySlot(uint8_t a, uint8_t b, uint8_t c) { return (size_t{a} * kHeKeyCodes + b) * kHeKeyCodes + c; }

// Makes the index of a loaded speller into context.lookupIndex; false (and
// none) when memory is short: the lookup then works without it.
bool HeBuildLookupIndex(HeContext& context);
void HeFreeLookupIndex(HeContext& context);

// The key's entry of the index, or null when the index does not cover the
// key (no index, or a letter without a code).
inline const HeKeyBlock* HeIndexedKey(const HeContext& c, const uint8_t key[kHeKeySize]) {
    const HeLookupIndex* index = c.lookupIndex;
    if (index == nullptr) return nullptr;
    const uint8_t a = kHeKeyCodeOf[key[0]], b = kHeKeyCodeOf[key[1]], d = kHeKeyCodeOf[key[2]];
    if (a == kHeNoKeyCode || b == kHeNoKeyCode || d == kHeNoKeyCode) return nullptr;
    return &index->blocks[index->keys[HeKeySlot(a, b, d)]];
}

// The group of the stop with `letter` in a sub-range, or null for none.
inline const HeWalkGroup* HeIndexedStop(const HeLookupIndex& index, const HeSubRange& range, uint8_t letter) {
    const uint8_t code = kHeKeyCodeOf[letter];
    if (code == kHeNoKeyCode || (range.stops >> code & 1u) == 0) return nullptr;
    // The set bits below the code's (a plain count: no popcount
    // instruction is assumed).
    uint32_t v = range.stops & ((1u << code) - 1u);
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    return &index.groups[range.firstGroup + v];
}

// The walk of a group (he_walk.cpp): HeCheckEntries from the group's first
// entry with the group's letter as the search letter.
uint16_t HeCheckGroup(HeContext& context, const HeWalkGroup& group, uint16_t variant);

// Bytes of heap the speller's lookup index takes (0 without one).
size_t HeLookupIndexBytes(const HeContext& context);

#ifdef NLP_TEST_HOOKS
// Tests: false makes the entry walk of a speller without a lookup index
// check every entry its family rules let it, as if no entry's forms were
// weighed first (true, the default: the walk passes over those that
// cannot meet the word). Tests compare the two.
void HeEnableFormPreCheckForTest(bool enabled);
#endif

}  // namespace nlp

#endif  // NLP_MORPH_HE_INDEX_H

// The Hebrew speller's root-and-pattern data and matching: the index
// sections that the second-chance analysis (he_second_chance.cpp) reads, the
// blocks of root records in the root area, and the matching of one split of
// a word into prefix, stem and suffix against them. he_roots.cpp reads the
// data, he_roots_match.cpp matches.
//
// All of it lies in the index area and the root area of the engine section
// (big-endian). Each index section runs from its offset to the next larger
// section offset, or to the end of the index area; every offset, count and
// index below is checked against the section it points into, and whatever
// lies outside reads as absent (no list, no record, no pattern).
//
// Nested tables (sections 0, 1, 2: prefixes, short suffixes, long suffixes;
// section 7: consonant skeletons): ten u16 offsets from the section's start;
// sub-list k (k >= 1) runs from offset[k] to offset[k + 1] (sub-list 9 to
// the section's end) and holds records of k letters and a u16, sorted by
// their letters; sub-list 0 holds one u16. In the affix tables the u16 is
// the offset of an analysis list from the section's start (0 in sub-list 0:
// none); in section 7 the last record of each sub-list closes it.
//
// Analysis list: u8 count, then the entries. Prefix entry: kind (0-6), code
// index. Suffix entry: kind (0-7; 7 agrees with every prefix kind), code
// index, column filter (20 any); long suffixes add the index of a feature
// code.
//
// Section 3: ten u16 offsets (from its start) of the pattern string pools,
// by string length. Section 4: five-character affix codes. Section 5:
// three-character feature codes. Section 6: five u32, the root-area offset
// of the blocks of skeletons of length 1 to 4 (entry 0 unused). Section 8:
// pattern records of 6 bytes {s0, s1, s2, s3 string indexes; length-code
// index; affix-code index}. Section 9: length codes, four digits each (the
// lengths of the four strings). Section 10: 980 u16 cells, index (column +
// 20 x prefix kind) x 7 + stem length - 1: below 30000 the first pattern of
// the cell, whose last is the next cell's value - 1 (or that value - 30001
// when it is above 30000, 29999 for the last cell); 30000 and above none.
// Section 11: u16 n. Section 12: n + 1 root index records {3 letters,
// space padded; u16 offset from section 12's start}, the last closing the
// list, followed by the root records they locate.
//
// Root record (7 bytes): four root letters (a three-letter root ends in a
// space), pattern column (0-19), mask of the prefix kinds the root takes
// (bit k for kind k), mask of those it takes with the long suffixes. A block
// of root records in the root area is located by a section-7 record: its
// u16 plus section 6's offset for the skeleton's length, up to the next
// record's u16; a block whose end offset is a multiple of 512 ends at its
// first record after the first that begins with a space.
//
// In pattern strings the letter X (0x58) is a root slot. String 0 is the
// surface pattern the stem must match, string 2 the root template, string 1
// the form the written form is built from, string 3 the lemma.
#ifndef NLP_MORPH_HE_ROOTS_H
#define NLP_MORPH_HE_ROOTS_H

#include <cstddef>
#include <cstdint>

#include "morph/he_engine.h"

namespace nlp {

constexpr size_t kHeIndexSections = 22;
constexpr size_t kHeRootRecordSize = 7;
constexpr size_t kHePatternRecordSize = 6;
constexpr size_t kHeAffixCodeSize = 5;
constexpr size_t kHeFeatureCodeSize = 3;
constexpr uint16_t kHeNoPatterns = 30000;
constexpr size_t kHeWorkSize = 72;      // the second chance's work copy of a word
constexpr size_t kHeFormOneSize = 20;   // output form 1
constexpr size_t kHeFormTextSize = 64;  // written form, lemma, texts
constexpr uint8_t kHeRootSlot = 'X';
constexpr uint8_t kHeAnyColumn = 20;


// Affix tables.
enum HeAffixTable : int { kHePrefixes = 0, kHeShortSuffixes = 1, kHeLongSuffixes = 2 };

// Sections of the index area that the root-and-pattern data uses.
struct HeBytes {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct HeRootData {
    HeBytes affixes[3];  // sections 0, 1, 2
    HeBytes pools;       // 3
    HeBytes codes;       // 4
    HeBytes features;    // 5
    HeBytes rootOffsets; // 6
    HeBytes skeletons;   // 7
    HeBytes patterns;    // 8
    HeBytes lengthCodes; // 9
    HeBytes cells;       // 10
    uint16_t rootCount = 0;  // 11
    HeBytes rootIndex;   // 12
    HeBytes rootArea;    // the B area, as far as the image holds it
    uint32_t rootAreaSize = 0;  // B
};

// Binds the sections of the index area `index` (size bytes; offsets[r] the
// offset of section r) and the root area (rootAreaSize bytes at `rootArea`,
// of which `available` lie within the image).
void HeBindRootData(const uint8_t* index, uint32_t size, const uint32_t offsets[kHeIndexSections],
                    const uint8_t* rootArea, uint32_t rootAreaSize, uint32_t available, HeRootData* data);

// Binds the data of a loaded speller.
void HeBindContextRoots(const HeContext& context, HeRootData* data);

// An analysis list: count entries of `width` bytes.
struct HeAffixList {
    const uint8_t* entries = nullptr;
    uint32_t count = 0;
    uint32_t width = 0;
    explicit operator bool() const { return entries != nullptr; }
};

// The split of a word for the root-and-pattern matching: a work copy that
// rewrites may grow, the input word, and the three parts of the work copy.
struct HeRootSplit {
    uint8_t word[kHeWorkSize] = {};  // the work copy, zero-terminated
    size_t length = 0;
    const uint8_t* input = nullptr;
    size_t inputLength = 0;
    size_t prefix = 0, stem = 0, suffix = 0;  // lengths; the stem starts at prefix
    size_t stemStart() const { return prefix; }
    size_t suffixStart() const { return prefix + stem; }
};

// Root records of the current skeleton: in the index or in the root area.
struct HeRootRange {
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
};

// A five-character affix code.
struct HeAffixCode {
    uint8_t c[kHeAffixCodeSize] = {};
};

// The request of one prefix/suffix pair and, after a match, its root.
struct HeMatchRequest {
    uint16_t prefixKind = 0;
    uint16_t column = 0;       // filter on input, the matched column on output
    uint16_t featureCode = 0;  // long suffixes: index of the feature code
    uint16_t patternCode = 0;  // prefix kind x 4096 + column
    HeAffixCode merged{};
    uint8_t root[4] = {};
};

// A resolved pattern and what a match filled in.
struct HePatternInstance {
    const uint8_t* strings[4] = {};
    uint8_t lengths[4] = {};
    uint8_t root[4] = {};
    uint8_t formOne[kHeFormOneSize + 1] = {};
    size_t formOneLength = 0;
    uint8_t formThree[kHeFormTextSize] = {};
    size_t formThreeLength = 0;
};

// One root-and-pattern reading as the analysing check records it (a kind 1
// record): the word, the prefix letters, the lemma, the written form, the
// features F1 to F9, the pattern code and the root.
struct HeRootReading {
    const uint8_t* word = nullptr;
    size_t wordLength = 0;
    uint8_t first[kHeFormTextSize] = {};
    size_t firstLength = 0;
    const uint8_t* lemma = nullptr;
    size_t lemmaLength = 0;
    const uint8_t* written = nullptr;
    size_t writtenLength = 0;
    uint8_t features[9] = {};
    uint32_t value = 0;
    uint8_t root[4] = {};
    uint8_t marker = 0;  // 0, or 'H' when the written form differs from the word
};

// The most root records and patterns one second chance looks at: data that
// would take more (no real table comes near) ends the search there.
constexpr uint32_t kHeRootStepLimit = 100000;

// Where matches go: record is called for every match under command 3, with
// `target`; steps counts the root records and patterns looked at.
struct HeRootSink {
    void (*record)(void* target, const HeRootReading& reading) = nullptr;
    void* target = nullptr;
    uint32_t steps = 0;
};

// ---- Data (he_roots.cpp) ----------------------------------------------------

// Sub-list 0's list of an affix table (the empty affix), or none.
HeAffixList HeEmptyAffixList(const HeRootData& data, int table);
// The analysis list of the affix `letters` (length 1 to 9) in `table`;
// *listed tells whether the table lists it at all.
HeAffixList HeAffixListOf(const HeRootData& data, int table, const uint8_t* letters, size_t length, bool* listed);

// The longest prefix of word[0, end) of at most 6 letters that the prefix
// table lists: *length and its list (0 and the empty prefix's list: none).
void HeLongestPrefix(const HeRootData& data, const uint8_t* word, size_t end, size_t* length, HeAffixList* list);
// The longest suffix of word[0, wordLength) of at most 2 (short) or 4 (long)
// letters that the table lists, leaving one letter at least.
void HeLongestSuffix(const HeRootData& data, const uint8_t* word, size_t wordLength, size_t* start, size_t* length,
                     HeAffixList* list, int table);

// The affix code of index i, the feature code of index i (null outside).
const uint8_t* HeAffixCodeAt(const HeRootData& data, uint32_t i);
const uint8_t* HeFeatureCodeAt(const HeRootData& data, uint32_t i);

// Codes merge when their first characters are equal and each of places 2 to
// 4 is equal or '0' in one of them: the merge has the first's first and
// fifth characters and, there, the character that is not '0'.
bool HeMergeCodes(const uint8_t* a, const uint8_t* b, HeAffixCode* merged);

// The root records of the split's stem: 0 (*range set), 1 none, 58 a block
// that lies outside the root area.
uint16_t HeFindRootRecords(const HeRootData& data, const HeRootSplit& split, HeRootRange* range);

// The patterns of a cell: [*first, *last] (false: none).
bool HePatternRange(const HeRootData& data, uint32_t prefixKind, uint32_t column, size_t stemLength, uint32_t* first,
                    uint32_t* last);
// Resolves pattern record i into `instance` (strings and lengths) and its
// code index; false when any part lies outside its section.
bool HeResolvePattern(const HeRootData& data, uint32_t i, HePatternInstance* instance, uint32_t* codeIndex);

// ---- Matching (he_roots_match.cpp) ---------------------------------------------

// Matches the split against the root records [start, end) with every pair
// of the prefix and suffix analyses, shortening the affixes as `mode` (0
// both, 1 no suffix shortening, 2 no prefix shortening, 3 neither) allows;
// table 0 short suffixes, 1 long. 0, 72 or 87.
uint16_t HeMatchAffixes(const HeRootData& data, const HeCommand& command, const HeRootSplit& split,
                        HeAffixList prefixes, HeAffixList suffixes, int mode, int table, const HeRootRange& roots,
                        HeRootSink& sink);

// One pattern laid over the stem of root record r: 0 when it matches
// (instance filled), 1 otherwise.
int HeMatchPattern(HePatternInstance* instance, const uint8_t* stem, size_t stemLength, const uint8_t* r);

// The written form of a match (prefix part, output form 1, suffix part)
// into `out` (kHeFormTextSize bytes, zero-terminated); answers its length.
// Hitpael forms of roots beginning with a dental or sibilant also change
// the instance's lemma.
size_t HeBuildRootForm(const HeMatchRequest& request, HePatternInstance& instance, const HeRootSplit& split,
                       uint8_t* out, int table);

// ---- Second chance (he_roots_chance.cpp) -----------------------------------------

// Analyses `word` (length letters, its last letter in its regular form) as
// prefix + stem + suffix against the root-and-pattern data: the short
// suffixes' split, then the rewrites that undo a letter shared by root and
// suffix, a doubled tav and the hitpael metathesis and assimilation, then
// the long suffixes. Command mode M: 0 every reading, 1 up to the first, 2 up
// to the first answering 0. Answers 0, 72, 87, or 5 / 58 when the root area
// cannot be read.
uint16_t HeRunSecondChance(const HeRootData& data, const HeCommand& command, const uint8_t* word, size_t length,
                           HeRootSink& sink);

}  // namespace nlp

#endif  // NLP_MORPH_HE_ROOTS_H

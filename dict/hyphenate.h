// The pieces of the hyphenation operation (engine operation 10), shared by
// its files: hyphenate.cpp (the operation and its compound variant),
// hyphenate_breaks.cpp (the hyphenation sections of a compiled dictionary,
// also read by the text export of compiled word lists) and
// hyphenate_output.cpp (the hyphen buffer, the spelling changes at a break,
// the break choice and the result).
#ifndef NLP_DICT_HYPHENATE_H
#define NLP_DICT_HYPHENATE_H

#include <cstddef>
#include <cstdint>

#include "dict/engine.h"
#include "dict/rule_sections.h"

namespace nlp {

// Option bits of EngineRequest::options during hyphenation.
constexpr uint16_t kHypRulesOnly = 0x01;   // hyphenation rules only, no dictionary words
constexpr uint16_t kHypKeepKinds = 0x02;   // keep the spelling-change kinds; prefer breaks by kind
constexpr uint16_t kHypNoRules = 0x04;     // no fall-back to the rules
constexpr uint16_t kHypPartMode = 0x08;    // one part of a compound

// Hyphen codes of the hyphen buffer.
constexpr uint8_t kHypPlain = kCodeHyphenMark;       // 112: a hyphen point
constexpr uint8_t kHypDictionary = kCodeSeparator;   // 28: a plain break of the dictionary data
constexpr uint8_t kHypChangeOne = kCodeHyphenMarkC;  // 206: spelling change of kind 1
constexpr uint8_t kHypChangeTwo = kCodeHyphenMarkA;  // 77: kind 2; also the boundary of compound parts
constexpr uint8_t kHypChangeThree = kCodeHyphenMarkB;  // 155: kind 3

inline bool HypIsBreakCode(uint8_t code) {
    return code == kHypPlain || code == kHypDictionary || code == kHypChangeOne || code == kHypChangeTwo ||
           code == kHypChangeThree;
}

// The breaks recorded for one word, in ascending order. A break stands
// after `position` codes of the work word; its spelling change replaces the
// `dropLeft` codes before it and the `dropRight` codes after it by `left`
// (and `leftNext` when leftLength is 2; before the break) and `right` (after
// it): a plain break replaces nothing.
// Lists are copied and made for every word, so only their first `count`
// items are ever set or read (HypMakeBreak, HypCopyBreaks).
constexpr uint32_t kMaxDecodedBreaks = 16;  // breaks taken from one entry
constexpr uint32_t kMaxHypBreaks = 64;      // breaks of a word (compound parts together)
struct HypBreak {
    uint32_t position = 0;
    uint8_t code = 0;
    uint8_t dropLeft = 0;
    uint8_t dropRight = 0;
    uint8_t leftLength = 0;
    uint8_t left = 0;
    uint8_t rightLength = 0;
    uint8_t right = 0;
    uint8_t leftNext = 0;
};
struct HypBreakList {
    uint32_t count = 0;
    HypBreak items[kMaxHypBreaks];
};

// A break of `code` after `position` codes, without spelling change.
inline HypBreak HypMakeBreak(uint32_t position, uint8_t code) { return HypBreak{position, code, 0, 0, 0, 0, 0, 0}; }

inline void HypCopyBreaks(const HypBreakList& from, HypBreakList* to) {
    to->count = from.count;
    for (uint32_t i = 0; i < from.count; ++i) to->items[i] = from.items[i];
}

// The word with a hyphen code inserted at each break (each break's
// spelling change applied around it).
constexpr uint32_t kHypBufferSize = 4 * kWordBufferSize;
struct HypBuffer {
    uint32_t length = 0;
    uint8_t codes[kHypBufferSize] = {};
};

// The breaks of the word being hyphenated and its hyphen buffer, kept in
// the engine (WordEngine::hyphenState) for every word of the session.
struct HypScratch {
    HypBreakList breaks;
    HypBuffer buffer;
};
static_assert(sizeof(HypScratch) <= WordEngine::kHyphenStateBytes, "the engine's hyphenation storage is too small");
inline HypScratch& HypScratchOf(WordEngine& engine) { return *reinterpret_cast<HypScratch*>(engine.hyphenState); }

// The hyphen code of a 2-bit kind of section 11: 0 a plain break (28), 1
// kind 1 (206), 2 kind 2 (77), 3 kind 3 (155).
inline uint8_t HypKindCode(uint8_t kind) {
    constexpr uint8_t kCodes[4] = {kHypDictionary, kHypChangeOne, kHypChangeTwo, kHypChangeThree};
    return kCodes[kind & 0x03];
}

// The 2-bit codes of one entry in a hyphenation section: its break codes
// (section 2) or the kinds of its breaks (section 11).
constexpr uint32_t kHypCodeListCapacity = 256;
struct HypCodeList {
    uint32_t count = 0;
    uint8_t codes[kHypCodeListCapacity] = {};
};

// A reader of one hyphenation section (2 or 11) of a word-list image (the
// layout is described in hyphenate_breaks.cpp). It keeps the data block it
// read last and where it stopped, so that entries asked for in ascending
// order are decoded once; asking for an earlier entry starts the block
// again. Everything it reads lies inside the image.
struct HypSectionReader {
    const uint8_t* header = nullptr;
    size_t extent = 0;
    uint16_t blockSize = 0;
    size_t field = 0;
    const uint8_t* index = nullptr;  // null: no section
    uint32_t blocks = 0;             // data blocks
    size_t dataStart = 0;            // block of data block 0
    bool positioned = false;         // data, next and the list hold a block's state
    uint32_t block = 0;
    const uint8_t* data = nullptr;
    uint32_t next = 0;               // the next 2-bit code of the block
    uint32_t end = 0;
    uint32_t nextEntry = 0;          // section 2: the entry whose record comes next
    uint32_t pending = 0;            // section 11: the entry number of the next record
    uint32_t asked = 0;              // section 11: the entry asked for last
    bool firstRecord = true;
    bool ended = false;              // section 11: the block's records are read
    bool listPending = false;        // the list was set anew by a record only passed over:
    uint32_t listFrom = 0;           // its list.count codes stand from this code on
    HypCodeList list;
};

// Opens the section at header field `field` (hdr::kSection2 or
// hdr::kSection11) of the image `header` (`extent` bytes readable, blocks
// of `blockSize` bytes). False when the section is absent (count 0) or its
// index does not lie in the image.
bool HypOpenSection(const uint8_t* header, size_t extent, uint16_t blockSize, size_t field,
                    HypSectionReader* reader);

// The first entry number of data block `block` of an open section.
uint32_t HypBlockFirstEntry(const HypSectionReader& reader, uint32_t block);

// Section 2: the break codes of entry `entry`. False when no data block
// holds the entry or its records are damaged.
bool HypReadEntryCodes(HypSectionReader& reader, uint32_t entry, HypCodeList* codes);

// Section 11: the kind codes of entry `entry` (count 0 when the section has
// no record for it).
void HypReadEntryKinds(HypSectionReader& reader, uint32_t entry, HypCodeList* kinds);

// The break positions (codes before each break) that the break codes
// `codes` give over the entry's `length` codes (case-folded), at most `max`:
// each value counts codes from the first vowel at or after the previous
// break; a break at or past the word's end ends the list, and `beyond` is
// set when one lies past it (a break right at the end has codes on one side
// only and is no break). Answers the number of positions.
uint32_t HypBreakPositions(const HypCodeList& codes, const uint8_t* word, uint32_t length, uint8_t languageIndex,
                           uint32_t max, uint32_t* positions, bool* beyond);
uint32_t HypBreakPositions(const uint8_t* codes, uint32_t count, const uint8_t* word, uint32_t length,
                           uint8_t languageIndex, uint32_t max, uint32_t* positions, bool* beyond);

// THE BREAK INDEX of a descriptor (hyphenate_index.cpp): the break codes
// (section 2) and kinds (section 11) of every entry, read once from the
// sections so that a hit finds its entry's lists at once instead of
// decoding its data block from the block's first entry. Made on the first
// hit of the descriptor (HypBreakIndexOf), kept in it and read-only after;
// freed with it (HypFreeBreakIndex). Its lists are what HypReadEntryCodes
// and HypReadEntryKinds answer.
struct HypBreakIndex;

// The lists of one entry: its break codes and kinds (kinds none when
// section 11 has no record of it), in the index or in `unpacked`.
constexpr uint32_t kHypInlineCodes = 13;  // an entry with no kinds and at most this many codes
struct HypEntryLists {
    const uint8_t* codes = nullptr;
    uint32_t codeCount = 0;
    const uint8_t* kinds = nullptr;
    uint32_t kindCount = 0;
    uint8_t unpacked[kHypInlineCodes] = {};
};

// The index of `d` (made on the first call); null when it has no
// section 2, its sections cannot be read ahead of time (a block index out
// of order), or memory runs out: the readers then serve each hit.
const HypBreakIndex* HypBreakIndexOf(DictDescriptor& d);

// The lists of entry `entry`; false when the section has no data for it.
bool HypIndexedLists(const HypBreakIndex& index, uint32_t entry, HypEntryLists* lists);

// The index made from the sections of an image (for HypBreakIndexOf and
// the tests): section 2 at header field hdr::kSection2 (null without), the
// kinds of section 11 when `kinds` is true.
HypBreakIndex* HypMakeBreakIndex(const uint8_t* header, size_t extent, uint16_t blockSize, bool kinds);
void HypFreeBreakIndex(DictDescriptor* d);
void HypFreeBreakIndex(HypBreakIndex* index);
size_t HypBreakIndexBytes(const HypBreakIndex* index);  // the memory it takes, 0 for none

// The breaks of entry `entryNumber` of the current descriptor (its
// section 2) over `word`, the entry's `length` codes; `languageIndex`
// chooses the vowel table. Every break gets code 28. False when the
// dictionary has no hyphenation data for the entry.
bool HypDecodeEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                          uint8_t languageIndex, HypBreakList* breaks);

// The same breaks with their kinds (HypDecodeBreakCodes), from the
// descriptor's break index when it has one.
bool HypEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                    uint8_t languageIndex, HypBreakList* breaks);

// The break kinds of entry `entryNumber` (section 11 of version-23 files):
// the i-th break takes the i-th kind (1 -> 206, 2 -> 77, 3 -> 155, else
// 28). Without a record for the entry every break stays 28.
void HypDecodeBreakCodes(EngineRequest& request, uint32_t entryNumber, HypBreakList* breaks);

// The vowel class (4) of a code in the hyphenation data of `languageIndex`;
// a capital is a vowel when its lower-case code is.
bool HypIsVowel(uint8_t code, uint8_t languageIndex);

// The codes a Hungarian long consonant written doubled as one letter and
// a digraph (ssz, nny, ddzs) spells again before a break of kind 3 after
// `position` codes of `word` (folded or not): the letters of the digraph
// after its first, into `insert` (2 codes at most). 0 when the break does
// not split such a consonant.
uint32_t HypHungarianLongConsonant(const uint8_t* word, uint32_t length, uint32_t position, uint8_t* insert);

// Gives each recorded break of the work word the spelling change of the
// language of `languageIndex` at it (a break that cannot stand there is dropped).
void HypSettleBreaks(EngineRequest& request, uint8_t languageIndex, HypBreakList* breaks);

// Whether HypSettleBreaks changes the breaks of `languageIndex` only at a
// separator, a middle dot between two l and (in Hungarian) a long
// consonant: every language but Portuguese, German and Dutch.
inline bool HypSettlesFew(uint8_t languageIndex) {
    return languageIndex != lang::kPortuguese && languageIndex != lang::kBrazilian && languageIndex != lang::kGerman &&
           languageIndex != lang::kSwissGerman && languageIndex != lang::kDutch && languageIndex != lang::kDutchNew;
}

// Writes the result of every break (parameter A 0) of the work word
// straight from the marks its hyphenation rules set (every mark a break
// code), for a language of HypSettlesFew: what HypWriteResult writes of
// the breaks the marks make once HypSettleBreaks settled them.
void HypWriteMarks(EngineRequest& request, uint8_t languageIndex, const RuleMarks& marks);

// The hyphen buffer of `word` with `breaks` (their codes mapped through
// `codeMap`, 256 entries, or as they are when null).
void HypBuildBuffer(const uint8_t* word, uint32_t length, const HypBreakList& breaks, const uint8_t* codeMap,
                    HypBuffer* buffer);

// The word broken at the break chosen at or before `position` codes and at
// or after `minimumStart` codes (with `keepKinds`, a later candidate within
// `window` codes of the earlier one replaces it only when its kind ranks at
// least as high in the order 28, 77, 155, 206, 112).
struct HypChoice {
    uint32_t before = 0;   // codes before the break (0: no break)
    bool changed = false;  // the break's spelling change was applied
    uint32_t length = 0;
    uint8_t codes[kHypBufferSize] = {};
};
void HypChooseBreak(const uint8_t* word, uint32_t length, const HypBreakList& breaks, uint32_t position,
                    uint32_t minimumStart, bool keepKinds, uint32_t window, HypChoice* choice);

// Writes the result of a found word: without a position (parameter A 0)
// every break (status 3, first byte 0xFF; without option 2 every break as
// 112), with one the word broken at the chosen break (status 3 when its
// spelling changed, else 0). Every 28 of the breaks is written as 112.
void HypWriteResult(EngineRequest& request, const uint8_t* word, uint32_t length, const HypBreakList& breaks,
                    uint32_t minimumStart);

// Writes the first byte `first` and `length` codes as the result record;
// used = bytes written.
void HypWriteRecord(EngineRequest& request, uint8_t first, const uint8_t* codes, uint32_t length);

}  // namespace nlp

#endif  // NLP_DICT_HYPHENATE_H

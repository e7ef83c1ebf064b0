// The pieces of the hyphenation operation (engine operation 10), shared by
// its files: hyphenate.cpp (the operation and its compound variant),
// hyphenate_breaks.cpp (the hyphenation sections of a compiled dictionary)
// and hyphenate_output.cpp (the hyphen buffer, the spelling changes at a
// break, the break choice and the result).
#ifndef NLP_DICT_HYPHENATE_H
#define NLP_DICT_HYPHENATE_H

#include <cstdint>

#include "dict/engine.h"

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
// (before the break) and `right` (after it): a plain break replaces
// nothing.
// Lists are copied and made for every word, so only their first `count`
// items are ever set or read (HypMakeBreak, HypCopyBreaks).
constexpr uint32_t kMaxDecodedBreaks = 16;  // breaks taken from one entry
constexpr uint32_t kMaxHypBreaks = 64;      // breaks of a word (compound parts together)
struct HypBreak {
    uint32_t position;
    uint8_t code;
    uint8_t dropLeft;
    uint8_t dropRight;
    uint8_t leftLength;
    uint8_t left;
    uint8_t rightLength;
    uint8_t right;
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
    uint8_t codes[kHypBufferSize];
};

// The breaks of entry `entryNumber` of the current descriptor (its
// section 2) over `word`, the entry's `length` codes; `languageIndex`
// chooses the vowel table. Every break gets code 28. False when the
// dictionary has no hyphenation data for the entry.
bool HypDecodeEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                          uint8_t languageIndex, HypBreakList* breaks);

// The break kinds of entry `entryNumber` (section 11 of version-23 files):
// the i-th break takes the i-th kind (1 -> 206, 2 -> 77, 3 -> 155, else
// 28). Without a record for the entry every break stays 28.
void HypDecodeBreakCodes(EngineRequest& request, uint32_t entryNumber, HypBreakList* breaks);

// The vowel class (4) of a code in the hyphenation data of `languageIndex`.
bool HypIsVowel(uint8_t code, uint8_t languageIndex);

// Gives each recorded break of the work word the spelling change of the
// language of `languageIndex` at it (a break that cannot stand there is dropped).
void HypSettleBreaks(EngineRequest& request, uint8_t languageIndex, HypBreakList* breaks);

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
    uint8_t codes[kHypBufferSize];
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

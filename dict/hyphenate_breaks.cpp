// The hyphenation sections of a compiled dictionary: the break points of a
// word-list entry (section 2) and the kinds of its breaks (section 11,
// version-23 files). The hyphenation operation (hyphenate.cpp) reads them
// for a dictionary hit; the test builder (tests/support/hyphen_sections.h)
// writes them.
//
// SECTION 2 (header bytes 50-53: block B, count C). Its first C blocks hold
// the index: u16 number of data blocks P at bytes 0-1 and, from byte 11
// on, the u24 first entry number of each data block 0..P-1 (section 11's
// index is the same but starts its numbers at byte 8). Data block p is block B + C + p (of the descriptor's own block
// numbering). A data block is a stream of 2-bit codes, four to a byte, high
// bits first, with one record per entry from the block's first entry on,
// each delta-coded against the entry before:
//   a count is the sum of codes up to and including the first code that is
//   not 3 (4 = 3, 1; 3 = 3, 0);
//   count c1: 1 = the entry has the breaks of the entry before (nothing
//   follows); otherwise count c2 follows, and c1 = 0 clears the list of
//   break codes, c1 = 2 keeps it, c1 >= 3 drops its last c1 - 3 codes;
//   then c2 codes are appended to the list.
// The list of an entry spells its breaks from left to right: a code 0 adds
// 3 to the running value, a code 1..3 adds itself and closes one break of
// value v. The break lies v codes after the first vowel at or after the
// previous break (after the word's start for the first break): v = 1 is a
// break right after that vowel. Vowels are the class-4 codes of the letter
// class table (Russian, language index 25, has a table of its own).
//
// SECTION 11 (header bytes 100-103), the same index layout, holds records
// only for entries that have a break of a special kind, in ascending order.
// In each data block's code stream a record is: the entry-number step from
// the record before (from the block's first entry number for the block's
// first record) as four 2-bit codes (a byte, high bits first); the step 255
// is followed by the absolute entry number as twelve 2-bit codes (24 bits);
// a step of 0 anywhere but at the block's start ends the block's records.
// Then the list operation exactly as in section 2, over kind codes: the
// i-th kind belongs to the entry's i-th break (1: break with spelling
// change of kind 1, code 206; 2: kind 2, 77; 3: kind 3, 155; 0: plain).
#include <algorithm>

#include "core/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/hyphenate.h"
#include "dict/lookup.h"

namespace nlp {
namespace {

constexpr size_t kBreakIndexNumbers = 11;  // section 2: first entry numbers from byte 11
constexpr size_t kKindIndexNumbers = 8;    // section 11: from byte 8
constexpr uint32_t kStepEscape = 255;
constexpr uint32_t kListCapacity = 256;
constexpr uint8_t kLangRussian = 25;

// Cyrillic vowels а е и о у ы э ю я ё є і ї.
constexpr bool IsRussianVowel(uint8_t lower) {
    switch (lower) {
        case 81: case 86: case 89: case 95: case 100: case 108: case 110: case 111:
        case 120: case 121: case 122: case 123: case 124: return true;
        default: return false;
    }
}

struct Code2Reader {
    const uint8_t* bytes;
    uint32_t next;  // in 2-bit codes
    uint32_t end;

    bool Read(uint8_t* value) {
        if (next >= end) return false;
        const uint8_t byte = bytes[next / 4];
        *value = static_cast<uint8_t>((byte >> (6 - 2 * (next % 4))) & 0x03);
        ++next;
        return true;
    }
    bool ReadCount(uint32_t* count) {
        uint32_t sum = 0;
        uint8_t code = 3;
        while (code == 3) {
            if (!Read(&code)) return false;
            sum += code;
        }
        *count = sum;
        return true;
    }
    bool ReadNumber(uint32_t digits, uint32_t* value) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < digits; ++i) {
            uint8_t code = 0;
            if (!Read(&code)) return false;
            v = (v << 2) | code;
        }
        *value = v;
        return true;
    }
};

// A list of codes; a list that a record set anew is only remembered where
// its codes stand (`pending`) until a later record changes it or it is the
// one asked for, so that the records before the entry are mostly skipped.
struct CodeList {
    uint32_t count = 0;
    bool pending = false;
    uint32_t from = 0;  // pending: the first of its `count` codes in the stream
    uint8_t codes[kListCapacity];

    bool Materialize(const Code2Reader& reader) {
        if (!pending) return true;
        Code2Reader at{reader.bytes, from, reader.end};
        for (uint32_t i = 0; i < count; ++i) {
            if (!at.Read(&codes[i])) return false;
        }
        pending = false;
        return true;
    }
};

// One delta record of a list. False when the stream ends or the record
// breaks the list's bounds.
bool ReadListDelta(Code2Reader& reader, CodeList* list) {
    uint32_t c1 = 0;
    if (!reader.ReadCount(&c1)) return false;
    if (c1 == 1) return true;
    uint32_t c2 = 0;
    if (!reader.ReadCount(&c2)) return false;
    if (c1 == 0) {
        if (c2 > kListCapacity || c2 > reader.end - reader.next) return false;
        list->pending = true;
        list->from = reader.next;
        list->count = c2;
        reader.next += c2;
        return true;
    }
    if (!list->Materialize(reader)) return false;
    if (c1 >= 3) {
        const uint32_t drop = c1 - 3;
        if (drop > list->count) return false;
        list->count -= drop;
    }
    if (c2 > kListCapacity - list->count) return false;
    for (uint32_t i = 0; i < c2; ++i) {
        if (!reader.Read(&list->codes[list->count])) return false;
        ++list->count;
    }
    return true;
}

// The data block of `entryNumber` in the section at header field `field`:
// copies it into `block` and answers the block's first entry number. False
// when the section is absent or damaged, or no block holds the entry.
bool FetchSectionBlock(EngineRequest& request, size_t field, uint32_t entryNumber, uint8_t* block,
                       uint32_t* first) {
    const DictDescriptor* d = request.engine->descriptor;
    if (d == nullptr || d->header == nullptr || d->extent < kDictHeaderSize) return false;
    // The load leaves the section pointer null where the file's version has
    // no such field.
    if ((field == hdr::kSection2 ? d->section2 : d->section11) == nullptr) return false;
    const size_t blockSize = d->blockSize;
    if (blockSize == 0 || blockSize > kMaxBlockSize) return false;
    const size_t start = get16be(d->header + field);
    const size_t count = get16be(d->header + field + 2);
    if (count == 0 || start * blockSize > d->extent || count * blockSize > d->extent - start * blockSize) {
        return false;
    }
    const uint8_t* index = d->header + start * blockSize;
    const size_t blocks = get16be(index);
    const size_t numbers = field == hdr::kSection2 ? kBreakIndexNumbers : kKindIndexNumbers;
    if (blocks == 0 || numbers + 3 * blocks > count * blockSize) return false;
    // The last block whose first entry number is not above the entry's: a
    // guess in proportion to the numbers (blocks of about as many entries
    // each make it the block or a neighbour), then halving over the
    // ascending numbers between the bounds the guess gives (in a damaged
    // index it is some block whose number is not above the entry's).
    auto firstOf = [&](size_t p) { return get24be(index + numbers + 3 * p); };
    const uint32_t lowest = firstOf(0);
    if (lowest > entryNumber) return false;
    size_t which = 0;
    size_t high = blocks;
    const uint32_t highest = firstOf(blocks - 1);
    if (highest > lowest) {
        const uint64_t span = highest - lowest;
        const size_t guess = static_cast<size_t>(
            std::min<uint64_t>(blocks - 1, uint64_t{entryNumber - lowest} * (blocks - 1) / span));
        if (firstOf(guess) <= entryNumber) {
            which = guess;
            if (guess + 1 < blocks && firstOf(guess + 1) > entryNumber) high = guess + 1;
        } else {
            high = guess;
            if (guess > 0 && firstOf(guess - 1) <= entryNumber) which = guess - 1;
        }
    }
    while (high - which > 1) {
        const size_t mid = which + (high - which) / 2;
        if (firstOf(mid) <= entryNumber) {
            which = mid;
        } else {
            high = mid;
        }
    }
    const uint32_t found = firstOf(which);
    const size_t number = start + count + which;
    if (!DicFetchBlock(request, static_cast<uint32_t>(number), block)) return false;
    *first = found;
    return true;
}

}  // namespace

bool HypIsVowel(uint8_t code, uint8_t languageIndex) {
    if (languageIndex == kLangRussian) return IsRussianVowel(kCaseFold[code]);
    return kLetterClass[code] == kClassVowel;
}

bool HypDecodeEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                          uint8_t languageIndex, HypBreakList* breaks) {
    breaks->count = 0;
    uint8_t block[kMaxBlockSize];
    uint32_t n = 0;
    if (!FetchSectionBlock(request, hdr::kSection2, entryNumber, block, &n)) return false;
    Code2Reader reader{block, 0, 4u * request.engine->descriptor->blockSize};
    CodeList list;
    for (;; ++n) {
        if (!ReadListDelta(reader, &list)) return false;
        if (n == entryNumber) break;
    }
    if (!list.Materialize(reader)) return false;
    uint32_t previous = 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < list.count && breaks->count < kMaxDecodedBreaks; ++i) {
        value += list.codes[i] == 0 ? 3 : list.codes[i];
        if (list.codes[i] == 0) continue;
        uint32_t vowel = previous;
        while (vowel < length && !HypIsVowel(word[vowel], languageIndex)) ++vowel;
        const uint32_t position = vowel + value;
        value = 0;
        if (vowel >= length || position >= length) break;  // no break inside the word
        breaks->items[breaks->count++] = HypMakeBreak(position, kHypDictionary);
        previous = position;
    }
    return true;
}

void HypDecodeBreakCodes(EngineRequest& request, uint32_t entryNumber, HypBreakList* breaks) {
    uint8_t block[kMaxBlockSize];
    uint32_t number = 0;
    if (breaks->count == 0 || !FetchSectionBlock(request, hdr::kSection11, entryNumber, block, &number)) return;
    Code2Reader reader{block, 0, 4u * request.engine->descriptor->blockSize};
    CodeList kinds;
    bool first = true;
    for (;;) {
        uint32_t step = 0;
        if (!reader.ReadNumber(4, &step)) return;
        if (step == 0 && !first) return;
        if (step == kStepEscape) {
            if (!reader.ReadNumber(12, &number)) return;
        } else {
            number += step;
        }
        first = false;
        if (number > entryNumber) return;
        if (!ReadListDelta(reader, &kinds)) return;
        if (number == entryNumber) break;
    }
    if (!kinds.Materialize(reader)) return;
    static constexpr uint8_t kKindCodes[4] = {kHypDictionary, kHypChangeOne, kHypChangeTwo, kHypChangeThree};
    for (uint32_t i = 0; i < breaks->count && i < kinds.count; ++i) breaks->items[i].code = kKindCodes[kinds.codes[i]];
}

}  // namespace nlp
